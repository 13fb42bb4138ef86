#include "core/snowflake/snowflake_sql_tokens.hpp"

namespace quav::core::snowflake {

namespace {

bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<std::vector<SqlToken>> run() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (starts("--") || starts("//")) {
                if (!skip_line_comment()) return std::nullopt;
            } else if (starts("/*")) {
                if (!skip_block_comment()) return std::nullopt;
            } else if (c == '\'') {
                if (!read_quoted_string()) return std::nullopt;
            } else if (starts("$$")) {
                if (!read_dollar_string()) return std::nullopt;
            } else if (c == '"') {
                if (!read_quoted_name()) return std::nullopt;
            } else if (is_word_byte(c)) {
                if (!read_word()) return std::nullopt;
            } else {
                tokens_.push_back({SqlTokenKind::symbol, std::string(1, c)});
                ++at_;
            }
        }
        return std::move(tokens_);
    }

private:
    bool starts(std::string_view what) const { return text_.substr(at_).starts_with(what); }

    // Up to the line feed. Anything else that some reader might take for the end of a line
    // would leave the rest of the line in doubt.
    bool skip_line_comment() {
        for (at_ += 2; at_ < text_.size() && text_[at_] != '\n'; ++at_) {
            const char c = text_[at_];
            if (c == '\v' || c == '\f') return false;
            if (c == '\r' && !starts("\r\n")) return false;
            // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR in UTF-8.
            if (starts("\xC2\x85") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9")) return false;
        }
        return true;
    }

    // Block comments do not nest here; one that opens another inside it might nest elsewhere.
    bool skip_block_comment() {
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) return false;
        if (text_.substr(at_ + 2, end - at_ - 2).find("/*") != std::string_view::npos) return false;
        at_ = end + 2;
        return true;
    }

    // A backslash escapes the byte after it, whatever it is; two quotes stand for one.
    bool read_quoted_string() {
        const std::size_t start = ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\\') {
                at_ += 2;
                continue;
            }
            if (c == '\'') {
                if (starts("''")) {
                    at_ += 2;
                    continue;
                }
                tokens_.push_back({SqlTokenKind::literal, std::string(text_.substr(start, at_ - start))});
                ++at_;
                return true;
            }
            ++at_;
        }
        return false;
    }

    // Nothing is escaped: the string ends at the next "$$".
    bool read_dollar_string() {
        const std::size_t start = at_ + 2;
        const std::size_t end = text_.find("$$", start);
        if (end == std::string_view::npos) return false;
        tokens_.push_back({SqlTokenKind::literal, std::string(text_.substr(start, end - start))});
        at_ = end + 2;
        return true;
    }

    // Two double quotes stand for one. A backslash is an ordinary character in a quoted name, but
    // a name that holds one is refused rather than trusted to that.
    bool read_quoted_name() {
        std::string name;
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\\') return false;
            if (c != '"') {
                name += c;
                continue;
            }
            if (!starts("\"\"")) {
                ++at_;
                tokens_.push_back({SqlTokenKind::quoted_name, std::move(name)});
                return true;
            }
            name += '"';
            ++at_;
        }
        return false;
    }

    // A "$$" inside a name might instead open a string.
    bool read_word() {
        std::string word;
        while (at_ < text_.size() && is_word_byte(text_[at_])) word += lower(text_[at_++]);
        if (word.find("$$") != std::string::npos) return false;
        tokens_.push_back({SqlTokenKind::word, std::move(word)});
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<SqlToken> tokens_;
};

} // namespace

std::optional<std::vector<SqlToken>> tokenize_snowflake_sql(std::string_view text) { return Reader(text).run(); }

} // namespace quav::core::snowflake
