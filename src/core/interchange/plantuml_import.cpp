/*
 * Turns PlantUML text into diagrams of elements, relationships and ordered steps.
 * import_plantuml() cuts the text into blocks and gives each its own BlockReader, which
 * preprocesses the block, folds its lines into statements and tries a statement as a macro call,
 * then as a declaration, then as an arrow. The reader's alias tables and its stack of open
 * containers grow along the way, so statements have to be read in the order written. One Skipped
 * is shared by the readers, and its counts become warnings after the last block. A block without
 * elements gives no diagram, and a text without diagrams is an error.
 */
#include "core/interchange/plantuml_import.hpp"

#include "base/id_table.hpp"
#include "base/regex.hpp"
#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/deployment_nodes.hpp"
#include "core/interchange/plantuml_preprocessor.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace quav::core::interchange {

namespace {

using base::Regex;
using base::replace_all;
using vocabulary::ElementKind;
using Groups = std::vector<std::optional<std::string_view>>;

// The patterns are the program's own: one that does not compile is a programming error.
Regex statement_pattern(std::string_view pattern) { return Regex::must_compile(pattern, {.dollar_end_only = true}); }

// The groups of a match at the start of the statement; none also when a limit was reached.
std::optional<Groups> groups_of(const Regex& pattern, std::string_view statement) {
    // The groups are views rather than copies, so the statement has to outlive them. A group that
    // took no part in the match is an empty optional, which the callers test before they use an
    // optional part.
    auto match = pattern.first_match(statement);
    if (!match) return std::nullopt;
    return std::move(match->groups);
}

struct Patterns {
    // `database db as "Orders" {` gives the keyword database, the alias db, the label with its
    // quotes still on, and the brace. The alias comes before the label here, the reverse of the
    // next pattern.
    Regex aliased = statement_pattern(R"(^(\w+)\s+(\w+)\s+as\s+("[^"]*"|\[[^\]]*\])\s*(\{)?\s*$)");
    // `component "Orders API" as api <<core>> {` gives component, the quoted label, api and the
    // brace; the stereotype is matched but not captured, so the brace is group 4 in both patterns.
    Regex plain =
        statement_pattern(R"(^(\w+)\s+("[^"]*"|\[[^\]]*\]|[\w.]+)(?:\s+as\s+(\w+))?(?:\s*<<[^>]*>>)?\s*(\{)?\s*$)");
    Regex bracket = statement_pattern(R"(^\[([^\]]+)\](?:\s+as\s+(\w+))?\s*$)");
    // `web -down-> api : calls` gives web, "-down->", api and calls. Blanks are required on both
    // sides of the arrow, so the hyphen inside a name such as order-api is not taken for one.
    Regex arrow = statement_pattern(R"(^(\S.*?)\s+([<*o]?[-.]+(?:\w+[-.]+)?[>*o]?)\s+(\S.*?)\s*(?::\s*(.*))?$)");
};

// The patterns are compiled at the first call and kept for the rest of the run, so that reading a
// statement costs no compilation.
const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

std::string_view trim(std::string_view text) { return base::trim_white_space(text); }

// Double quotes and square brackets cut from both ends.
std::string_view strip_label(std::string_view text) {
    while (!text.empty() && (text.front() == '"' || text.front() == '[' || text.front() == ']')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '[' || text.back() == ']')) text.remove_suffix(1);
    return text;
}

// What the author wrote on purpose and the reader passes over, counted over every block of the
// file so that the import can say what it left behind.
struct Skipped {
    // Fed from two places: tally() counts the tag and style macros, and BlockReader::statements()
    // counts the skinparam lines, which are dropped before a statement is made of them.
    std::size_t styles = 0;
    std::size_t properties = 0;
    std::size_t notes = 0;
    std::size_t layout_hints = 0;
    PreprocessorNotes preprocessor;

    // Called for a statement that neither a macro, a declaration nor an arrow accounted for.
    // `AddElementTag("core")` adds one style and `note left of api` one note; a statement of
    // another sort goes by without a count.
    void tally(std::string_view statement) {
        auto paren = statement.find('(');
        std::string_view name = statement.substr(0, paren);
        if (paren != std::string_view::npos) {
            if ((name.starts_with("Add") && name.ends_with("Tag")) ||
                (name.starts_with("Update") && name.ends_with("Style")))
                ++styles;
            if (name == "AddProperty") ++properties;
            if (name.starts_with("Lay_")) ++layout_hints;
        }
        if (statement == "note" || statement.starts_with("note ")) ++notes;
    }

    void warn(std::vector<std::string>& warnings) const {
        if (styles > 0)
            warnings.push_back(fmt::format(
                "Skipped {} (tags, style updates, skin parameters): elements and relationships take the app's own "
                "look.",
                counted(styles, "style definition", "style definitions")));
        if (properties > 0)
            warnings.push_back(
                fmt::format("Skipped {} (AddProperty): only names, technologies and descriptions are read.",
                            counted(properties, "property", "properties")));
        if (notes > 0)
            warnings.push_back(
                fmt::format("Skipped {}: only elements and relationships are read.", counted(notes, "note", "notes")));
        if (layout_hints > 0)
            warnings.push_back(fmt::format("Skipped {} (Lay_ macros): the app lays out each view itself.",
                                           counted(layout_hints, "layout hint", "layout hints")));
        preprocessor.warn(warnings);
    }
};

// Reads one block, once: run() fills the public members and import_plantuml() then moves them out.
// block_ is a view into the reader's own expanded_, so a copied or moved reader would look into
// the text of the one it came from.
class BlockReader {
    // Lets the free function below use the private arguments(), so that positional and named
    // arguments are split by the same code.
    friend C4Arguments interchange::c4_macro_arguments(std::string_view macro, std::string_view text);

public:
    // Members are initialized in the order they are declared, so expanded_ has to stay declared
    // ahead of block_, which views it. The preprocessor's notes go through the parameter because
    // skipped_ is not bound yet at that point.
    BlockReader(std::string_view block, Skipped& skipped)
        : expanded_(preprocess_plantuml(block, skipped.preprocessor)), block_(expanded_), skipped_(skipped) {}

    // statements() walks the whole block before the first statement is read. The direction, the
    // view mark and ordered_ are therefore settled by then, wherever in the block their lines
    // stand.
    void run() {
        for (const auto& statement : statements()) read(statement);
    }

    std::vector<ImportedElement> elements;
    std::vector<ImportedRelationship> relationships;
    // The last title line of the block wins; without one, import_plantuml() makes a name from the
    // file's.
    std::optional<std::string> title;
    std::string direction;
    std::string view_type;
    std::string view_scope;
    // A sequence's or dynamic diagram's messages in the order written.
    std::vector<ImportedStep> steps;
    // The C4 level its element macros name: the deepest of person or system, container,
    // component; a deployment node makes a deployment diagram.
    std::optional<vocabulary::Viewpoint> c4_viewpoint;

private:
    // The block's lines, trimmed, comments and layout lines dropped, joined while a macro
    // call's parentheses are open.
    std::vector<std::string> statements() {
        std::vector<std::string> result;
        // Parentheses still open in the last statement. `Container(api, "API",` leaves 1, so the
        // next line `"Go")` is joined to it and brings the balance back to 0.
        std::ptrdiff_t open_balance = 0;
        bool in_comment = false;
        std::size_t at = 0;
        while (at <= block_.size()) {
            auto end = block_.find('\n', at);
            // The end of the text stands in for a missing line break. With npos left in place, the
            // `end + 1` below would wrap to 0 and the loop would start over.
            if (end == std::string_view::npos) end = block_.size();
            std::string_view line = block_.substr(at, end - at);
            at = end + 1;
            if (line.ends_with('\r')) line.remove_suffix(1);
            line = trim(line);
            // A block comment /' ... '/ spans lines; what follows its end on the same line counts.
            if (in_comment) {
                // Runs ahead of the test for a new comment, so what follows the end of one comment
                // may itself open the next.
                auto close = line.find("'/");
                if (close == std::string_view::npos) continue;
                in_comment = false;
                line = trim(line.substr(close + 2));
            }
            if (line.starts_with("/'")) {
                // The search starts after the two opening characters; from 0, the text "/'/" would
                // be closed by its own apostrophe.
                auto close = line.find("'/", 2);
                if (close == std::string_view::npos) {
                    in_comment = true;
                    continue;
                }
                line = trim(line.substr(close + 2));
            }
            // The view mark and the includes are looked at before dropped(), which discards the
            // lines that begin with "!" or an apostrophe.
            if (line.starts_with(kPlantUmlViewMark)) read_view_mark(line.substr(kPlantUmlViewMark.size()));
            // A sequence or dynamic diagram's messages mean their order.
            if (line.starts_with("!include") &&
                (line.find("C4_Sequence") != std::string_view::npos || line.find("C4_Dynamic") != std::string_view::npos))
                ordered_ = true;
            // A dropped line leaves the balance alone, so a comment line or an empty line between
            // the arguments of an open call does not break the join.
            if (dropped(line)) {
                if (line.starts_with("skinparam")) ++skipped_.styles;
                // The local name hides the member of the same name, hence the `this->`. A later
                // layout line replaces the direction of an earlier one.
                if (auto direction = direction_of(line)) this->direction = *direction;
                continue;
            }
            // The balance of the statement being joined is kept as it grows: counting it again
            // for every line joined cost the square of a long unclosed call.
            if (!result.empty() && open_balance > 0) {
                // The blank stands for the line break, so that the words at the two ends do not
                // run together.
                result.back() += ' ';
                result.back() += line;
                open_balance += parenthesis_balance(line);
            } else {
                result.emplace_back(line);
                // A line with more closing than opening parentheses gives a negative balance,
                // which counts as closed: the next line starts a statement of its own.
                open_balance = parenthesis_balance(line);
            }
            if (at > block_.size()) break;
        }
        // The export writes "%chr(37)" for a "%" that would call a function on rendering.
        for (auto& statement : result) replace_all(statement, "%chr(37)", "%");
        return result;
    }

    // Our own export's view type and the alias of the element it is about.
    void read_view_mark(std::string_view rest) {
        rest = trim(rest);
        // Without a blank, find() gives npos and the minimum falls back to the size, so both
        // substr() calls stay in range and the scope is empty. "container orders" gives the type
        // container and the scope orders.
        const std::size_t blank = std::min(rest.find(' '), rest.size());
        // An unknown type leaves both members as they were, so a malformed mark cannot set a scope
        // without a type.
        if (!is_structurizr_view_type(rest.substr(0, blank))) return;
        view_type = rest.substr(0, blank);
        view_scope = trim(rest.substr(blank));
    }

    // The direction a layout line asks for: "lr" or "tb", as the view's layout reads it.
    static std::optional<std::string> direction_of(std::string_view line) {
        if (line.starts_with("LAYOUT_LEFT_RIGHT") || line.starts_with("LAYOUT_LANDSCAPE") ||
            line.starts_with("left to right"))
            return "lr";
        if (line.starts_with("LAYOUT_TOP_DOWN") || line.starts_with("top to bottom")) return "tb";
        return std::nullopt;
    }

    // direction_of() is asked about dropped lines alone, so a layout prefix it knows has to be
    // covered by the prefixes here as well, or its direction is lost and the line is read as a
    // statement.
    static bool dropped(std::string_view line) {
        if (line.empty() || line.front() == '!' || line.front() == '\'') return true;
        for (std::string_view prefix : {"skinparam", "LAYOUT_", "SHOW_", "hide", "left to right", "top to bottom"})
            if (line.starts_with(prefix)) return true;
        return false;
    }

    // Opening parentheses less closing ones.
    static std::ptrdiff_t parenthesis_balance(std::string_view text) {
        std::ptrdiff_t balance = 0;
        for (char c : text) {
            if (c == '(') ++balance;
            if (c == ')') --balance;
        }
        return balance;
    }

    // The order matters: `Rel(a, b, "x -> y")` would also match the arrow pattern, with `Rel(a, b,
    // "x` as its source, so macros are tried first. A "}" with nothing open is ignored.
    void read(const std::string& statement) {
        if (statement == "}") {
            if (!open_.empty()) open_.pop_back();
            return;
        }
        if (statement.size() >= 6 && statement.starts_with("title ")) {
            title = std::string(trim(std::string_view(statement).substr(6)));
            return;
        }
        if (read_macro(statement)) return;
        if (read_declaration(statement)) return;
        if (!read_arrow(statement)) skipped_.tally(statement);
    }

    // The macro's name when the statement is a call: letters, digits and "_" before its "(".
    static std::optional<std::string_view> macro_name(std::string_view statement) {
        // A blank before the parenthesis rules a call out, as in `note (draft)`. A statement that
        // starts with "(" gives an empty name, which matches no macro, so it goes on to the
        // declarations and arrows.
        auto paren = statement.find('(');
        if (paren == std::string_view::npos) return std::nullopt;
        std::string_view name = statement.substr(0, paren);
        std::size_t at = 0;
        while (at < name.size()) {
            // The name is decoded character by character, so letters outside ASCII count as
            // letters; a byte that does not decode ends the attempt.
            auto decoded = base::decode_char(name, at);
            bool word =
                decoded.code == '_' || (decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code));
            if (!word) return std::nullopt;
            at += decoded.length;
        }
        return name;
    }

    // `named` receives the named arguments, "$techn" and its value, in the order written.
    static std::vector<std::string> arguments(std::string_view text,
                                              std::vector<std::pair<std::string, std::string>>& named) {
        // Works in two passes: the first cuts at commas outside quotes and parentheses and leaves
        // the quote marks out, the second trims and sets the named arguments apart. `api, "Orders,
        // web", $tags="v1"` returns api and "Orders, web", and puts $tags with v1 into `named`.
        std::vector<std::string> raw;
        std::string current;
        bool quoted = false;
        int depth = 0;
        for (char c : text) {
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && c == '(') ++depth;
            if (!quoted && c == ')') --depth;
            if (!quoted && depth == 0 && c == ',') {
                raw.push_back(std::move(current));
                // A string that was moved from has no specified content, so it is cleared before
                // the next argument is gathered.
                current.clear();
                continue;
            }
            current += c;
        }
        raw.push_back(std::move(current));
        std::vector<std::string> result;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            std::string argument(trim(raw[i]));
            // An empty last argument is dropped, so an empty text gives no arguments and a
            // trailing comma adds none. An empty one in the middle is kept, because those after it
            // are told apart by position.
            if (i + 1 == raw.size() && argument.empty()) break;
            if (argument.starts_with('$')) {
                const std::size_t equals = argument.find('=');
                if (equals != std::string::npos) {
                    std::string value(trim(std::string_view(argument).substr(equals + 1)));
                    // This is a backslash followed by the letter n, PlantUML's line break inside a
                    // text, and not a newline character.
                    replace_all(value, "\\n", " ");
                    named.emplace_back(trim(std::string_view(argument).substr(0, equals)), std::move(value));
                }
                continue;
            }
            replace_all(argument, "\\n", " ");
            result.push_back(std::move(argument));
        }
        return result;
    }

    using MacroKind = C4MacroKind;

    static std::optional<MacroKind> element_macro(std::string_view base) { return c4_element_macro(base); }

    // Returns true when the statement is used up, even if it yields nothing, and false to let the
    // declarations, the arrows and at last tally() have it.
    bool read_macro(std::string_view statement) {
        auto name = macro_name(statement);
        if (!name) return false;
        auto open = statement.find('(');
        // The last closing parenthesis ends the call, so parentheses inside the arguments stay in
        // them, and a "{" is looked for after it alone. A call left open at the end of the block
        // is read with the arguments it has.
        auto close = statement.rfind(')');
        bool closed = close != std::string_view::npos && close > open;
        std::string_view argument_text =
            closed ? statement.substr(open + 1, close - open - 1) : statement.substr(open + 1);
        bool brace = closed && statement.substr(close + 1).find('{') != std::string_view::npos;
        if (name->starts_with("Rel") || *name == "BiRel" || name->starts_with("BiRel_")) {
            auto [args, tags, unused] = c4_macro_arguments(*name, argument_text);
            // Mermaid's dynamic diagrams number each step first.
            if (*name == "RelIndex" && !args.empty()) args.erase(args.begin());
            if (args.size() < 2) return true;
            // endpoint() adds an element for a name it does not know, so the ends are resolved in
            // the order written. The swap for a "Back" macro comes afterwards and turns the line
            // without reordering new elements: `Rel_Back(a, b)` runs from b to a.
            std::string source = endpoint(args[0]);
            std::string target = endpoint(args[1]);
            if (name->find("Back") != std::string_view::npos) std::swap(source, target);
            ImportedRelationship relationship;
            relationship.source = std::move(source);
            relationship.target = std::move(target);
            relationship.label = args.size() > 2 ? args[2] : std::string();
            relationship.technology = args.size() > 3 ? args[3] : std::string();
            relationship.kind = infer_relationship_kind(relationship.label, Dashed::no);
            append_tags(relationship.tags, tags, '+');
            relationship.two_way = name->starts_with("BiRel");
            // The step copies its texts, so it has to be made before the relationship is moved
            // away on the next line.
            if (ordered_) steps.push_back({relationship.source, relationship.target, relationship.label});
            relationships.push_back(std::move(relationship));
            return true;
        }
        // The suffix is noted and then cut, so `ContainerDb_Ext` is looked up as ContainerDb and
        // marked external, and the macro table needs no entries for the external forms.
        bool external = name->find("_Ext") != std::string_view::npos;
        std::string base(*name);
        replace_all(base, "_Ext", "");
        auto kind = element_macro(base);
        if (!kind) return false;
        auto [args, tags, boundary_description] = c4_macro_arguments(*name, argument_text);
        std::string alias = args.empty() ? std::string() : args[0];
        std::string label = args.size() > 1 ? args[1] : alias;
        std::optional<std::string> technology;
        std::optional<std::string> description;
        // A missing argument is nullopt, which is different from an empty text: further down, the
        // first keeps what the label gave and the second replaces it with nothing.
        auto arg = [&](std::size_t n) { return n < args.size() ? std::optional(args[n]) : std::nullopt; };
        // The third argument is a technology for these macros, with the description fourth; for a
        // boundary it is the type, and for the others, such as Person and System, already the
        // description.
        if (name->starts_with("Container") || name->starts_with("Component") || name->starts_with("Deployment_Node") ||
            name->starts_with("Node")) {
            technology = arg(2);
            description = arg(3);
        } else if (kind->container) {
            technology = arg(2);
        } else {
            description = arg(2);
        }
        if (boundary_description) description = std::move(boundary_description);
        // Where a kind has no macro of its own, our export writes its label as the type of a
        // Container or a Boundary: read back, it is the kind again and no technology.
        // The label comes first and the technology after a colon when the element has both.
        ElementKind made = kind->kind;
        bool typed = base.starts_with("Container") || base.starts_with("Component") || base == "Boundary" ||
                     base.starts_with("Deployment_Node");
        if (typed && technology) {
            // This is a view into the technology, so it is of no use once the technology is
            // assigned. The whole text is tried as a kind's label first, then the part before ":
            // "; a text that is neither stays a technology.
            std::string_view type = *technology;
            std::size_t colon = type.find(": ");
            if (auto named = element_kind_from_label(type)) {
                made = *named;
                technology = std::string();
            } else if (colon != std::string_view::npos) {
                if (auto prefixed = element_kind_from_label(type.substr(0, colon))) {
                    made = *prefixed;
                    technology = std::string(type.substr(colon + 2));
                }
            }
        }
        note_c4_level(base);
        std::string id = add_element(alias, label, made, external, kind->container);
        // The look-up cannot fail, as add_element() has just entered the id. The reference holds
        // to the end of the method because no further element is added.
        ImportedElement& element = elements[*first_index_.find(id)];
        append_tags(element.tags, tags, '+');
        if (technology) element.technology = std::move(*technology);
        if (description) element.description = std::move(*description);
        // Opened after the element was added, so its own parent is the container around it and not
        // itself.
        if (brace) open_.push_back(std::move(id));
        return true;
    }

    void note_c4_level(std::string_view base) {
        using vocabulary::Viewpoint;
        // Ranks run from 0 for no level yet to 4 for a deployment. The level rises but never
        // falls: Person, ContainerDb and System in turn give system context, container and
        // container again.
        const auto rank = [](std::optional<Viewpoint> viewpoint) {
            if (!viewpoint) return 0;
            if (*viewpoint == Viewpoint::system_context) return 1;
            if (*viewpoint == Viewpoint::container) return 2;
            if (*viewpoint == Viewpoint::component) return 3;
            return 4;
        };
        Viewpoint level = Viewpoint::system_context;
        if (base.starts_with("Deployment_Node") || base.starts_with("Node")) {
            level = Viewpoint::deployment;
        } else if (base.starts_with("Component")) {
            level = Viewpoint::component;
        } else if (base.starts_with("Container") || base == "SystemDb" || base == "SystemQueue") {
            // A system's database or queue is read as a data store, which a context view does
            // not take: the diagram is one level down.
            level = Viewpoint::container;
        } else if (base == "Boundary" || base == "Enterprise_Boundary") {
            // These two may surround elements of different levels, so they say nothing of the
            // diagram's own.
            return;
        }
        if (rank(level) > rank(c4_viewpoint)) c4_viewpoint = level;
    }

    bool read_declaration(std::string_view statement) {
        const auto& compiled = patterns();
        for (const Regex* pattern : {&compiled.aliased, &compiled.plain}) {
            auto groups = groups_of(*pattern, statement);
            if (!groups) continue;
            auto keyword = plantuml_keyword_kind(*(*groups)[1]);
            // A first word that is no keyword does not settle the matter; when no other pattern
            // fits either, the statement goes on to read_arrow().
            if (!keyword) continue;
            bool aliased = pattern == &compiled.aliased;
            std::string_view label = strip_label(*(*groups)[aliased ? 3 : 2]);
            std::string_view alias;
            if (aliased) {
                alias = *(*groups)[2];
            } else {
                // Without an alias the bare label serves as one, so `component "Orders API"` can
                // be the end of a later arrow by that text.
                alias = (*groups)[3] ? *(*groups)[3] : label;
            }
            bool brace = (*groups)[4].has_value();
            // A brace makes a container of a kind that is none by itself, as in `component api {`.
            std::string id = add_element(alias, label, keyword->first, false, keyword->second || brace);
            if (brace) open_.push_back(std::move(id));
            return true;
        }
        if (auto groups = groups_of(compiled.bracket, statement)) {
            std::string_view label = *(*groups)[1];
            std::string_view alias = (*groups)[2] ? *(*groups)[2] : label;
            add_element(alias, label, ElementKind::component, false, false);
            return true;
        }
        return false;
    }

    bool read_arrow(std::string_view statement) {
        // Every arrow holds "-" or "."; a statement without either cannot match, however long.
        if (statement.find_first_of("-.") == std::string_view::npos) return false;
        auto groups = groups_of(patterns().arrow, statement);
        if (!groups) return false;
        std::string_view arrow = *(*groups)[2];
        // A lone "-" or "." between blanks is taken for punctuation, as in `first - second`, and
        // not for an arrow.
        if (arrow.size() == 1) return false;
        std::string source = endpoint(*(*groups)[1]);
        std::string target = endpoint(*(*groups)[3]);
        // `a <-- b` runs from b to a. With a head at both ends, as in `a <-> b`, the ends stay as
        // written.
        if (arrow.front() == '<' && arrow.back() != '>') std::swap(source, target);
        // A dot makes the line dashed, as in `..>`; `-->` counts as a solid line.
        bool dashed = arrow.find('.') != std::string_view::npos;
        ImportedRelationship relationship;
        relationship.source = std::move(source);
        relationship.target = std::move(target);
        relationship.label = (*groups)[4] ? std::string(trim(*(*groups)[4])) : std::string();
        relationship.kind = infer_relationship_kind(relationship.label, dashed ? Dashed::yes : Dashed::no);
        relationships.push_back(std::move(relationship));
        return true;
    }

    std::string add_element(std::string_view alias, std::string_view label, ElementKind kind, bool external,
                            bool container) {
        ++counter_;
        // The counter grows for elements with an alias too, so when the third element of a block
        // is the first without one, it gets "s3".
        std::string id = alias.empty() ? fmt::format("s{}", counter_) : std::string(alias);
        C4Words words = c4_kind_words(label, Markup::plain);
        ImportedElement element;
        element.source_id = id;
        element.name = words.name.empty() ? std::string(alias) : std::move(words.name);
        element.technology = std::move(words.technology);
        element.description = std::move(words.description);
        element.hint = vocabulary::element_kind_label(kind);
        if (!open_.empty()) element.parent = open_.back();
        element.external = external;
        element.container = container;
        element.kind = kind;
        // Entered before the push, while the size is still the position the element is about to
        // take. try_emplace() keeps the first position when an id comes again.
        first_index_.try_emplace(id, elements.size());
        elements.push_back(std::move(element));
        if (!alias.empty()) {
            // An alias replaces whatever stood under that text, so it also wins over a label read
            // earlier.
            aliases_.insert_or_assign(alias, id);
            written_aliases_.insert(alias);
        }
        // A label only stands in for an alias no element was given: named "orders_api" beside an
        // element whose alias is orders_api, it took that alias over, and a line to orders_api
        // went to the wrong box.
        std::string key(strip_label(label));
        // Of two elements with the same label, the later one answers to it.
        if (!key.empty() && !written_aliases_.contains(key)) aliases_.insert_or_assign(key, id);
        return id;
    }

    // Resolves one end of a line to an element's id. Marks around the name are cut first, so
    // `[Orders]` and `"Orders"` both find Orders, then the text as written is tried. An unknown
    // name becomes a new element inside the innermost open container, its kind taken from its
    // marks: `:Ann:` is a person, `[Orders]` a component, another a software system.
    std::string endpoint(std::string_view reference) {
        std::string_view trimmed = trim(reference);
        std::string_view key = trimmed;
        auto cut = [](char c) { return c == '[' || c == ']' || c == '"' || c == '(' || c == ')' || c == ':'; };
        while (!key.empty() && cut(key.front())) key.remove_prefix(1);
        while (!key.empty() && cut(key.back())) key.remove_suffix(1);
        key = trim(key);
        if (const std::string* found = aliases_.find(key)) return *found;
        if (const std::string* found = aliases_.find(trimmed)) return *found;
        ElementKind kind = ElementKind::software_system;
        if (trimmed.starts_with(':')) kind = ElementKind::person;
        if (trimmed.starts_with('[')) kind = ElementKind::component;
        return add_element(key, key, kind, false, false);
    }

    bool ordered_ = false;
    std::string expanded_;
    std::string_view block_;
    Skipped& skipped_;
    std::uint32_t counter_ = 0;
    // The ids of the containers around the current statement, innermost last.
    std::vector<std::string> open_;
    // Tables that keep copies of their keys side by side, where maps of strings put each entry
    // in a node of its own, read from anywhere in the heap at each look-up of a large diagram.
    base::OwnedIdTable<std::string> aliases_;
    base::OwnedIdTextSet written_aliases_;
    base::OwnedIdTable<std::size_t> first_index_;
};

} // namespace

// Exact and case-sensitive; read_view_mark() relies on it to refuse other words.
bool is_structurizr_view_type(std::string_view type) {
    return type == "systemLandscape" || type == "systemContext" || type == "container" || type == "component";
}

// Expects the name without "_Ext". The bool tells whether the macro makes a container.
std::optional<C4MacroKind> c4_element_macro(std::string_view base) {
    using enum ElementKind;
    static const std::unordered_map<std::string_view, C4MacroKind> macros{
        {"Person", {person, false}},
        {"System", {software_system, false}},
        {"SystemDb", {database, false}},
        {"SystemQueue", {queue, false}},
        {"Container", {container, false}},
        {"ContainerDb", {database, false}},
        {"ContainerQueue", {queue, false}},
        {"Component", {component, false}},
        {"ComponentDb", {database, false}},
        {"ComponentQueue", {queue, false}},
        {"Boundary", {group, true}},
        {"System_Boundary", {software_system, true}},
        // An enterprise gathers people and systems; it is none of them.
        {"Enterprise_Boundary", {group, true}},
        {"Container_Boundary", {container, true}},
        {"Node", {server, true}},
        {"Node_L", {server, true}},
        {"Node_R", {server, true}},
    };
    // Exact names go first: Node_L would otherwise fall to the "Node" prefix below and lose its
    // place as a container.
    if (auto found = macros.find(base); found != macros.end()) return found->second;
    if (base.starts_with("Deployment_Node")) return C4MacroKind{server, true};
    if (base.starts_with("Node")) return C4MacroKind{server, false};
    return std::nullopt;
}

// Puts named arguments where positional ones would stand, so callers read by index alone.
// `Container(api, "Orders", $descr="Takes orders")` starts with two positions; $descr is the third
// place after the alias, so the list grows to four, with an empty technology at index 2 and the
// description at index 3.
C4Arguments c4_macro_arguments(std::string_view macro, std::string_view text) {
    std::vector<std::pair<std::string, std::string>> named;
    C4Arguments out{BlockReader::arguments(text, named), {}, {}};
    std::string base(macro);
    replace_all(base, "_Ext", "");
    const auto kind = c4_element_macro(base);
    const bool relationship = base.starts_with("Rel") || base.starts_with("BiRel");
    const bool boundary = base.find("Boundary") != std::string::npos;
    // Each macro's positions, after the alias (or the two ends and a step's number).
    const std::size_t first = relationship ? (base.starts_with("RelIndex") ? 3 : 2) : 1;
    std::vector<std::string_view> places;
    if (relationship) {
        places = {"$label", "$techn", "$descr"};
    } else if (boundary) {
        places = {"$label", "$type"};
    } else if (kind && (kind->container || base.starts_with("Node"))) {
        places = {"$label", "$type", "$descr"};
    } else if (base.starts_with("Container") || base.starts_with("Component")) {
        places = {"$label", "$techn", "$descr"};
    } else if (kind) {
        places = {"$label", "$descr"};
    }
    for (auto& [key, value] : named) {
        if (key == "$tags") {
            out.tags = value;
            continue;
        }
        if (boundary && key == "$descr") {
            out.boundary_description = value;
            continue;
        }
        // A node's type is its technology, and its $techn no other.
        const std::string_view place = key == "$techn" && places.size() > 1 && places[1] == "$type"
                                           ? std::string_view("$type")
                                           : std::string_view(key);
        const auto found = std::ranges::find(places, place);
        // Names without a place, such as $sprite or $link, are passed over.
        if (found == places.end()) continue;
        const std::size_t at = first + static_cast<std::size_t>(found - places.begin());
        if (out.positional.size() <= at) out.positional.resize(at + 1);
        // A named value replaces a positional one in the same place.
        out.positional[at] = std::move(value);
    }
    return out;
}

std::vector<std::string_view> plantuml_blocks(std::string_view text) {
    constexpr std::string_view kStart = "@startuml";
    auto first = text.find(kStart);
    // A text without the mark is one block as a whole, so a bare diagram can be imported too. The
    // blocks are views, and the text has to outlive them.
    if (first == std::string_view::npos) return {text};
    std::vector<std::string_view> blocks;
    for (auto at = first; at != std::string_view::npos;) {
        auto begin = at + kStart.size();
        auto next = text.find(kStart, begin);
        std::string_view piece =
            text.substr(begin, next == std::string_view::npos ? std::string_view::npos : next - begin);
        // The piece already stops at the next start mark, so a block that lacks its end mark does
        // not run into the one after it.
        if (auto end = piece.find("@enduml"); end != std::string_view::npos) piece = piece.substr(0, end);
        blocks.push_back(piece);
        at = next;
    }
    return blocks;
}

// The bool tells whether the keyword makes a container even without a brace, as node and package
// do. Keywords are matched in lower case as written here.
std::optional<std::pair<ElementKind, bool>> plantuml_keyword_kind(std::string_view keyword) {
    static const std::unordered_map<std::string_view, std::pair<ElementKind, bool>> table{
        {"actor", {ElementKind::person, false}},
        {"person", {ElementKind::person, false}},
        {"usecase", {ElementKind::process, false}},
        {"component", {ElementKind::component, false}},
        {"interface", {ElementKind::api, false}},
        {"boundary", {ElementKind::api, false}},
        {"database", {ElementKind::database, false}},
        {"queue", {ElementKind::queue, false}},
        {"storage", {ElementKind::storage, false}},
        {"file", {ElementKind::dataset, false}},
        {"artifact", {ElementKind::dataset, false}},
        {"collections", {ElementKind::dataset, false}},
        {"card", {ElementKind::software_system, false}},
        {"agent", {ElementKind::software_system, false}},
        {"label", {ElementKind::software_system, false}},
        {"stack", {ElementKind::software_system, false}},
        {"entity", {ElementKind::software_system, false}},
        {"control", {ElementKind::software_system, false}},
        {"hexagon", {ElementKind::software_system, false}},
        {"node", {ElementKind::server, true}},
        {"cloud", {ElementKind::cloud_region, true}},
        {"frame", {ElementKind::group, true}},
        {"folder", {ElementKind::group, true}},
        {"package", {ElementKind::group, true}},
        {"rectangle", {ElementKind::group, true}},
    };
    auto found = table.find(keyword);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

model::CoreResult<DiagramImport> import_plantuml(std::string name, std::string_view text) {
    DiagramImport result;
    result.source = "plantuml";
    auto blocks = plantuml_blocks(text);
    // Declared outside the loop so that its counts run over the whole text, including blocks that
    // yield no diagram.
    Skipped skipped;
    for (std::size_t number = 1; number <= blocks.size(); ++number) {
        BlockReader reader(blocks[number - 1], skipped);
        reader.run();
        if (reader.elements.empty()) continue;
        ImportedDiagram diagram;
        if (reader.title) {
            diagram.name = std::move(*reader.title);
        } else if (blocks.size() < 2) {
            diagram.name = name;
        } else {
            // Numbers follow the blocks and not the diagrams: when the first of two untitled
            // blocks has no elements, the second is still named with a 2.
            diagram.name = fmt::format("{} {}", name, number);
        }
        diagram.elements = std::move(reader.elements);
        diagram.relationships = std::move(reader.relationships);
        diagram.viewpoint = reader.c4_viewpoint;
        diagram.direction = std::move(reader.direction);
        diagram.view_type = std::move(reader.view_type);
        diagram.steps = std::move(reader.steps);
        // The scope is kept only if it names an element of this diagram. An empty one matches
        // none, because add_element() leaves no id empty.
        if (std::ranges::any_of(diagram.elements, [&](const auto& element) { return element.source_id == reader.view_scope; }))
            diagram.scope = std::move(reader.view_scope);
        if (auto moved = tie_to_deployment_nodes(diagram)) result.warnings.push_back(std::move(*moved));
        result.diagrams.push_back(std::move(diagram));
    }
    if (result.diagrams.empty())
        return std::unexpected(model::CoreError::invalid(
            "no PlantUML elements found (C4-PlantUML macros or component/deployment declarations)"));
    // Moved only now, since the loop above still builds diagram names from it.
    result.name = std::move(name);
    skipped.warn(result.warnings);
    return result;
}

} // namespace quav::core::interchange
