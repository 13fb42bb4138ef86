#include "base/json/writer.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quav::base::json {

namespace {

// Length of the valid UTF-8 sequence starting at `p`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    const auto left = static_cast<std::size_t>(end - p);
    auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

constexpr char kHex[] = "0123456789abcdef";

} // namespace

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p; // start of bytes that need no change
    auto flush = [&](const unsigned char* upto) { out.append(reinterpret_cast<const char*>(run), upto - run); };
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(p, end);
            if (n != 0) {
                p += n;
                continue;
            }
            flush(p);
            out.append("\xEF\xBF\xBD"); // U+FFFD for a byte that starts no valid sequence
            run = ++p;
            continue;
        }
        flush(p);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
        run = ++p;
    }
    flush(p);
    out.push_back('"');
}

void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        std::string_view digits(buffer.data(), end - buffer.data());
        out.append(digits);
        if (digits.find('.') == std::string_view::npos) out.append(".0");
        return;
    }
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view digits(buffer.data(), end - buffer.data());
    // to_chars pads the exponent to two digits (2.5e-06); the document form has none (2.5e-6).
    const auto e = digits.find('e');
    out.append(digits.substr(0, e + 2)); // mantissa, 'e' and the sign
    std::string_view exponent = digits.substr(e + 2);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    out.append(exponent);
}

Writer::Writer(Layout layout, std::size_t reserve) : layout_(layout) {
    out_.reserve(reserve);
    levels_.reserve(16);
}

void Writer::newline_indent() {
    out_.push_back('\n');
    out_.append(levels_.size() * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.first) out_.push_back(',');
    level.first = false;
    if (layout_ == Layout::pretty) newline_indent();
}

void Writer::key(std::string_view name) {
    Level& level = levels_.back();
    if (!level.first) out_.push_back(',');
    level.first = false;
    if (layout_ == Layout::pretty) newline_indent();
    append_string(out_, name);
    out_.append(layout_ == Layout::pretty ? ": " : ":");
    after_key_ = true;
}

void Writer::begin_object() {
    before_value();
    out_.push_back('{');
    levels_.push_back(Level{});
}

void Writer::end_object() {
    const bool empty = levels_.back().first;
    levels_.pop_back();
    if (!empty && layout_ == Layout::pretty) newline_indent();
    out_.push_back('}');
}

void Writer::begin_array() {
    before_value();
    out_.push_back('[');
    levels_.push_back(Level{});
}

void Writer::end_array() {
    const bool empty = levels_.back().first;
    levels_.pop_back();
    if (!empty && layout_ == Layout::pretty) newline_indent();
    out_.push_back(']');
}

void Writer::null() {
    before_value();
    out_.append("null");
}

void Writer::boolean(bool value) {
    before_value();
    out_.append(value ? "true" : "false");
}

void Writer::number(std::uint64_t value) {
    before_value();
    std::array<char, 24> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), end);
}

void Writer::number(std::int64_t value) {
    before_value();
    std::array<char, 24> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), end);
}

void Writer::number(double value) {
    before_value();
    append_float(out_, value);
}

void Writer::string(std::string_view text) {
    before_value();
    append_string(out_, text);
}

void Writer::value(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: null(); return;
    case Value::value_t::boolean: boolean(v.get<bool>()); return;
    case Value::value_t::number_unsigned: number(v.get<std::uint64_t>()); return;
    case Value::value_t::number_integer: number(v.get<std::int64_t>()); return;
    case Value::value_t::number_float: number(v.get<double>()); return;
    case Value::value_t::string: string(v.get_ref<const std::string&>()); return;
    case Value::value_t::binary: null(); return; // never produced by our readers
    case Value::value_t::array:
        begin_array();
        for (const auto& item : v) value(item);
        end_array();
        return;
    case Value::value_t::object:
        begin_object();
        for (const auto& [k, item] : v.items()) {
            key(k);
            value(item);
        }
        end_object();
        return;
    }
}

std::string to_text(const Value& value, Layout layout) {
    Writer writer(layout);
    writer.value(value);
    return writer.take();
}

} // namespace quav::base::json
