// The numbers of an SVG picture's attributes as the SVG reader takes them: plain numbers,
// lengths in user units, and the lists of numbers that paths and view boxes are written in.
#pragma once

#include "base/unicode_text.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace quav::platform::svg_numbers {

inline constexpr std::string_view kBlank = " \t\r\n\f";

inline std::optional<double> number(std::string_view text) {
    text = base::trim_white_space(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A length in user units: a bare number or pixels; other units and percentages are not read.
inline std::optional<double> pixels(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.ends_with("px")) text.remove_suffix(2);
    return number(text);
}

// The numbers of a list ("10,20 30 40", "M10-5.5e2"), each as written.
class Numbers {
public:
    explicit Numbers(std::string_view text) : text_(text) {}

    std::optional<double> next() {
        skip_separators();
        if (at_ >= text_.size()) return std::nullopt;
        std::size_t end = at_;
        if (text_[end] == '+' || text_[end] == '-') ++end;
        bool digits = false;
        bool point = false;
        while (end < text_.size()) {
            const char c = text_[end];
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++end;
        }
        if (!digits) return std::nullopt;
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
            std::size_t exponent = end + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
            if (exponent < text_.size() && text_[exponent] >= '0' && text_[exponent] <= '9') {
                end = exponent;
                while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
            }
        }
        auto value = number(text_.substr(at_, end - at_));
        at_ = end;
        return value;
    }

    // An arc's flag: one digit, 0 or 1, which may stand without a separator before the next.
    std::optional<double> flag() {
        skip_separators();
        if (at_ >= text_.size() || (text_[at_] != '0' && text_[at_] != '1')) return std::nullopt;
        return text_[at_++] - '0';
    }

    // The next command letter, when one stands next.
    std::optional<char> command() {
        skip_separators();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ++at_;
            return c;
        }
        return std::nullopt;
    }

    // Whether a command letter stands next, leaving it to be read.
    [[nodiscard]] bool command_next() {
        skip_separators();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    [[nodiscard]] bool done() {
        skip_separators();
        return at_ >= text_.size();
    }

private:
    void skip_separators() {
        while (at_ < text_.size() && (kBlank.contains(text_[at_]) || text_[at_] == ',')) ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace quav::platform::svg_numbers
