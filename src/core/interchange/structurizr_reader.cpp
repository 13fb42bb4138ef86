#include "core/interchange/structurizr_reader.hpp"

#include "base/unicode_text.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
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
    std::string text = base::to_lower(fmt::format("{} {}", tags, technology));
    if (contains(text, "database")) return ElementKind::database;
    if (contains(text, "db") && has_db_word(text)) return ElementKind::database;
    if (contains(text, "queue") || contains(text, "topic") || contains(text, "kafka")) return ElementKind::queue;
    if (contains(text, "browser") || contains(text, "mobile") || contains(text, "single-page") || contains(text, "spa"))
        return ElementKind::user_interface;
    return kind;
}

bool tags_external(std::string_view tags) { return contains(base::to_lower(tags), "external"); }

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
            if (opens_block(at_)) return enter({"workspace", std::nullopt, std::nullopt});
            ++at_;
            return;
        }
        if (first.starts_with('!')) return read_directive(line);
        std::string keyword = base::to_lower(first);
        if ((keyword == "model" || keyword == "views") && opens_block(at_))
            return enter({keyword, std::nullopt, std::nullopt});
        if (reading_views()) return read_view(line, keyword);
        if (one_of(keyword, kSkippedKeywords)) return skip_statement();
        auto context = context_element();
        if ((keyword == "tag" || keyword == "tags" || keyword == "description" || keyword == "technology") && context) {
            read_property(line, keyword, *context);
            ++at_;
            return;
        }
        // Older workspaces wrap their people and systems in an enterprise block: its members are
        // read as members of a group named after it.
        if (keyword == "group" || keyword == "enterprise") return read_group(line, context);
        for (std::size_t k = 0; k < line.size(); ++k)
            if (is_arrow(line[k])) return read_relationship(line, k, context);
        read_element(line, context);
    }

    void read_directive(const DslLine& line) {
        const std::string& first = line.front();
        if (one_of(first, kWarnedDirectives))
            result_.warnings.push_back(fmt::format("Skipped {}: only the DSL in this file is read.", first));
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

    void read_property(const DslLine& line, std::string_view keyword, const std::string& context) {
        if (line.size() < 2 || !is_quoted(line[1]) || result_.elements.empty()) return;
        auto found = first_index_.find(context);
        if (found == first_index_.end()) return;
        ImportedElement& element = result_.elements[found->second];
        std::string_view text = text_of(line[1]);
        if (keyword == "technology") {
            element.technology = text;
        } else if (keyword == "description") {
            element.description = text;
        } else {
            element.hint += ' ';
            element.hint += text;
            if (tags_external(text)) element.external = true;
        }
    }

    void append_element(ImportedElement element) {
        first_index_.try_emplace(element.source_id, result_.elements.size());
        result_.elements.push_back(std::move(element));
    }

    void read_group(const DslLine& line, const std::optional<std::string>& context) {
        ++counter_;
        ImportedElement group;
        group.source_id = fmt::format("group-{}", counter_);
        group.name = line.size() > 1 && is_quoted(line[1]) ? std::string(text_of(line[1])) : std::string("Group");
        group.parent = context;
        group.container = true;
        group.kind = ElementKind::group;
        std::string id = group.source_id;
        append_element(std::move(group));
        if (opens_block(at_)) return enter({"group", std::move(id), std::nullopt});
        ++at_;
    }

    void read_relationship(const DslLine& line, std::size_t k, const std::optional<std::string>& context) {
        if (k + 1 >= line.size()) return skip_block();
        DslRelationship relationship;
        if (k == 0 || line[k - 1] == "this") {
            relationship.source = context.value_or(std::string());
        } else {
            relationship.source = line[k - 1];
        }
        relationship.destination = line[k + 1];
        auto texts = quoted_texts(line, k + 2);
        relationship.description = nth_or_empty(texts, 0);
        relationship.technology = nth_or_empty(texts, 1);
        relationship.scope = identifier_scope();
        result_.relationships.push_back(std::move(relationship));
        skip_block();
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
        const ElementKeyword* entry = nullptr;
        for (const auto& candidate : kElementKeywords)
            if (candidate.keyword == keyword) entry = &candidate;
        if (!entry) return skip_statement();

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

        ++counter_;
        std::string id = identifier ? *identifier : fmt::format("el-{}", counter_);
        if (first_index_.contains(id)) id = fmt::format("{}-{}", id, counter_);
        element.source_id = id;
        element.kind = entry->refined ? refined_kind(entry->kind, tags, element.technology) : entry->kind;
        element.hint = fmt::format("{} {}", keyword, tags);
        element.parent = context;
        element.external = tags_external(tags);
        append_element(std::move(element));

        if (identifier) {
            result_.identifiers.insert_or_assign(*identifier, id);
            if (hierarchical_) {
                std::string dotted;
                for (const auto& part : identifier_scope()) {
                    dotted += part;
                    dotted += '.';
                }
                dotted += *identifier;
                result_.identifiers.insert_or_assign(std::move(dotted), id);
            }
        }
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
        if (opens_block(at_)) {
            std::size_t end = after_block(at_);
            for (std::size_t j = at_ + 2; j < end; ++j) {
                const DslLine& inner = lines_[j];
                if (inner.front() == "include") {
                    view.includes.insert(view.includes.end(), inner.begin() + 1, inner.end());
                } else if (inner.front() == "title") {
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
            if (keyword == "deployment") {
                key = nth_or_empty(texts, 1);
            } else if (keyword == "filtered") {
                if (line.size() > 4) key = text_of(line[4]);
            } else {
                key = nth_or_empty(texts, 0);
            }
            other_views_[k].emplace_back(key.empty() ? std::string_view("(unnamed)") : key);
        }
    }

    void note_skipped() {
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
            result_.skipped.push_back(
                fmt::format("Skipped {}: elements and relationships take the app's own look.", fmt::join(styles, ", ")));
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
    std::unordered_map<std::string, std::size_t> first_index_;
    ParsedWorkspace result_;
};

} // namespace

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
