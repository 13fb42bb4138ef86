#include "core/interchange/structurizr_reader.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cctype>
#include <unordered_set>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;

constexpr char kQuote = '"';

bool is_quoted(const DslToken& token) { return !token.empty() && token.front() == kQuote; }
std::string_view text_of(const DslToken& token) {
    return is_quoted(token) ? std::string_view(token).substr(1) : std::string_view(token);
}
bool is_brace_line(const DslLine& line, std::string_view brace) { return line.size() == 1 && line[0] == brace; }

bool is_line_break(char32_t code) {
    return code == '\n' || code == '\r' || code == 0x0B || code == 0x0C || code == 0x85 || code == 0x2028 ||
           code == 0x2029;
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::vector<DslLine> run() {
        while (at_ < text_.size()) step();
        close_line();
        return std::move(lines_);
    }

private:
    void close_line() {
        if (!line_.empty()) lines_.push_back(std::move(line_));
        line_.clear();
    }

    // The byte offset where the next "\n" is, or the end.
    std::size_t line_end(std::size_t from) const {
        auto found = text_.find('\n', from);
        return found == std::string_view::npos ? text_.size() : found;
    }

    void step() {
        char c = text_[at_];
        if (c == '\n') {
            ++at_;
            if (line_.empty()) return;
            if (line_.back() == "\\") {
                line_.pop_back();
                return;
            }
            close_line();
            return;
        }
        if (c == kQuote) return quoted();
        if (c == '#' && line_.empty()) {
            at_ = line_end(at_);
            return;
        }
        if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
            auto end = text_.find("*/", at_ + 2);
            at_ = end == std::string_view::npos ? text_.size() : end + 2;
            return;
        }
        if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
            at_ = line_end(at_);
            return;
        }
        if (c == '{' || c == '}') {
            close_line();
            lines_.push_back(DslLine{std::string(1, c)});
            ++at_;
            return;
        }
        auto decoded = base::decode_char(text_, at_);
        if (decoded.code != base::kInvalidByte && base::is_white_space(decoded.code)) {
            at_ += decoded.length;
            return;
        }
        word();
    }

    void quoted() {
        std::string token(1, kQuote);
        ++at_;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == kQuote) {
                ++at_;
                break;
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                // The escaped character is taken whole, whatever its length in UTF-8.
                auto decoded = base::decode_char(text_, at_ + 1);
                token.append(text_.substr(at_ + 1, decoded.length));
                at_ += 1 + decoded.length;
                continue;
            }
            token.push_back(c);
            ++at_;
        }
        line_.push_back(std::move(token));
    }

    void word() {
        std::size_t start = at_;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == kQuote || c == '{' || c == '}' || c == '\n') break;
            auto decoded = base::decode_char(text_, at_);
            if (decoded.code != base::kInvalidByte && base::is_white_space(decoded.code)) break;
            at_ += decoded.length;
        }
        line_.emplace_back(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    std::size_t at_ = 0;
    DslLine line_;
    std::vector<DslLine> lines_;
};

struct DslBlock {
    std::string label;
    std::optional<std::string> element_id;
    std::optional<std::string> identifier;
};

struct ElementKeyword {
    std::string_view keyword;
    ElementKind kind;
    bool refined;
    // The order of the quoted texts after the keyword.
    enum class Texts : std::uint8_t { described, technology_first, technology_last } texts;
};

constexpr std::array kElementKeywords{
    ElementKeyword{"person", ElementKind::person, false, ElementKeyword::Texts::described},
    ElementKeyword{"softwaresystem", ElementKind::software_system, true, ElementKeyword::Texts::described},
    ElementKeyword{"element", ElementKind::software_system, true, ElementKeyword::Texts::technology_first},
    ElementKeyword{"container", ElementKind::container, true, ElementKeyword::Texts::technology_last},
    ElementKeyword{"component", ElementKind::component, true, ElementKeyword::Texts::technology_last},
};

const ElementKeyword* element_keyword(std::string_view keyword) {
    for (const auto& candidate : kElementKeywords)
        if (candidate.keyword == keyword) return &candidate;
    return nullptr;
}

struct Archetype {
    // An element keyword, "group", or "->" for a relationship archetype.
    std::string base;
    std::string tags;
    std::string technology;
    std::string description;
};

// Statements whose content the import does not keep, though the author wrote it on purpose: the
// reply names them with their counts.
constexpr std::array<std::string_view, 3> kNotedKeywords{"url", "properties", "perspectives"};

constexpr std::array<std::string_view, 17> kSkippedKeywords{"users",
                                                            "theme",
                                                            "themes",
                                                            "styles",
                                                            "branding",
                                                            "decisions",
                                                            "animation",
                                                            "properties",
                                                            "terminology",
                                                            "perspectives",
                                                            "configuration",
                                                            "documentation",
                                                            "deploymentnode",
                                                            "containerinstance",
                                                            "infrastructurenode",
                                                            "deploymentenvironment",
                                                            "softwaresysteminstance"};

struct Counted {
    std::string_view keyword;
    std::string_view singular;
    std::string_view plural;
};

constexpr std::array kDeploymentKeywords{
    Counted{"deploymentenvironment", "deployment environment", "deployment environments"},
    Counted{"deploymentnode", "deployment node", "deployment nodes"},
    Counted{"infrastructurenode", "infrastructure node", "infrastructure nodes"},
    Counted{"softwaresysteminstance", "software system instance", "software system instances"},
    Counted{"containerinstance", "container instance", "container instances"},
};

constexpr std::array kOtherViewKeywords{
    Counted{"dynamic", "dynamic view", "dynamic views"},
    Counted{"deployment", "deployment view", "deployment views"},
    Counted{"filtered", "filtered view", "filtered views"},
    Counted{"image", "image view", "image views"},
    Counted{"custom", "custom view", "custom views"},
};

constexpr std::array<std::string_view, 5> kWarnedDirectives{"!docs", "!adrs", "!script", "!plugin", "!include"};

constexpr std::array<std::string_view, 4> kViewKeywords{"systemlandscape", "systemcontext", "container", "component"};

template <std::size_t N>
bool one_of(std::string_view word, const std::array<std::string_view, N>& words) {
    for (auto candidate : words)
        if (word == candidate) return true;
    return false;
}

bool is_arrow(std::string_view token) {
    return token == "->" || (token.size() >= 3 && token.front() == '-' && token.ends_with("->"));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A piece of the text, cut at every character that is neither a letter nor a digit, is "db".
bool has_db_word(std::string_view text) {
    std::size_t at = 0;
    std::size_t piece_start = 0;
    auto piece_is_db = [&](std::size_t end) { return text.substr(piece_start, end - piece_start) == "db"; };
    while (at < text.size()) {
        auto decoded = base::decode_char(text, at);
        bool word_char = decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code);
        if (!word_char) {
            if (piece_is_db(at)) return true;
            piece_start = at + decoded.length;
        }
        at += decoded.length;
    }
    return piece_is_db(text.size());
}

ElementKind refined_kind(ElementKind kind, std::string_view tags, std::string_view technology) {
    // A tag that merely shares a kind's label says nothing of the kind: an archetype tagged
    // "API" or "Application" is still the container it extends, and a C4 view wants one. Our
    // own export names a kind the DSL has no word for in the element's properties.
    std::string text = base::to_lower(fmt::format("{} {}", tags, technology));
    if (contains(text, "database")) return ElementKind::database;
    if (contains(text, "db") && has_db_word(text)) return ElementKind::database;
    if (contains(text, "queue") || contains(text, "topic") || contains(text, "kafka")) return ElementKind::queue;
    // A browser or mobile app stays the container it is declared as: made a user interface, the
    // program warned that one is not nested in a system nor drawn on a container or component
    // view, which is where C4 puts it; its tags keep what it is.
    return kind;
}

// The word "external" in any case, standing alone in a tag ("External", "External partner"):
// inside another word ("NotExternal", "dbExternal") it says nothing, and such a tag greyed the
// box and came back from C4-PlantUML as an _Ext macro.
bool tags_external(std::string_view tags) {
    const std::string text = base::to_lower(tags);
    constexpr std::string_view kWord = "external";
    const auto word_char = [&](std::size_t at) {
        const auto c = static_cast<unsigned char>(text[at]);
        return std::isalnum(c) != 0 || c >= 0x80;
    };
    for (auto at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + 1)) {
        const std::size_t end = at + kWord.size();
        if ((at == 0 || !word_char(at - 1)) && (end == text.size() || !word_char(end))) return true;
    }
    return false;
}

void add_tags(std::vector<std::string>& tags, std::string_view text) { append_tags(tags, text, ','); }

void join_tags(std::string& tags, std::string_view more) {
    if (more.empty()) return;
    if (!tags.empty()) tags += ',';
    tags += more;
}

// The tags that only say what `kind` and `external` hold: the kind's own label (our export's
// first tag, and the tag Structurizr gives every element of its type) and "External".
void drop_kind_tags(ImportedElement& element) {
    std::string kind_label = element.kind ? base::to_lower(vocabulary::element_kind_label(*element.kind)) : "";
    std::erase_if(element.tags, [&](const std::string& tag) {
        std::string lower = base::to_lower(tag);
        return lower == kind_label || lower == "external" || lower == "element";
    });
}

// A refined keyword's kind changes with a later tag (a `tag "Database"` in the element's block);
// a person and a group stay what they are.
void refine_with_tags(ImportedElement& element, std::string_view tags) {
    if (!element.kind || *element.kind == ElementKind::person || *element.kind == ElementKind::group) return;
    for (auto base : {ElementKind::software_system, ElementKind::container, ElementKind::component})
        if (*element.kind == base) element.kind = refined_kind(base, tags, "");
}

// The texts of the quoted tokens from `from` on, bare words passed over.
std::vector<std::string_view> quoted_texts(const DslLine& line, std::size_t from) {
    std::vector<std::string_view> texts;
    for (std::size_t i = from; i < line.size(); ++i)
        if (is_quoted(line[i])) texts.push_back(text_of(line[i]));
    return texts;
}

std::string_view nth_or_empty(const std::vector<std::string_view>& texts, std::size_t n) {
    return n < texts.size() ? texts[n] : std::string_view();
}

class Reader {
public:
    Reader(std::string name, std::vector<DslLine> lines) : lines_(std::move(lines)) { result_.name = std::move(name); }

    ParsedWorkspace run() {
        while (at_ < lines_.size()) read_line();
        note_skipped();
        for (auto& element : result_.elements) drop_kind_tags(element);
        return std::move(result_);
    }

private:
    bool opens_block(std::size_t i) const { return i + 1 < lines_.size() && is_brace_line(lines_[i + 1], "{"); }

    // The line after the statement's block, or after the statement when it opens none.
    std::size_t after_block(std::size_t i) const {
        if (!opens_block(i)) return i + 1;
        std::size_t depth = 0;
        for (std::size_t j = i + 1; j < lines_.size(); ++j) {
            if (is_brace_line(lines_[j], "{")) ++depth;
            if (is_brace_line(lines_[j], "}") && --depth == 0) return j + 1;
        }
        return lines_.size();
    }

    void skip_block() { at_ = after_block(at_); }

    void enter(DslBlock block) {
        stack_.push_back(std::move(block));
        at_ += 2;
    }

    std::optional<std::string> context_element() const {
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
            if (it->element_id) return it->element_id;
        return std::nullopt;
    }

    std::vector<std::string> identifier_scope() const {
        std::vector<std::string> scope;
        for (const auto& block : stack_)
            if (block.identifier) scope.push_back(*block.identifier);
        return scope;
    }

    bool reading_views() const {
        bool views = false;
        for (const auto& block : stack_) {
            if (block.label == "model") return false;
            if (block.label == "views") views = true;
        }
        return views;
    }

    void read_line() {
        const DslLine& line = lines_[at_];
        if (is_brace_line(line, "{")) {
            ++at_;
            return;
        }
        if (is_brace_line(line, "}")) {
            if (!stack_.empty()) stack_.pop_back();
            ++at_;
            return;
        }
        const std::string& first = line.front();
        if (base::ascii_equal_ignoring_case(first, "!identifiers")) {
            hierarchical_ = line.size() > 1 && base::ascii_equal_ignoring_case(line[1], "hierarchical");
            ++at_;
            return;
        }
        if (base::ascii_equal_ignoring_case(first, "workspace")) {
            if (line.size() > 1 && is_quoted(line[1])) result_.name = std::string(text_of(line[1]));
            if (line.size() > 2 && base::ascii_equal_ignoring_case(line[1], "extends")) {
                base_workspace_ = text_of(line[2]);
                result_.warnings.push_back(
                    fmt::format("The base workspace {} was not read: it is another file, and only the DSL in this "
                                "file is read, so what it declares is missing here.",
                                *base_workspace_));
            }
            if (opens_block(at_)) return enter({"workspace", std::nullopt, std::nullopt});
            ++at_;
            return;
        }
        if (first.starts_with('!')) return read_directive(line);
        std::string keyword = base::to_lower(first);
        if ((keyword == "model" || keyword == "views") && opens_block(at_))
            return enter({keyword, std::nullopt, std::nullopt});
        if (reading_views()) return read_view(line, keyword);
        auto context = context_element();
        if (keyword == "archetypes" && opens_block(at_)) return read_archetypes();
        if (keyword == "properties" && context && opens_block(at_)) return read_properties(*context);
        if (one_of(keyword, kNotedKeywords)) {
            note_unread(first);
            return skip_statement();
        }
        if (one_of(keyword, kSkippedKeywords)) return skip_statement();
        if ((keyword == "tag" || keyword == "tags" || keyword == "description" || keyword == "technology") && context) {
            read_property(line, keyword, *context);
            ++at_;
            return;
        }
        // Older workspaces wrap their people and systems in an enterprise block: its members are
        // read as members of a group named after it.
        if (keyword == "group" || keyword == "enterprise") return read_group(line, 0, context, std::nullopt);
        for (std::size_t k = 0; k < line.size(); ++k)
            if (is_arrow(line[k])) return read_relationship(line, k, context);
        read_element(line, context);
    }

    // One warning for every directive not followed, in the place of the first: a workspace of
    // 50,000 !include lines gave 50,000 warnings.
    void warn_unfollowed(const std::string& named) {
        ++unfollowed_count_;
        if (unfollowed_named_.size() < kNamedInAWarning) unfollowed_named_.push_back(named);
        std::string text =
            unfollowed_count_ == 1
                ? fmt::format("Skipped {}: only the DSL in this file is read.", named)
                : fmt::format("Skipped {} directives ({}): only the DSL in this file is read.", unfollowed_count_,
                              named_few(unfollowed_named_, unfollowed_count_));
        if (!unfollowed_warning_) {
            unfollowed_warning_ = result_.warnings.size();
            result_.warnings.push_back(std::move(text));
        } else {
            result_.warnings[*unfollowed_warning_] = std::move(text);
        }
    }

    void read_directive(const DslLine& line) {
        const std::string& first = line.front();
        if (base::ascii_equal_ignoring_case(first, "!ref") || base::ascii_equal_ignoring_case(first, "!element"))
            return read_reference(line);
        if (base::ascii_equal_ignoring_case(first, "!relationship") && line.size() > 1 && opens_block(at_))
            if (const std::size_t* found = relationship_identifiers_.find(text_of(line[1]))) {
                read_relationship_block(result_.relationships[*found], true);
                return skip_block();
            }
        if (base::ascii_equal_ignoring_case(first, "!impliedrelationships") && line.size() > 1)
            result_.implied_relationships = !base::ascii_equal_ignoring_case(text_of(line[1]), "false");
        if (one_of(first, kWarnedDirectives)) {
            // What the directive names is said, so that a paste that is all includes explains
            // itself instead of coming back empty.
            std::string named = line.size() > 1 ? fmt::format("{} {}", first, text_of(line[1])) : first;
            warn_unfollowed(named);
            result_.unfollowed.push_back(std::move(named));
        }
        if (!opens_block(at_)) {
            ++at_;
            return;
        }
        // A script's or plugin's body is code, not DSL: read as statements, its braces closed
        // the enclosing blocks and every view after it was lost.
        if (base::ascii_equal_ignoring_case(first, "!script") || base::ascii_equal_ignoring_case(first, "!plugin"))
            return skip_block();
        enter({base::ascii_lower(first), std::nullopt, std::nullopt});
    }

    // An element's properties are not kept, but for one: a technology the DSL has no place for
    // (our own export writes a system's so), taken where the element has none of its own.
    void read_properties(const std::string& context) {
        std::size_t end = after_block(at_);
        bool others = false;
        for (std::size_t j = at_ + 2; j + 1 < end; ++j) {
            const DslLine& line = lines_[j];
            if (is_brace_line(line, "{") || is_brace_line(line, "}")) continue;
            const std::size_t* found = first_index_.find(context);
            if (line.size() < 2 || found == nullptr) {
                others = true;
                continue;
            }
            ImportedElement& element = result_.elements[*found];
            std::string_view key = text_of(line[0]);
            std::string_view value = text_of(line[1]);
            if (key == "technology") {
                if (element.technology.empty()) element.technology = value;
            } else if (key == kDslWrapperProperty && value == "true") {
                result_.wrappers.push_back(element.source_id);
            } else if (key == kDslKindProperty && vocabulary::find_element_kind(value)) {
                element.kind = vocabulary::find_element_kind(value);
            } else if (const std::string* parent =
                           key == kDslParentProperty ? result_.identifiers.find(value) : nullptr) {
                element.parent = *parent;
            } else {
                others = true;
            }
        }
        if (others) note_unread(lines_[at_].front());
        at_ = end;
    }

    void read_property(const DslLine& line, std::string_view keyword, const std::string& context) {
        if (line.size() < 2 || !is_quoted(line[1]) || result_.elements.empty()) return;
        const std::size_t* found = first_index_.find(context);
        if (found == nullptr) return;
        ImportedElement& element = result_.elements[*found];
        std::string_view text = text_of(line[1]);
        if (keyword == "technology") {
            element.technology = text;
        } else if (keyword == "description") {
            element.description = text;
        } else {
            element.hint += ' ';
            element.hint += text;
            if (tags_external(text)) element.external = true;
            add_tags(element.tags, text);
            refine_with_tags(element, text);
        }
    }

    void append_element(ImportedElement element) {
        first_index_.try_emplace(element.source_id, result_.elements.size());
        last_named_.insert_or_assign(element.name, result_.elements.size());
        result_.elements.push_back(std::move(element));
    }

    // The id of the last element so named that is no group, as a reference by name finds it. The
    // last element of the name answers at once, and the list is walked only when that one is a
    // group: every reference walking the whole list cost a workspace that reopens its elements
    // by name the square of their number.
    [[nodiscard]] const std::string* named(std::string_view name) const {
        const std::size_t* last = last_named_.find(name);
        if (last == nullptr) return nullptr;
        for (std::size_t at = *last + 1; at-- > 0;) {
            const ImportedElement& element = result_.elements[at];
            if (element.name == name && element.kind != ElementKind::group) return &element.source_id;
        }
        return nullptr;
    }

    // `keyword_at` is where the word group (or an archetype of it) stands: behind an identifier
    // assignment the group is named by that identifier as well.
    void read_group(const DslLine& line, std::size_t keyword_at, const std::optional<std::string>& context,
                    const std::optional<std::string>& identifier) {
        ++counter_;
        ImportedElement group;
        group.source_id = fmt::format("group-{}", counter_);
        std::size_t name_at = keyword_at + 1;
        group.name = line.size() > name_at && is_quoted(line[name_at]) ? std::string(text_of(line[name_at]))
                                                                       : std::string("Group");
        group.parent = context;
        group.container = true;
        group.kind = ElementKind::group;
        std::string id = group.source_id;
        append_element(std::move(group));
        if (identifier) remember_identifier(*identifier, id);
        // A group adds nothing to the identifiers of what it holds: they belong to its system.
        if (opens_block(at_)) return enter({"group", std::move(id), std::nullopt});
        ++at_;
    }

    void remember_identifier(const std::string& identifier, const std::string& id) {
        result_.identifiers.insert_or_assign(identifier, id);
        if (!hierarchical_) return;
        std::string dotted;
        for (const auto& part : identifier_scope()) {
            dotted += part;
            dotted += '.';
        }
        dotted += identifier;
        auto& paths = result_.declared_paths[identifier];
        if (std::ranges::find(paths, dotted) == paths.end()) paths.push_back(dotted);
        result_.identifiers.insert_or_assign(dotted, id);
    }

    // An archetype is a kind of the DSL under a name of the author's, with tags, a technology and a
    // description its elements start from; one may build on another declared before it.
    void read_archetypes() {
        std::size_t end = after_block(at_);
        std::size_t j = at_ + 2;
        while (j < end) {
            const DslLine& line = lines_[j];
            std::size_t next = after_block(j);
            if (is_brace_line(line, "{") || is_brace_line(line, "}")) {
                ++j;
                continue;
            }
            if (line.size() < 3 || line[1] != "=") {
                note_unread(line.front());
                j = next;
                continue;
            }
            std::string name = base::to_lower(line[0]);
            std::string base = base::to_lower(line[2]);
            Archetype archetype;
            if (is_arrow(line[2])) {
                archetype.base = "->";
                if (auto found = relationship_archetypes_.find(arrow_name(line[2]));
                    found != relationship_archetypes_.end())
                    archetype = found->second;
            } else if (auto found = archetypes_.find(base); found != archetypes_.end()) {
                archetype = found->second;
            } else if (base == "group" || element_keyword(base)) {
                archetype.base = base;
            } else {
                result_.warnings.push_back(fmt::format(
                    "Skipped the archetype {}: {} is not a kind this import reads, so its elements are left out.",
                    line[0], line[2]));
                j = next;
                continue;
            }
            if (opens_block(j)) {
                for (std::size_t k = j + 2; k + 1 < next; ++k) {
                    const DslLine& inner = lines_[k];
                    if (inner.size() < 2 || !is_quoted(inner[1])) continue;
                    std::string word = base::to_lower(inner[0]);
                    std::string_view text = text_of(inner[1]);
                    if (word == "technology") {
                        archetype.technology = text;
                    } else if (word == "description") {
                        archetype.description = text;
                    } else if (word == "tag" || word == "tags") {
                        if (!archetype.tags.empty()) archetype.tags += ',';
                        archetype.tags += text;
                    }
                }
            }
            if (archetype.base == "->") {
                relationship_archetypes_.insert_or_assign(std::move(name), std::move(archetype));
            } else {
                archetypes_.insert_or_assign(std::move(name), std::move(archetype));
            }
            j = next;
        }
        at_ = end;
    }

    // The archetype's name inside an arrow such as --https->; empty for the plain arrow.
    static std::string arrow_name(std::string_view arrow) {
        if (arrow.size() < 4) return {};
        return base::to_lower(arrow.substr(2, arrow.size() - 4));
    }

    // !ref (or !element) reopens an element declared before, or one of the base workspace: the
    // statements inside belong to it. One this file never declares is kept under the name it is
    // referred by, so that what is nested in it keeps its owner.
    void read_reference(const DslLine& line) {
        std::string reference = line.size() > 1 ? std::string(text_of(line[1])) : std::string();
        // A canonical name such as SoftwareSystem://Customer Service gives the kind and the name.
        std::string keyword = "softwaresystem";
        std::string name = reference;
        if (auto marker = name.find("://"); marker != std::string::npos) {
            std::string written = base::to_lower(name.substr(0, marker));
            if (element_keyword(written) && written != "element") keyword = written;
            name = name.substr(marker + 3);
        }
        std::optional<std::string> id;
        std::optional<std::string> identifier;
        if (line.size() > 1 && !is_quoted(line[1])) {
            identifier = reference;
            if (const std::string* found = result_.identifiers.find(reference)) id = *found;
        } else if (const std::string* found = named(name)) {
            id = *found;
        }
        if (!id && !reference.empty()) {
            ++counter_;
            ImportedElement element;
            element.source_id = identifier ? *identifier : fmt::format("ref-{}", counter_);
            if (first_index_.contains(element.source_id))
                element.source_id = fmt::format("{}-{}", element.source_id, counter_);
            element.name = name;
            element.parent = context_element();
            element.hint = keyword + " ";
            element.kind = element_keyword(keyword)->kind;
            id = element.source_id;
            references_.push_back({result_.elements.size(), fmt::format("{} {}", line[0], reference)});
            append_element(std::move(element));
            if (identifier) remember_identifier(*identifier, *id);
        }
        if (!id) {
            ++at_;
            return;
        }
        if (opens_block(at_)) return enter({keyword, std::move(*id), std::move(identifier)});
        ++at_;
    }

    void read_relationship(const DslLine& line, std::size_t k, const std::optional<std::string>& context) {
        if (k + 1 >= line.size()) return skip_block();
        DslRelationship relationship;
        // With no source written, also after an identifier ("r = -> db"), the source is the
        // element whose block the statement stands in.
        if (k == 0 || line[k - 1] == "this" || line[k - 1] == "=") {
            relationship.source = context.value_or(std::string());
        } else {
            relationship.source = line[k - 1];
        }
        // "this" names the element whose block the statement stands in, at either end.
        if (line[k + 1] == "this") {
            relationship.destination = context.value_or(std::string());
        } else {
            relationship.destination = line[k + 1];
        }
        auto texts = quoted_texts(line, k + 2);
        relationship.description = nth_or_empty(texts, 0);
        relationship.technology = nth_or_empty(texts, 1);
        if (auto found = relationship_archetypes_.find(arrow_name(line[k])); found != relationship_archetypes_.end()) {
            if (relationship.description.empty()) relationship.description = found->second.description;
            if (relationship.technology.empty()) relationship.technology = found->second.technology;
            relationship.tags = found->second.tags;
        }
        join_tags(relationship.tags, nth_or_empty(texts, 2));
        read_relationship_block(relationship, false);
        relationship.scope = identifier_scope();
        // A relationship given an identifier can be opened again by !relationship.
        if (line.size() > 2 && line[1] == "=" && k >= 2)
            relationship_identifiers_.insert_or_assign(line[0], result_.relationships.size());
        result_.relationships.push_back(std::move(relationship));
        skip_block();
    }

    // The block at the current line that belongs to `relationship`: its tags are kept, and
    // where it is a !relationship's its description and technology, the rest passed over.
    void read_relationship_block(DslRelationship& relationship, bool reopened) {
        if (!opens_block(at_)) return;
        const std::size_t end = after_block(at_);
        for (std::size_t j = at_ + 2; j + 1 < end; ++j) {
            const DslLine& inner = lines_[j];
            if (inner.size() < 2 || !is_quoted(inner[1])) continue;
            if (base::ascii_equal_ignoring_case(inner[0], "tag") || base::ascii_equal_ignoring_case(inner[0], "tags"))
                join_tags(relationship.tags, text_of(inner[1]));
            if (reopened && base::ascii_equal_ignoring_case(inner[0], "description"))
                relationship.description = text_of(inner[1]);
            if (reopened && base::ascii_equal_ignoring_case(inner[0], "technology"))
                relationship.technology = text_of(inner[1]);
            if (is_quoted(inner[0]) && text_of(inner[0]) == kDslArrowsProperty && text_of(inner[1]) == "both")
                relationship.two_way = true;
        }
    }

    void read_element(const DslLine& line, const std::optional<std::string>& context) {
        std::optional<std::string> identifier;
        std::size_t keyword_at = 0;
        if (line.size() >= 2 && line[1] == "=") {
            identifier = line[0];
            keyword_at = 2;
        }
        if (keyword_at >= line.size()) return skip_block();
        std::string keyword = base::to_lower(line[keyword_at]);
        const Archetype* archetype = nullptr;
        if (keyword != "group" && keyword != "enterprise" && !element_keyword(keyword))
            if (auto found = archetypes_.find(keyword); found != archetypes_.end()) {
                archetype = &found->second;
                keyword = archetype->base;
            }
        if (keyword == "group" || keyword == "enterprise") return read_group(line, keyword_at, context, identifier);
        const ElementKeyword* entry = element_keyword(keyword);
        if (!entry && one_of(keyword, kSkippedKeywords)) return skip_statement();
        if (!entry) {
            note_unread(line[keyword_at]);
            return skip_statement();
        }

        auto texts = quoted_texts(line, keyword_at + 1);
        ImportedElement element;
        element.name = texts.empty() ? std::string("(unnamed)") : std::string(texts[0]);
        std::string_view tags;
        switch (entry->texts) {
        case ElementKeyword::Texts::described:
            element.description = nth_or_empty(texts, 1);
            tags = nth_or_empty(texts, 2);
            break;
        case ElementKeyword::Texts::technology_first:
            element.technology = nth_or_empty(texts, 1);
            element.description = nth_or_empty(texts, 2);
            tags = nth_or_empty(texts, 3);
            break;
        case ElementKeyword::Texts::technology_last:
            element.description = nth_or_empty(texts, 1);
            element.technology = nth_or_empty(texts, 2);
            tags = nth_or_empty(texts, 3);
            break;
        }

        // The archetype's tags come first, as they would on the kind it extends; its technology
        // and description hold where the statement gives none.
        std::string all_tags;
        if (archetype) {
            all_tags = archetype->tags;
            if (!all_tags.empty() && !tags.empty()) all_tags += ',';
            if (element.technology.empty()) element.technology = archetype->technology;
            if (element.description.empty()) element.description = archetype->description;
        }
        all_tags += tags;
        tags = all_tags;

        ++counter_;
        std::string id = identifier ? *identifier : fmt::format("el-{}", counter_);
        if (first_index_.contains(id)) id = fmt::format("{}-{}", id, counter_);
        element.source_id = id;
        element.kind = entry->refined ? refined_kind(entry->kind, tags, element.technology) : entry->kind;
        element.hint = fmt::format("{} {}", keyword, tags);
        element.parent = context;
        element.external = tags_external(tags);
        add_tags(element.tags, tags);
        append_element(std::move(element));

        if (identifier) remember_identifier(*identifier, id);
        if (opens_block(at_)) return enter({std::move(keyword), std::move(id), std::move(identifier)});
        ++at_;
    }

    void read_view(const DslLine& line, const std::string& keyword) {
        if (!one_of(keyword, kViewKeywords)) {
            tally_view_statement(line, keyword);
            return skip_block();
        }
        DslView view;
        view.kind = keyword;
        if (keyword != "systemlandscape" && line.size() > 1 && !is_quoted(line[1])) view.scope = line[1];
        auto texts = quoted_texts(line, 1);
        std::string key;
        if (texts.empty()) {
            ++counter_;
            key = fmt::format("{}-{}", keyword, counter_);
        } else {
            key = texts[0];
        }
        std::optional<std::string> title;
        if (texts.size() > 1) title = std::string(texts[1]);
        std::optional<std::string> described;
        bool titled = false;
        if (opens_block(at_)) {
            std::size_t end = after_block(at_);
            for (std::size_t j = at_ + 2; j < end; ++j) {
                const DslLine& inner = lines_[j];
                if (inner.front() == "include") {
                    view.includes.insert(view.includes.end(), inner.begin() + 1, inner.end());
                } else if (inner.front() == "exclude") {
                    view.excludes.insert(view.excludes.end(), inner.begin() + 1, inner.end());
                } else if (inner.front() == "description") {
                    if (inner.size() > 1 && is_quoted(inner[1])) described = std::string(text_of(inner[1]));
                } else if (inner.front() == "title") {
                    titled = true;
                    if (inner.size() > 1 && is_quoted(inner[1])) {
                        title = std::string(text_of(inner[1]));
                    } else {
                        title.reset();
                    }
                }
            }
            at_ = end;
        } else {
            view.includes.emplace_back("*");
            ++at_;
        }
        // The quoted text after the key is the view's description; it names the view only when no
        // title does, and then is not said twice.
        if (described) {
            view.description = std::move(*described);
        } else if (titled && texts.size() > 1) {
            view.description = texts[1];
        }
        view.name = title ? std::move(*title) : std::move(key);
        result_.views.push_back(std::move(view));
    }

    // The keyword of a statement, also when it is written behind an identifier assignment.
    static std::string statement_keyword(const DslLine& line) {
        if (line.size() >= 3 && line[1] == "=") return base::to_lower(line[2]);
        return base::to_lower(line.front());
    }

    // A model statement that is not read, with its block: the deployment elements in it are
    // counted so that the import can say what it left behind.
    void skip_statement() {
        std::size_t end = after_block(at_);
        for (std::size_t j = at_; j < end; ++j) {
            if (is_brace_line(lines_[j], "{") || is_brace_line(lines_[j], "}")) continue;
            std::string keyword = statement_keyword(lines_[j]);
            for (std::size_t k = 0; k < kDeploymentKeywords.size(); ++k)
                if (keyword == kDeploymentKeywords[k].keyword) ++deployment_[k];
        }
        at_ = end;
    }

    void tally_view_statement(const DslLine& line, const std::string& keyword) {
        if (keyword == "styles") {
            std::size_t end = after_block(at_);
            for (std::size_t j = at_ + 1; j < end; ++j) {
                const std::string& first = lines_[j].front();
                if (base::ascii_equal_ignoring_case(first, "element")) ++element_styles_;
                if (base::ascii_equal_ignoring_case(first, "relationship")) ++relationship_styles_;
            }
            return;
        }
        if (keyword == "theme") ++themes_;
        if (keyword == "themes") themes_ += line.size() - 1;
        for (std::size_t k = 0; k < kOtherViewKeywords.size(); ++k) {
            if (keyword != kOtherViewKeywords[k].keyword) continue;
            // A deployment view names its environment before its key; a filtered view gives its
            // key as the fifth word, after the base view, the mode and the tags.
            auto texts = quoted_texts(line, 1);
            std::string_view key;
            std::string described;
            if (keyword == "deployment") {
                // The scope and the environment come first, quoted or as identifiers; a view
                // without a key of its own is named by them.
                if (line.size() > 3) {
                    key = text_of(line[3]);
                } else if (line.size() > 2) {
                    described = fmt::format("{} in {}", text_of(line[1]), text_of(line[2]));
                    key = described;
                }
            } else if (keyword == "filtered") {
                if (line.size() > 4) key = text_of(line[4]);
            } else {
                key = nth_or_empty(texts, 0);
            }
            other_views_[k].emplace_back(key.empty() ? std::string_view("(unnamed)") : key);
        }
    }

    void note_unread(std::string_view keyword) {
        std::string lower = base::to_lower(keyword);
        for (auto& [written, count] : unread_)
            if (base::to_lower(written) == lower) {
                ++count;
                return;
            }
        unread_.emplace_back(std::string(keyword), 1);
    }

    void note_references() {
        if (references_.empty()) return;
        // Whoever holds components is a container; the DSL nests nothing else that deep. The
        // holders are gathered once: looked for among all elements for each reference, a file
        // of many references cost the square of their number.
        base::IdTextSet component_holders;
        for (const auto& other : result_.elements)
            if (other.kind == ElementKind::component && other.parent) component_holders.insert(*other.parent);
        // One warning for them all, naming the first ten, where each reference once had its own.
        std::vector<std::string> named;
        std::string kept_as; // the first element, as "software system Orders"
        for (const auto& reference : references_) {
            ImportedElement& element = result_.elements[reference.element];
            if (element.kind == ElementKind::software_system && component_holders.contains(element.source_id)) {
                element.kind = ElementKind::container;
                element.hint = "container ";
            }
            if (named.size() >= kNamedInAWarning) continue;
            std::string as = fmt::format("{} {}", base::to_lower(vocabulary::element_kind_label(*element.kind)),
                                         element.name);
            if (named.empty()) kept_as = as;
            named.push_back(fmt::format("{} as the {}", reference.statement, as));
        }
        if (references_.size() == 1) {
            const std::string& statement = references_.front().statement;
            if (base_workspace_) {
                result_.warnings.push_back(fmt::format(
                    "{} names an element of the base workspace {}, which was not read: it is kept as the {} with "
                    "what this file declares in it.",
                    statement, *base_workspace_, kept_as));
            } else {
                result_.warnings.push_back(fmt::format(
                    "{} names no element declared before it: it is kept as the {} with what this file declares in "
                    "it.",
                    statement, kept_as));
            }
        } else if (base_workspace_) {
            result_.warnings.push_back(fmt::format(
                "{} references name elements of the base workspace {}, which was not read: each is kept with what "
                "this file declares in it ({}).",
                references_.size(), *base_workspace_, named_few(named, references_.size())));
        } else {
            result_.warnings.push_back(
                fmt::format("{} references name no element declared before them: each is kept with what this file "
                            "declares in it ({}).",
                            references_.size(), named_few(named, references_.size())));
        }
    }

    void note_skipped() {
        note_references();
        for (std::size_t k = 0; k < kOtherViewKeywords.size(); ++k) {
            const auto& names = other_views_[k];
            if (names.empty()) continue;
            result_.skipped.push_back(fmt::format(
                "Skipped {} ({}): only system landscape, system context, container and component views are read.",
                counted(names.size(), kOtherViewKeywords[k].singular, kOtherViewKeywords[k].plural),
                fmt::join(names, ", ")));
        }
        std::vector<std::string> deployment;
        for (std::size_t k = 0; k < kDeploymentKeywords.size(); ++k)
            if (deployment_[k] > 0)
                deployment.push_back(
                    counted(deployment_[k], kDeploymentKeywords[k].singular, kDeploymentKeywords[k].plural));
        if (!deployment.empty())
            result_.skipped.push_back(
                fmt::format("Skipped the deployment model: {}; it is not read.", fmt::join(deployment, ", ")));
        std::vector<std::string> styles;
        if (element_styles_ > 0) styles.push_back(counted(element_styles_, "element style", "element styles"));
        if (relationship_styles_ > 0)
            styles.push_back(counted(relationship_styles_, "relationship style", "relationship styles"));
        if (themes_ > 0) styles.push_back(counted(themes_, "theme", "themes"));
        if (!styles.empty())
            result_.skipped.push_back(fmt::format("Skipped {}: elements and relationships take the app's own look.",
                                                  fmt::join(styles, ", ")));
        if (!unread_.empty()) {
            std::size_t total = 0;
            std::vector<std::string> parts;
            for (const auto& [keyword, count] : unread_) {
                total += count;
                parts.push_back(fmt::format("{} {}", count, keyword));
            }
            result_.skipped.push_back(fmt::format("Skipped {} the import does not read: {}.",
                                                  counted(total, "statement", "statements"), fmt::join(parts, ", ")));
        }
    }

    std::vector<DslLine> lines_;
    std::size_t at_ = 0;
    std::vector<DslBlock> stack_;
    std::uint32_t counter_ = 0;
    bool hierarchical_ = false;
    std::array<std::size_t, kDeploymentKeywords.size()> deployment_{};
    std::array<std::vector<std::string>, kOtherViewKeywords.size()> other_views_;
    std::size_t element_styles_ = 0;
    std::size_t relationship_styles_ = 0;
    std::size_t themes_ = 0;
    // The position of the first element of each id.
    base::OwnedIdTable<std::size_t> first_index_;
    // The position of the last element of each name.
    base::OwnedIdTable<std::size_t> last_named_;
    std::unordered_map<std::string, Archetype> archetypes_;
    std::unordered_map<std::string, Archetype> relationship_archetypes_;
    // Each relationship identifier with the position of its relationship.
    base::OwnedIdTable<std::size_t> relationship_identifiers_;
    std::optional<std::string> base_workspace_;
    struct Reference {
        std::size_t element;
        std::string statement;
    };
    // Elements a !ref names that this file never declares.
    std::vector<Reference> references_;
    // Statements not read, by keyword as first written, in the order first met.
    std::vector<std::pair<std::string, std::size_t>> unread_;
    ParsedWorkspace result_;
    static constexpr std::size_t kNamedInAWarning = 10;
    std::size_t unfollowed_count_ = 0;
    std::vector<std::string> unfollowed_named_;
    std::optional<std::size_t> unfollowed_warning_;
};

} // namespace

ElementKind dsl_refined_kind(ElementKind keyword_kind, std::string_view tags, std::string_view technology) {
    return refined_kind(keyword_kind, tags, technology);
}

std::vector<DslLine> tokenize_dsl(std::string_view text) { return Tokenizer(text).run(); }

ParsedWorkspace read_structurizr(std::string name, std::string_view text) {
    return Reader(std::move(name), tokenize_dsl(text)).run();
}

void append_single_line(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto decoded = base::decode_char(text, at);
        if (decoded.code != base::kInvalidByte && is_line_break(decoded.code)) {
            out += ' ';
        } else {
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
}

std::string dsl_quote(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == kQuote) escaped += '\\';
        escaped += c;
    }
    std::string out(1, kQuote);
    append_single_line(out, escaped);
    out += kQuote;
    return out;
}

} // namespace quav::core::interchange
