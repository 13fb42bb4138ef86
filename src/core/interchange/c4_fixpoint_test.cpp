// Every C4 workspace and diagram kept under tests/fixtures/interchange/public: imported into a new
// document, exported as Structurizr DSL and as C4-PlantUML, and each export imported into a new
// document again. What the first import holds comes back, or the export's comments or the second
// import's notes name what did not. The first import is held to what the file says, read by a
// small reader of this test's own as a user counts: the declarations, the relationship lines by
// the names of their ends, their tags, the implied relationships the DSL adds, the views.
#include "base/test_source_dir.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/validate/validate_model.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace quav::core::interchange::fixpoint {
namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path path = fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange/public";
    return path;
}

// The files the fixpoint must find: one that goes missing fails. Any other file in the folders,
// or among the public inputs beside the checkout, is read as well.
constexpr std::string_view kListed[] = {
    "structurizr/groups-nested.dsl",
    "structurizr/groups.dsl",
    "structurizr/include-file.dsl",
    "structurizr/masad-ibs-flat.dsl",
    "structurizr/microservices.dsl",
    "structurizr/system-catalog-customer-service.dsl",
    "c4-plantuml/c4-container-techtribesjs.puml",
    "c4-plantuml/c4-context-enterprise.puml",
    "c4-plantuml/c4-deployment-bigbankplc.puml",
    "c4-plantuml/c4-sequence-complex.puml",
    "c4/birel-tags.puml",
    "c4/c4-implied-desc-tags.dsl",
    "c4/c4puml-component.puml",
    "c4/deployment-instances.dsl",
    "c4/dynamic-order.mmd",
    "c4/element-blocks.dsl",
    "c4/groups-in-system.dsl",
    "c4/hier-longnames.dsl",
    "c4/hier-scope.dsl",
    "c4/mermaid-c4context.mmd",
    "c4/mermaid-component.mmd",
    "c4/mermaid-container.mmd",
    "c4/mermaid-deployment.mmd",
    "c4/mobile-kind.dsl",
    "c4/puml-component-stdlib.puml",
    "c4/puml-deployment-nodes.puml",
    "c4/puml-ext-tags-dirs.puml",
    "c4/rel-tags-props.dsl",
    "c4/selectors.dsl",
};

// Binary mode hands over the bytes as stored, carriage returns included, which both readers below
// take as blanks at a line's end. A file that cannot be opened gives an empty text.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- What the file says, as a user counts it --------------------------------------------------

struct Said {
    // Groups, boundaries and deployment nodes written as macros count here too, since the total is
    // compared with the number of elements in the model.
    std::size_t elements = 0;
    // Each relationship line as "source -> target label", by the names of its ends.
    std::multiset<std::string> relationships;
    // Each implied relationship as "source -> target", by names.
    std::multiset<std::string> implied;
    // A sum over the lines: a tag used on three relationships counts three times.
    std::size_t relationship_tags = 0;
    std::size_t two_way = 0;
    // Elements marked external: the C4 macros' "_Ext", the DSL's whole tag "External".
    std::size_t external = 0;
    std::size_t views = 0;
    // The keys of the DSL's views of other types than the four the import reads.
    std::vector<std::string> other_views;
    // What an !include or "workspace extends" names that is not beside the file.
    std::vector<std::string> missing;
    // A dynamic diagram's steps in the order of their numbers, "source -> target label".
    std::vector<std::string> steps;
};

// The DSL as lines of tokens; quoted tokens keep their opening quote, braces are lines of their own.
std::vector<std::vector<std::string>> dsl_lines(std::string_view text) {
    // A line such as `web = container "Web" {` becomes the tokens web, =, container, "Web and then
    // a second line holding only the brace. The reader below relies on this to tell whether a
    // statement opens a block, by looking at the line that follows.
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    const auto close = [&] {
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
    };
    // The loop has no step of its own; each branch moves `at` on past what it took.
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
            close();
            ++at;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
        } else if ((c == '#' && line.empty()) || text.substr(at, 2) == "//") {
            // A # opens a comment only at the start of a line, so a colour such as #ffffff further
            // along stays a token. Two slashes count only where a token would begin, so those
            // within a bare web address are kept. The skip stops on the newline itself, which then
            // closes the line.
            at = std::min(text.find('\n', at), text.size());
        } else if (c == '{' || c == '}') {
            close();
            lines.push_back({std::string(1, c)});
            ++at;
        } else if (c == '"') {
            std::string token = "\"";
            // A backslash gives way to the character after it, so an escaped quote does not end
            // the token. A line break inside the quotes becomes part of the token.
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < text.size()) ++at;
                token += text[at];
            }
            ++at;
            line.push_back(std::move(token));
        } else {
            // With no delimiter left, `end` is npos: substr then takes the rest, and the next step
            // clamps `at` to the end of the text.
            const std::size_t end = text.find_first_of(" \t\r\n{}\"", at);
            line.emplace_back(text.substr(at, end - at));
            at = std::min(end, text.size());
        }
    }
    close();
    return lines;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the opening quote is ever stored, so it is both the mark of a quoted token and the one
// character that unquoted takes off.
bool quoted(const std::string& token) { return !token.empty() && token.front() == '"'; }
std::string unquoted(const std::string& token) { return quoted(token) ? token.substr(1) : token; }

// Counts the pieces between commas that hold more than spaces: "Async, ,Slow" gives 2 and an empty
// text 0. The loop runs while `at` equals the size, which gives the last piece its turn; the step
// past it then ends the loop.
std::size_t count_tags(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        if (text.substr(at, comma - at).find_first_not_of(' ') != std::string_view::npos) ++count;
        at = comma + 1;
    }
    return count;
}

// Compares whole pieces with their outer spaces off, case included: "Web, External" holds the tag,
// "External System" does not.
bool whole_external_tag(std::string_view text) {
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::string_view tag = text.substr(at, comma - at);
        while (tag.starts_with(' ')) tag.remove_prefix(1);
        while (tag.ends_with(' ')) tag.remove_suffix(1);
        if (tag == "External") return true;
        at = comma + 1;
    }
    return false;
}

// Reads the file in two stages. One pass over the lines keeps a stack of open blocks, gathers
// declarations and sets relationship lines aside; only then are the ends looked up, so a line may
// name an element declared further down. The implied relationships come last, as they need the
// resolved ends and the owners.
Said said_by_dsl(std::string_view text, const fs::path& beside) {
    const auto lines = dsl_lines(text);
    struct Declared {
        std::string name;
        std::optional<std::size_t> owner; // the enclosing element, groups passed
    };
    std::vector<Declared> declared;
    // The keys are plain identifiers, or dotted paths such as shop.web once hierarchical
    // identifiers are switched on. The value is a place in `declared`; a key used again points to
    // the later declaration.
    std::map<std::string, std::size_t> identifiers;
    std::map<std::string, std::pair<std::string, std::string>> archetypes; // name: base, tags
    // A relationship line kept until the names can be resolved, with the identifiers and the
    // element that were open around it. An empty source stands for that enclosing element.
    struct Line {
        std::string source;
        std::string target;
        std::vector<std::string> scope;
        std::optional<std::size_t> context;
        std::string label;
    };
    std::vector<Line> statements;
    struct Frame {
        std::string kind; // workspace, model, views, element, group, skip
        std::optional<std::size_t> element;
        std::optional<std::string> identifier;
    };
    std::vector<Frame> stack;
    bool hierarchical = false;
    bool implying = true;
    std::set<std::string> relationship_names;
    Said said;
    // Blocks are recognised by a lone brace on the line after the statement, which is the form
    // dsl_lines gives them.
    const auto opens = [&](std::size_t i) { return i + 1 < lines.size() && lines[i + 1] == std::vector<std::string>{"{"}; };
    const auto skip = [&](std::size_t i) {
        if (!opens(i)) return i;
        std::size_t depth = 0;
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[j][0] == "{" && lines[j].size() == 1) ++depth;
            if (lines[j][0] == "}" && lines[j].size() == 1 && --depth == 0) return j;
        }
        return lines.size();
    };
    // Searches from the innermost block outward and passes groups, so an element in a group is
    // owned by the element around that group.
    const auto context = [&]() -> std::optional<std::size_t> {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->kind == "element") return it->element;
        return std::nullopt;
    };
    const auto scope = [&] {
        std::vector<std::string> out;
        for (const auto& frame : stack)
            if (frame.identifier) out.push_back(*frame.identifier);
        return out;
    };
    const auto in = [&](std::string_view kind) {
        return std::ranges::any_of(stack, [&](const Frame& frame) { return frame.kind == kind; });
    };
    // The open identifiers form the prefix: with shop open, web is kept as shop.web. It has to run
    // before the element's own frame is pushed, or its identifier would stand in its own prefix.
    const auto remember = [&](const std::string& identifier, std::size_t at) {
        std::string key;
        if (hierarchical)
            for (const auto& part : scope()) key += part + ".";
        identifiers[key + identifier] = at;
    };
    // Takes the owner from the stack as it stands, so a caller declares first and pushes the
    // element's frame afterwards. The result is the element's place in `declared`, which the
    // identifiers and the relationship ends refer to.
    const auto declare = [&](std::string name, std::optional<std::string> identifier) {
        declared.push_back({std::move(name), context()});
        ++said.elements;
        if (identifier) remember(*identifier, declared.size() - 1);
        return declared.size() - 1;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.size() == 1 && line[0] == "{") continue;
        // A block that was entered has one frame, taken off here. A block that was skipped leaves
        // i on its closing brace, and the loop steps past that without coming here.
        if (line.size() == 1 && line[0] == "}") {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        const std::string first = lower(line[0]);
        if (first == "!identifiers") hierarchical = line.size() > 1 && lower(line[1]) == "hierarchical";
        // Any value but "false" leaves implied relationships on. The flag is read after the whole
        // pass, so the last such line decides for the whole file.
        if (first == "!impliedrelationships") implying = line.size() < 2 || lower(unquoted(line[1])) != "false";
        // A path is tried relative to the file's folder. The line is not finished here: it goes on
        // to the branches below, which pass it over.
        if (first == "!include" && line.size() > 1 && !fs::exists(beside / unquoted(line[1])))
            said.missing.push_back(unquoted(line[1]));
        if (first == "workspace") {
            if (line.size() > 2 && lower(line[1]) == "extends" && !fs::exists(beside / unquoted(line[2])))
                said.missing.push_back(unquoted(line[2]));
            // The extra step puts i on the opening brace, so that the loop goes on with the first
            // line inside the block.
            if (opens(i)) stack.push_back({"workspace", {}, {}}), ++i;
            continue;
        }
        if ((first == "model" || first == "views") && opens(i)) {
            stack.push_back({first, {}, {}});
            ++i;
            continue;
        }
        // Each view statement is counted or noted once and its block passed over, so that include
        // lines and layout settings are not read as statements.
        if (in("views") && !in("model")) {
            static const std::set<std::string> kRead{"systemlandscape", "systemcontext", "container", "component"};
            static const std::set<std::string> kOther{"dynamic", "deployment", "filtered", "custom", "image"};
            if (kRead.contains(first)) ++said.views;
            if (kOther.contains(first)) {
                std::vector<std::string> texts;
                for (std::size_t k = 1; k < line.size(); ++k)
                    if (quoted(line[k])) texts.push_back(unquoted(line[k]));
                // A deployment view names its environment before its key, a filtered view its
                // base view and tags.
                const std::size_t key = first == "deployment" ? 1 : first == "filtered" ? 2 : 0;
                said.other_views.push_back(key < texts.size() ? texts[key] : "");
            }
            i = skip(i);
            continue;
        }
        if (!in("model")) continue;
        if (first == "archetypes") {
            const std::size_t end = skip(i);
            for (std::size_t j = i + 2; j < end; ++j) {
                const auto& inner = lines[j];
                if (inner.size() < 3 || inner[1] != "=") continue;
                // An archetype built on an earlier one takes over that one's final keyword and its
                // tags, so a later lookup needs a single step. If api is a container tagged A, and
                // gateway is an api tagged B, gateway is stored as container with the tags ",A,B".
                // The leading comma makes an empty piece, which the tag readers pass over.
                std::string base = lower(inner[2]);
                std::string tags;
                if (auto found = archetypes.find(base); found != archetypes.end()) {
                    tags = found->second.second;
                    base = found->second.first;
                }
                for (std::size_t k = j + 2; opens(j) && k < skip(j); ++k)
                    if (lines[k].size() > 1 && (lower(lines[k][0]) == "tag" || lower(lines[k][0]) == "tags"))
                        tags += "," + unquoted(lines[k][1]);
                archetypes[lower(inner[0])] = {base, tags};
                j = skip(j);
            }
            i = end;
            continue;
        }
        // A named relationship opened again: its tags are its own.
        if (first == "!relationship" && line.size() > 1 && relationship_names.contains(unquoted(line[1])) && opens(i)) {
            // This has to come before the branch that passes over words starting with an
            // exclamation mark, or these tags would be missed. Inner lines start at i + 2, after
            // the statement and its brace.
            for (std::size_t j = i + 2; j < skip(i); ++j)
                if (lines[j].size() > 1 && (lower(lines[j][0]) == "tag" || lower(lines[j][0]) == "tags"))
                    said.relationship_tags += count_tags(unquoted(lines[j][1]));
            i = skip(i);
            continue;
        }
        if (first == "!ref" || first == "!element") {
            std::optional<std::size_t> found;
            if (line.size() > 1)
                if (auto at = identifiers.find(unquoted(line[1])); at != identifiers.end()) found = at->second;
            // An identifier not declared so far counts as a new element named by that identifier,
            // so the lines that refer to it still find an end. A known one is opened again without
            // being counted twice.
            if (!found && line.size() > 1) found = declare(unquoted(line[1]), unquoted(line[1]));
            if (opens(i)) stack.push_back({"element", found, line.size() > 1 ? std::optional(line[1]) : std::nullopt}), ++i;
            continue;
        }
        // These blocks are passed over whole, so nothing inside a deployment environment counts
        // towards the elements or relationships.
        static const std::set<std::string> kSkipped{"deploymentenvironment", "properties", "perspectives", "styles",
                                                    "url", "docs", "adrs"};
        if (kSkipped.contains(first) || first.starts_with('!')) {
            i = skip(i);
            continue;
        }
        if (first == "tag" || first == "tags") {
            // A tag line counts only with an element open around it; the other tags of elements
            // are not counted.
            if (const auto at = context(); at && line.size() > 1 && whole_external_tag(unquoted(line[1])))
                ++said.external;
            continue;
        }
        if (first == "description" || first == "technology") continue;
        // Takes the plain arrow and the form with an archetype's name inside it, such as
        // --async->. Quoted tokens start with their quote, so a label that contains an arrow does
        // not match.
        const auto arrow = std::ranges::find_if(line, [](const std::string& token) {
            return token == "->" || (token.size() >= 3 && token.front() == '-' && token.ends_with("->"));
        });
        if (arrow != line.end()) {
            const std::size_t k = static_cast<std::size_t>(arrow - line.begin());
            Line statement;
            statement.context = context();
            statement.scope = scope();
            // The source is left empty for `-> b`, `this -> b` and `r = -> b`, and resolves to the
            // enclosing element later. In `r = a -> b` the arrow is token 3, so the source is
            // token 2, a.
            statement.source = k == 0 || line[k - 1] == "this" || line[k - 1] == "=" ? "" : line[k - 1];
            statement.target = k + 1 < line.size() ? line[k + 1] : "";
            std::vector<std::string> texts;
            for (std::size_t t = k + 2; t < line.size(); ++t)
                if (quoted(line[t])) texts.push_back(unquoted(line[t]));
            // The quoted texts stand in the order label, technology, tags: `a -> b "Uses" "HTTPS"
            // "Async,Slow"` has the label Uses and adds 2 tags. Tags in the line's own block are
            // added to these.
            statement.label = texts.empty() ? "" : texts[0];
            if (texts.size() > 2) said.relationship_tags += count_tags(texts[2]);
            for (std::size_t j = i + 2; opens(i) && j < skip(i); ++j)
                if (lines[j].size() > 1 && (lower(lines[j][0]) == "tag" || lower(lines[j][0]) == "tags"))
                    said.relationship_tags += count_tags(unquoted(lines[j][1]));
            // Only a line of the form `name = ...` has a name that !relationship can open again.
            if (line.size() > 2 && line[1] == "=" && k >= 2) relationship_names.insert(line[0]);
            statements.push_back(std::move(statement));
            i = skip(i);
            continue;
        }
        std::optional<std::string> identifier;
        std::size_t keyword_at = 0;
        if (line.size() > 2 && line[1] == "=") identifier = line[0], keyword_at = 2;
        std::string keyword = lower(line[keyword_at]);
        std::string tags;
        // From here on a statement that uses an archetype is treated as its base keyword, with the
        // archetype's tags placed before its own.
        if (auto found = archetypes.find(keyword); found != archetypes.end()) {
            keyword = found->second.first;
            tags = found->second.second;
        }
        static const std::set<std::string> kElements{"person", "softwaresystem", "container", "component", "element"};
        std::vector<std::string> texts;
        for (std::size_t t = keyword_at + 1; t < line.size(); ++t)
            if (quoted(line[t])) texts.push_back(unquoted(line[t]));
        // A group counts as an element but gets no entry in `declared`. It can therefore be
        // neither the end of a relationship nor an owner, and its frame adds nothing to
        // hierarchical identifiers.
        if (keyword == "group" || keyword == "enterprise") {
            ++said.elements;
            if (opens(i)) stack.push_back({"group", {}, {}}), ++i;
            continue;
        }
        if (!kElements.contains(keyword)) {
            i = skip(i);
            continue;
        }
        // A person or software system has its tags as the third text, after name and description.
        // The other kinds have one text more before them, so `container "Web" "Shop front" "Java"
        // "External"` has its tags at index 3.
        const std::size_t tags_at = keyword == "person" || keyword == "softwaresystem" ? 2 : 3;
        if (tags_at < texts.size()) tags += "," + texts[tags_at];
        if (whole_external_tag(tags)) ++said.external;
        const std::size_t at = declare(texts.empty() ? "(unnamed)" : texts[0], identifier);
        if (opens(i)) stack.push_back({"element", at, identifier}), ++i;
    }
    // The innermost scope first, then outward, as the DSL resolves a name.
    const auto resolve = [&](const Line& statement, const std::string& reference,
                             bool source) -> std::optional<std::size_t> {
        if (reference.empty()) return source ? statement.context : std::nullopt;
        // With shop and web open, db is tried as shop.web.db, then shop.db, then db. Flat
        // identifiers start at the last of these. The test for 0 inside the body is needed because
        // k is unsigned and would wrap when taken lower.
        for (std::size_t k = hierarchical ? statement.scope.size() : 0;; --k) {
            std::string key;
            for (std::size_t part = 0; part < k; ++part) key += statement.scope[part] + ".";
            if (auto found = identifiers.find(key + reference); found != identifiers.end()) return found->second;
            if (k == 0) return std::nullopt;
        }
    };
    std::set<std::pair<std::size_t, std::size_t>> related;
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    for (const auto& statement : statements) {
        const auto source = resolve(statement, statement.source, true);
        const auto target = statement.target == "this" ? statement.context : resolve(statement, statement.target, false);
        // An end that was not found stays in the list with a question mark before it, so that it
        // shows up as a difference instead of dropping out unseen.
        const std::string source_name = source ? declared[*source].name : "?" + statement.source;
        const std::string target_name = target ? declared[*target].name : "?" + statement.target;
        said.relationships.insert(fmt::format("{} -> {} {}", source_name, target_name, statement.label));
        if (source && target) {
            related.emplace(*source, *target);
            ends.emplace_back(*source, *target);
        }
    }
    // The element itself first, then its owners outward. The limit on the length ends the loop
    // even if the owners were to form a ring.
    const auto chain = [&](std::size_t at) {
        std::vector<std::size_t> out{at};
        while (declared[out.back()].owner && out.size() <= declared.size()) out.push_back(*declared[out.back()].owner);
        return out;
    };
    // Pairs each element on the source's side with each on the target's side. If api lies in web
    // in shop, and db lies in store, a line from api to db implies five more: api to store, web to
    // db, web to store, shop to db and shop to store.
    for (const auto& [source, target] : implying ? ends : decltype(ends){}) {
        if (source == target) continue;
        const auto sources = chain(source);
        const auto targets = chain(target);
        for (const auto from : sources)
            for (const auto to : targets) {
                // An element that encloses both ends, or is one end and encloses the other, gets
                // no implied line, since that line would run between an element and something
                // inside it.
                if (std::ranges::find(targets, from) != targets.end() || std::ranges::find(sources, to) != sources.end())
                    continue;
                // `related` already holds the declared pairs, and emplace succeeds once for a
                // pair. A declared pair is therefore not listed as implied, and a pair implied by
                // several lines is listed once.
                if (related.emplace(from, to).second)
                    said.implied.insert(fmt::format("{} -> {}", declared[from].name, declared[to].name));
            }
    }
    return said;
}

// The arguments of a macro call, quotes dropped, named ones ("$tags=...") kept apart.
std::vector<std::string> macro_arguments(std::string_view text, std::map<std::string, std::string>& named) {
    // Splits at commas outside quotes and inner parentheses. The text `web, "Shop, front",
    // $tags="a+b"` gives the arguments web and "Shop, front", and puts a+b under $tags in `named`.
    std::vector<std::string> out;
    std::string current;
    bool in_quotes = false;
    int depth = 0;
    const auto flush = [&] {
        std::string argument = current;
        // An argument of spaces alone is trimmed to nothing but still added, so the arguments
        // after it keep their positions. Named ones leave the list, and so do not shift the
        // positional ones.
        argument.erase(0, argument.find_first_not_of(' '));
        argument.erase(argument.find_last_not_of(' ') + 1);
        if (argument.starts_with('$')) {
            const auto equals = argument.find('=');
            named[argument.substr(0, equals)] = equals == std::string::npos ? "" : argument.substr(equals + 1);
        } else {
            out.push_back(argument);
        }
        current.clear();
    };
    for (const char c : text) {
        if (c == '"') {
            in_quotes = !in_quotes;
            continue;
        }
        if (!in_quotes && c == '(') ++depth;
        if (!in_quotes && c == ')') --depth;
        if (!in_quotes && depth == 0 && c == ',') {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

// C4-PlantUML and Mermaid C4: the element and relationship macros, one a line, and the blocks.
Said said_by_macros(std::string_view text, bool mermaid) {
    // The whole line must be one macro call, with at most an opening brace after it. Groups 2 and
    // 3 are the side suffixes inside the name, which makes _Ext group 4 and the arguments group 5;
    // another group added before them would shift the numbers used below.
    static const std::regex kElement(
        R"(^\s*(Person|System|SystemDb|SystemQueue|Container|ContainerDb|ContainerQueue|Component|ComponentDb|)"
        R"(ComponentQueue|System_Boundary|Container_Boundary|Enterprise_Boundary|Boundary|Deployment_Node(_L|_R)?|)"
        R"(Node(_L|_R)?)(_Ext)?\((.*)\)\s*\{?\s*$)");
    // Group 2 is a suffix such as _Back or _D, and group 3 the arguments. The macro name RelIndex
    // matches as a whole because the pattern falls back to it once Rel alone does not lead to the
    // parenthesis.
    static const std::regex kRelationship(R"(^\s*(BiRel|Rel|RelIndex)(_[A-Za-z]+)?\((.*)\)\s*$)");
    Said said;
    // From the alias in the first argument to the label in the second. A relationship looks its
    // ends up when it is read, so an alias with no element above it stays as written.
    std::map<std::string, std::string> names;
    // Ordered by the number given in RelIndex, not by place in the file; when a number is
    // repeated, the first line with it is kept.
    std::map<int, std::string> numbered;
    std::vector<std::string> ordered;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line(text.substr(at, end - at));
        at = end + 1;
        std::smatch match;
        std::map<std::string, std::string> named;
        // Each line with this mark counts as one view, so a file that holds several diagrams gives
        // several.
        if (line.find("@startuml") != std::string::npos) ++said.views;
        if (std::regex_match(line, match, kElement)) {
            const auto args = macro_arguments(match[5].str(), named);
            ++said.elements;
            if (match[4].matched) ++said.external;
            if (!args.empty()) names[args[0]] = args.size() > 1 ? args[1] : args[0];
            continue;
        }
        if (!std::regex_match(line, match, kRelationship)) continue;
        auto args = macro_arguments(match[3].str(), named);
        std::optional<int> index;
        if (match[1] == "RelIndex" && !args.empty()) {
            index = std::stoi(args.front());
            // With the number taken off, the remaining arguments stand where those of Rel do:
            // source, target, label.
            args.erase(args.begin());
        }
        if (args.size() < 2) continue;
        std::string source = names.contains(args[0]) ? names[args[0]] : args[0];
        std::string target = names.contains(args[1]) ? names[args[1]] : args[1];
        // Rel_Back(a, b) is an arrow from b to a, so the ends are exchanged before the line is
        // described.
        if (match[2] == "_Back") std::swap(source, target);
        const std::string described = fmt::format("{} -> {} {}", source, target, args.size() > 2 ? args[2] : "");
        said.relationships.insert(described);
        ordered.push_back(described);
        if (index) numbered.emplace(*index, described);
        if (match[1] == "BiRel") ++said.two_way;
        if (auto tags = named.find("$tags"); tags != named.end()) {
            std::string value = tags->second;
            std::erase(value, '"');
            // Several tags are joined by plus signs in one value, so "async+slow" has one sign and
            // counts as 2.
            said.relationship_tags += 1 + static_cast<std::size_t>(std::ranges::count(value, '+'));
        }
    }
    if (mermaid) said.views = 1;
    for (const auto& [index, step] : numbered) said.steps.push_back(step);
    // A C4-PlantUML sequence's messages are its steps, in the order written.
    if (text.find("C4_Sequence") != std::string_view::npos) said.steps = ordered;
    return said;
}

// ---- What a model holds -----------------------------------------------------------------------

struct Model {
    // The result of one import: the document's model, the notes the import gave, and the reason if
    // it was refused.
    model::Model model;
    std::vector<std::string> notes;
    std::optional<std::string> refused;
};

// Imports into a new, empty document, so that nothing from an earlier import can take part. Either
// step may refuse, the recognition of the format or the import itself; both fill `refused`, and
// the notes are filled only on success.
Model imported(const std::string& file_name, const std::string& text) {
    Model out;
    draft::DocumentState state;
    state.model = model::empty_model();
    auto read = sniff_diagram_format(file_name, text);
    if (!read) {
        out.refused = read.error().text();
        out.model = std::move(state.model);
        return out;
    }
    auto outcome = apply_diagram_import(state, std::move(*read));
    if (!outcome) {
        out.refused = model::fmt_core_error(outcome.error());
    } else {
        out.notes = std::move(outcome->notes);
    }
    out.model = std::move(state.model);
    return out;
}

// A missing property reads as an empty text, so the comparisons here do not tell a missing
// property from one set to nothing.
std::string property_of(const auto& properties, std::string_view key) {
    auto found = properties.find(key);
    return found == properties.end() ? std::string() : std::string(found->second);
}

bool implied(const model::Relationship& line) { return property_of(line.properties, model::kInferred) == "implied"; }

// One thing a model holds, described, with the names a comment or a note would name it by.
struct Item {
    // The text alone decides equality and order. The names are only carried along for the search
    // in comments and notes, and do not make two items differ.
    std::string text;
    std::vector<std::string> names;
    auto operator<=>(const Item& other) const { return text <=> other.text; }
    bool operator==(const Item& other) const { return text == other.text; }
};

struct Described {
    // These are multisets because two things may have the same description, and losing one of the
    // two must still show.
    std::multiset<Item> elements;
    std::multiset<Item> relationships;
    std::multiset<Item> views;
    // The multiset above sorts the views, so their order in the model is kept separately.
    std::vector<std::string> view_order;
};

// Looks up names by id. It keeps pointers to the elements of the model it was given, so that model
// has to outlive it.
class Names {
public:
    explicit Names(const model::Model& model) : model_(model) {
        for (const auto& element : model.elements) by_id_.emplace(element->id, element.get());
    }
    [[nodiscard]] std::string name(std::string_view id) const {
        const auto found = by_id_.find(std::string(id));
        // An id with no element gives a question mark and the id, so a dangling end shows in the
        // description.
        return found == by_id_.end() ? fmt::format("?{}", id) : found->second->name;
    }
    // The name with the names of its parents, innermost first.
    [[nodiscard]] std::string path(std::string_view id) const {
        // Api in Web in Shop reads "Api < Web < Shop", which keeps apart two elements of one name
        // under different parents. The set of parents seen stops the walk if they lead back to one
        // another.
        std::string out = name(id);
        std::set<std::string> seen;
        for (auto found = by_id_.find(std::string(id)); found != by_id_.end() && found->second->parent;) {
            if (!seen.insert(*found->second->parent).second) break;
            out += " < " + name(*found->second->parent);
            found = by_id_.find(*found->second->parent);
        }
        return out;
    }

private:
    const model::Model& model_;
    std::map<std::string, const model::Element*> by_id_;
};

// `typed`: the views whose type and scope count, those the first import read from the file; a
// file with no types gains them through the DSL, and that is no loss. None: every view's count.
Described described(const model::Model& model, bool views_only_lines = false,
                    const std::set<std::string>* typed = nullptr) {
    // Turns a model into texts that can be compared with those of another import. Elements and
    // line ends are written by path, so these parts do not depend on the ids a document gives out.
    const Names names(model);
    Described out;
    for (const auto& element : model.elements) {
        auto tags = element->tags;
        // Sorted so that a different order of the same tags is no difference.
        std::ranges::sort(tags);
        out.elements.insert({fmt::format("{} | {} | {} | {} | [{}]", names.path(element->id),
                                         vocabulary::element_kind_label(element->kind), element->technology,
                                         element->description, fmt::join(tags, ",")),
                             {element->name}});
    }
    const auto line_text = [&](const model::Relationship& line) {
        return fmt::format("{} -> {} | {} | {} | tags [{}] | arrows {} | {}", names.path(line.source),
                           names.path(line.target), line.label, line.technology,
                           property_of(line.properties, model::kRelationshipTags),
                           property_of(line.properties, model::kStyleArrow), implied(line) ? "implied" : "declared");
    };
    // In the other mode this set stays empty, and the lines are written into the text of each view
    // that draws them.
    if (!views_only_lines) {
        for (const auto& line : model.relationships) {
            out.relationships.insert({line_text(*line), {names.name(line->source), names.name(line->target), line->label}});
        }
    }
    for (const auto& view : model.views) {
        std::multiset<std::string> members;
        for (const auto& node : view->nodes) members.insert(names.path(node.element));
        std::string lines;
        if (views_only_lines) {
            std::multiset<std::string> drawn;
            for (const auto* line : model::view_relationships(model, *view)) {
                std::string text = line_text(*line);
                // The last separator stands before the word declared or implied, so cutting there
                // removes just that word.
                text.resize(text.rfind(" | ")); // drawn, whether declared or implied
                drawn.insert(std::move(text));
            }
            lines = fmt::format(" lines [{}]", fmt::join(drawn, "; "));
        }
        const bool counts = typed == nullptr || typed->contains(view->name);
        // The whole content of a view goes into one text, so a change of any part makes the view
        // differ, while a note needs to contain only the view's name to account for it.
        out.views.insert({fmt::format("{} ({}, {} of {}): [{}] steps {}{}", view->name,
                                      vocabulary::viewpoint_label(view->viewpoint),
                                      counts ? property_of(view->properties, model::kViewType) : "",
                                      counts && view->properties.contains(model::kViewScope)
                                          ? names.path(property_of(view->properties, model::kViewScope))
                                          : "",
                                      fmt::join(members, ", "), property_of(view->properties, model::kFlowSteps),
                                      lines),
                          {view->name}});
        out.view_order.push_back(view->name);
    }
    return out;
}

// What one side holds and the other does not.
std::vector<Item> differences(const std::multiset<Item>& before, const std::multiset<Item>& after) {
    std::vector<Item> out;
    // Both inputs must be sorted by the same order, which the multisets guarantee. A thing that
    // changed comes out twice, once as it was and once as it is now, and both have to be named.
    std::ranges::set_symmetric_difference(before, after, std::back_inserter(out));
    return out;
}

// The comment lines of an export.
std::string comments_of(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (line.starts_with(' ')) line.remove_prefix(1);
        // Takes the comment signs of both exports, # for the DSL and the single quote for
        // PlantUML. A comment after other text on a line is not taken.
        if (line.starts_with('#') || line.starts_with('\'')) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

// A difference is named when a comment of the export or a note of the import names it: an
// element by its name, a relationship by either end or its label, a view by its name.
bool named(const Item& item, std::string_view said) {
    // One matching name is enough. An empty name is passed over, because it would be found in any
    // text and would excuse the difference.
    return std::ranges::any_of(item.names, [&](const std::string& name) {
        return !name.empty() && said.find(name) != std::string_view::npos;
    });
}

// ---- The fixpoint ----------------------------------------------------------------------------

// One thing the fixpoint found: where ("" for the first import, else the format exported to),
// what kind of finding, and what it is.
struct Finding {
    std::string file;
    std::string format;
    std::string what;
    std::string detail;
};

// A difference still known and not yet mended, each with why: it passes while it is found, and
// fails once it is not, so that the line goes when the mend lands.
struct Known {
    std::string_view file;
    std::string_view format;
    std::string_view what;
    std::string_view why;
};

// A line with no file stands for none.
constexpr Known kKnown[] = {
    {"", "", "", ""},
    {"c4/puml-deployment-nodes.puml", "", "warning",
     "C4-PlantUML lets a person stand beside the nodes of a deployment diagram; the program's deployment "
     "viewpoint takes no person, and no other viewpoint takes the nodes, so the import keeps the view a "
     "deployment view and the warning says so"},
};

// Collects differences without failing at once, so that the check at the end can weigh the whole
// list against the known ones in both directions.
class Findings {
public:
    void add(std::string file, std::string format, std::string what, std::string detail) {
        list_.push_back({std::move(file), std::move(format), std::move(what), std::move(detail)});
    }

    template <class T>
    void expect_equal(const std::string& file, const std::string& what, const T& read, const T& said) {
        // The model's value comes first and the file's second; the detail text names them in that
        // order.
        if (read != said) add(file, "", what, fmt::format("read {}, the file says {}", read, said));
    }

    void expect_named(const std::string& file, const std::string& format, const std::string& what,
                      const std::vector<Item>& items, std::string_view said) {
        for (const auto& item : items)
            if (!named(item, said)) add(file, format, what, item.text);
    }

    // Every finding is a known difference, and every known difference is still found.
    void check() const {
        for (const auto& finding : list_) {
            const bool known = std::ranges::any_of(kKnown, [&](const Known& known) {
                // The detail is not compared, so one known line covers every finding of its kind
                // for that file and format.
                return known.file == finding.file && known.format == finding.format && known.what == finding.what;
            });
            EXPECT_TRUE(known) << finding.file << " " << (finding.format.empty() ? "read" : finding.format) << ": "
                               << finding.what << ": " << finding.detail;
        }
        for (const auto& known : kKnown) {
            // The blank entry matches nothing and must not be reported as mended. It also lets the
            // list run out of real entries, as C++ has no array without elements.
            if (known.file.empty()) continue;
            const bool found = std::ranges::any_of(list_, [&](const Finding& finding) {
                return known.file == finding.file && known.format == finding.format && known.what == finding.what;
            });
            EXPECT_TRUE(found) << known.file << " " << known.format << ": " << known.what
                               << " is mended: its line among the known differences goes";
        }
    }

private:
    std::vector<Finding> list_;
};


// The public inputs kept beside the checkout (../shared), where new ones arrive: each that the
// folder above has no copy of is read from there, so a file added there tests itself.
const fs::path& shared_inputs() {
    static const fs::path path = fs::path(QUAV_SOURCE_DIR) / "../shared/fixtures/public-inputs";
    return path;
}

// Each file by its name under the folders ("c4/hier-scope.dsl") with where it is read from.
std::map<std::string, fs::path> files_found() {
    std::map<std::string, fs::path> out;
    // The order of the two roots matters: a file under the same name in the second replaces the
    // entry from the first, so the copy in the source tree is the one read.
    for (const fs::path& root : {shared_inputs(), folder()})
        for (const auto* sub : {"structurizr", "c4-plantuml", "c4"}) {
            // The form with an error code gives false for a folder that is not there, where the
            // other form may throw. The shared inputs are optional in this way.
            std::error_code error;
            if (!fs::is_directory(root / sub, error)) continue;
            for (const auto& entry : fs::directory_iterator(root / sub))
                if (entry.is_regular_file())
                    out[fmt::format("{}/{}", sub, entry.path().filename().string())] = entry.path();
        }
    return out;
}

TEST(C4Fixpoint, EveryListedFileIsThere) {
    for (const auto listed : kListed) EXPECT_TRUE(fs::exists(folder() / listed)) << listed << " is missing";
}

TEST(C4Fixpoint, EveryPublicInputComesBackOrIsNamed) {
    const auto files = files_found();
    // Ends the test early if too few files were found, as a wrong path would otherwise give loops
    // with little or nothing to check.
    ASSERT_GE(files.size(), std::size(kListed));
    Findings findings;
    // Two parts for each file: the first import is held to what the file says, then each export of
    // it is imported again and compared with that first import.
    for (const auto& [file, path] : files) {
        SCOPED_TRACE(file);
        const std::string text = read_text(path);
        const bool dsl = file.ends_with(".dsl");
        const bool mermaid = file.ends_with(".mmd");
        const Said said = dsl ? said_by_dsl(text, path.parent_path()) : said_by_macros(text, mermaid);
        Model first = imported(path.filename().string(), text);
        // Notes and refusal form one text, so a missing file or an unread view counts as named
        // whichever of the two mentions it.
        std::string first_notes = fmt::format("{}\n{}", fmt::join(first.notes, "\n"), first.refused.value_or(""));
        // What the file needs and does not have is refused or named.
        for (const auto& missing : said.missing)
            if (first_notes.find(missing) == std::string::npos) findings.add(file, "", "missing file not named", missing);
        if (first.refused) {
            // A refusal is accepted when the file points to something that is not there; otherwise
            // it is a finding. Either way there is no imported model to go on with.
            if (said.missing.empty()) findings.add(file, "", "refused", *first.refused);
            continue;
        }
        // The counts, as the file gives them.
        const model::Model& model = first.model;
        const Names names(model);
        std::multiset<std::string> declared;
        std::multiset<std::string> implied_lines;
        std::size_t tags = 0;
        std::size_t two_way = 0;
        for (const auto& line : model.relationships) {
            // Implied lines are held to the file's implied ones by their ends alone, and do not
            // count towards the tags or arrows of declared lines.
            if (implied(*line)) {
                implied_lines.insert(fmt::format("{} -> {}", names.name(line->source), names.name(line->target)));
                continue;
            }
            declared.insert(fmt::format("{} -> {} {}", names.name(line->source), names.name(line->target), line->label));
            tags += count_tags(property_of(line->properties, model::kRelationshipTags));
            if (property_of(line->properties, model::kStyleArrow) == "both") ++two_way;
        }
        std::size_t external = 0;
        for (const auto& element : model.elements)
            if (std::ranges::find(element->tags, "external") != element->tags.end()) ++external;
        findings.expect_equal(file, "elements", model.elements.size(), said.elements);
        // Lines the model keeps as one (a message repeated between one pair) count when the
        // import's notes name them.
        {
            std::vector<std::string> unnamed;
            // Gives the lines found on one side only, whichever side that is. The step after it
            // then drops those that a note of the import accounts for.
            std::ranges::set_symmetric_difference(declared, said.relationships, std::back_inserter(unnamed));
            std::erase_if(unnamed, [&](const std::string& line) {
                const std::string source = line.substr(0, line.find(" -> "));
                return std::ranges::any_of(first.notes, [&](const std::string& note) {
                    // An element drawn inside a deployment node and tied to it instead: "source on node".
                    constexpr std::string_view kTie = " deployed on";
                    if (line.ends_with(kTie)) {
                        // For "Api -> Node 1 deployed on" the source is Api, and 4 more characters
                        // skip the arrow with its spaces. Taking the ending off leaves Node 1, so
                        // the note must contain "Api on Node 1".
                        const std::string_view rest = std::string_view(line).substr(source.size() + 4);
                        const std::string_view node = rest.substr(0, rest.size() - kTie.size());
                        if (note.find(fmt::format("{} on {}", source, node)) != std::string::npos) return true;
                    }
                    const auto open = note.find("“");
                    const auto close = note.find("”", open);
                    if (open == std::string::npos || close == std::string::npos) return false;
                    // The curly quotes take several bytes each in UTF-8, so their length comes
                    // from strlen and not from a count of 1. A note with `Client → Server “Poll”`
                    // accounts for "Client -> Server Poll"; the target is not compared.
                    const std::string label = note.substr(open + std::strlen("“"), close - open - std::strlen("“"));
                    return note.find(source + " → ") != std::string::npos && line.ends_with(" " + label);
                });
            });
            if (!unnamed.empty()) findings.add(file, "", "relationships", fmt::format("{}", fmt::join(unnamed, "; ")));
        }
        findings.expect_equal(file, "implied relationships", implied_lines, said.implied);
        findings.expect_equal(file, "relationship tags", tags, said.relationship_tags);
        findings.expect_equal(file, "two-way relationships", two_way, said.two_way);
        findings.expect_equal(file, "external elements", external, said.external);
        // Besides the new document's own view.
        findings.expect_equal(file, "views", model.views.size(), said.views + 1);
        // The kinds the import chose raise none of the program's own warnings of nesting and
        // viewpoints: what the file drew as C4 is C4 in the program too.
        for (const auto& issue : validate::validate_model(model))
            if (issue.rule == "nesting" || issue.rule == "viewpoint")
                findings.add(file, "", "warning", fmt::format("{}: {}", issue.rule, issue.message));
        // Views of the types the import does not read are named.
        for (const auto& key : said.other_views)
            if (first_notes.find(key) == std::string::npos) findings.add(file, "", "view not named", key);
        if (!said.steps.empty()) {
            // The first view that holds steps is the one compared. When there is none, the list
            // stays empty and the finding shows the steps that were expected.
            const auto dynamic = std::ranges::find_if(model.views, [](const auto& view) {
                return view->properties.contains(model::kFlowSteps);
            });
            std::vector<std::string> steps;
            const std::string flow =
                dynamic == model.views.end() ? std::string() : property_of((*dynamic)->properties, model::kFlowSteps);
            // The pattern expects the keys in the order from, label, reply, to. The ends are ids,
            // which are turned into names so that a step reads the same as those taken from the
            // file.
            static const std::regex kStep(R"re(\{"from":"([^"]*)","label":"([^"]*)","reply":(?:true|false),"to":"([^"]*)"\})re");
            for (std::sregex_iterator step(flow.begin(), flow.end(), kStep), end; step != end; ++step)
                steps.push_back(fmt::format("{} -> {} {}", names.name((*step)[1].str()), names.name((*step)[3].str()),
                                            (*step)[2].str()));
            findings.expect_equal(file, "steps", steps, said.steps);
        }
        // A Mermaid C4 diagram has no export of its own to come back through.
        if (mermaid) continue;

        std::set<std::string> typed;
        for (const auto& view : model.views)
            if (view->properties.contains(model::kViewType)) typed.insert(view->name);
        // Described once without and once with the lines drawn in each view, as the two exports
        // are held to different things. Both take the same set of typed views as the descriptions
        // made after the export.
        const Described before = described(model, false, &typed);
        const Described before_drawn = described(model, true, &typed);
        for (const std::string format : {"structurizr", "plantuml"}) {
            SCOPED_TRACE(format);
            auto exported = export_diagrams(model, {}, format);
            // A failed export ends the test here, before the findings are checked; a refused
            // second import is only recorded, and the next format is tried.
            ASSERT_TRUE(exported.has_value()) << exported.error().text();
            Model again = imported(format == "structurizr" ? "exported.dsl" : "exported.puml", *exported);
            if (again.refused) {
                findings.add(file, format, "refused", *again.refused);
                continue;
            }
            // Either place may account for a loss: a comment in the exported text, or a note of
            // the import that read it back.
            const std::string named_by = fmt::format("{}\n{}", comments_of(*exported), fmt::join(again.notes, "\n"));
            // A DSL workspace is a model, and holds every element and relationship; C4-PlantUML draws
            // views, and holds the lines each view draws.
            const bool whole = format == "structurizr";
            const Described after = described(again.model, !whole, &typed);
            const Described& held = whole ? before : before_drawn;
            findings.expect_named(file, format, "element", differences(before.elements, after.elements), named_by);
            // For C4-PlantUML this set is empty before the export and after it; a lost line shows
            // there as a difference of the view that drew it.
            if (whole)
                findings.expect_named(file, format, "relationship", differences(held.relationships, after.relationships),
                                      named_by);
            findings.expect_named(file, format, "view", differences(held.views, after.views), named_by);
            // The order is compared only when the views themselves agree, since a view that was
            // lost or changed has been dealt with above and would alter the order as well.
            if (held.views == after.views && after.view_order != held.view_order)
                findings.add(file, format, "view order", fmt::format("{}", fmt::join(after.view_order, ", ")));
        }
    }
    // Has to wait until every file is done: a known difference that has not turned up by now fails
    // the test as mended.
    findings.check();
}

} // namespace
} // namespace quav::core::interchange::fixpoint
