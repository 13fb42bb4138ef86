#include "core/schema/yaml_value.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace quav::core::schema {
namespace {

using base::json::Value;

struct Expansion {
    std::size_t budget = 0;
    std::string fault;
};

bool all_of(std::string_view text, std::size_t from, bool (*test)(char)) {
    if (from >= text.size()) return false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!test(text[i])) return false;
    }
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_octal(char c) {
    return c >= '0' && c <= '7';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<Value> integer_value(std::string_view text, int base, std::size_t from, bool negative) {
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        // Past 64 bits an integer keeps its digits as a float, as JSON readers do.
        double value = 0;
        if (base != 10) return std::nullopt;
        std::from_chars(text.data() + from, text.data() + text.size(), value);
        return Value(negative ? -value : value);
    }
    if (!negative) return Value(magnitude);
    if (magnitude <= std::uint64_t{1} << 63) return Value(static_cast<std::int64_t>(0 - magnitude));
    return Value(-static_cast<double>(magnitude));
}

// The core schema's resolution of a plain scalar.
Value plain_scalar(const std::string& text) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return Value(nullptr);
    if (text == "true" || text == "True" || text == "TRUE") return Value(true);
    if (text == "false" || text == "False" || text == "FALSE") return Value(false);
    const std::string_view view = text;
    const bool signed_text = view[0] == '-' || view[0] == '+';
    const std::size_t digits_from = signed_text ? 1 : 0;
    if (all_of(view, digits_from, is_digit)) {
        if (auto value = integer_value(view, 10, digits_from, view[0] == '-')) return *value;
    }
    if (view.starts_with("0o") && all_of(view, 2, is_octal)) {
        if (auto value = integer_value(view, 8, 2, false)) return *value;
    }
    if (view.starts_with("0x") && all_of(view, 2, is_hex)) {
        if (auto value = integer_value(view, 16, 2, false)) return *value;
    }
    const std::string_view unsigned_part = view.substr(digits_from);
    if (unsigned_part == ".inf" || unsigned_part == ".Inf" || unsigned_part == ".INF") {
        return Value(view[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    if (view == ".nan" || view == ".NaN" || view == ".NAN") return Value(std::numeric_limits<double>::quiet_NaN());
    // [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
    std::size_t i = digits_from;
    std::size_t mantissa_digits = 0;
    while (i < view.size() && is_digit(view[i])) ++i, ++mantissa_digits;
    if (i < view.size() && view[i] == '.') {
        ++i;
        while (i < view.size() && is_digit(view[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits > 0 && i < view.size() && (view[i] == 'e' || view[i] == 'E')) {
        ++i;
        if (i < view.size() && (view[i] == '-' || view[i] == '+')) ++i;
        const std::size_t exponent_from = i;
        while (i < view.size() && is_digit(view[i])) ++i;
        if (i == exponent_from) return Value(text);
    }
    if (mantissa_digits > 0 && i == view.size()) {
        double value = 0;
        const char* from = view.data() + (view[0] == '+' ? 1 : 0);
        std::from_chars(from, view.data() + view.size(), value);
        return Value(value);
    }
    return Value(text);
}

bool convert(const YAML::Node& node, Value& out, std::size_t depth, Expansion& expansion) {
    if (expansion.budget == 0) {
        expansion.fault = "the document expands past its node budget (aliases repeat too much)";
        return false;
    }
    --expansion.budget;
    if (depth >= base::json::kMaxDepth) {
        expansion.fault = "recursion limit exceeded";
        return false;
    }
    switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
        out = nullptr;
        return true;
    case YAML::NodeType::Scalar:
        // A quoted or explicitly tagged scalar is a text; only plain ones ("?") resolve.
        out = node.Tag() == "?" ? plain_scalar(node.Scalar()) : Value(node.Scalar());
        return true;
    case YAML::NodeType::Sequence: {
        out = Value::array();
        for (const auto& item : node) {
            Value converted;
            if (!convert(item, converted, depth + 1, expansion)) return false;
            out.push_back(std::move(converted));
        }
        return true;
    }
    case YAML::NodeType::Map: {
        out = Value::object();
        for (const auto& entry : node) {
            if (!entry.first.IsScalar()) {
                expansion.fault = "a mapping key that is not a scalar";
                return false;
            }
            Value converted;
            if (!convert(entry.second, converted, depth + 1, expansion)) return false;
            out[entry.first.Scalar()] = std::move(converted);
        }
        return true;
    }
    }
    out = nullptr;
    return true;
}

bool marker_line(std::string_view line, std::string_view marker) {
    return line.starts_with(marker) && (line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '\r');
}

// Content after a "---" that follows content, or after a "..." end marker.
bool has_second_document(std::string_view text) {
    bool started = false;
    bool ended = false;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (marker_line(line, "---")) {
            if (started) return true;
            started = true;
            ended = false;
            continue;
        }
        if (marker_line(line, "...")) {
            ended = true;
            continue;
        }
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (line[first] == '%' && !started) continue;
        if (ended) return true;
        started = true;
    }
    return false;
}

std::string yaml_fault(const YAML::Exception& fault) {
    std::string text = fault.what();
    if (text.starts_with("yaml-cpp: ")) text.erase(0, 10);
    return text;
}

} // namespace

model::CoreResult<Value> parse_yaml_value(std::string_view text) {
    // yaml-cpp's LoadAll never returns on some texts (a lone ","): its parser hands out empty
    // documents without moving on. So a second document is found by its markers here, and
    // yaml-cpp reads the one document.
    if (has_second_document(text)) return std::unexpected(model::CoreError::invalid("more than one document"));
    YAML::Node document;
    try {
        document = YAML::Load(std::string(text));
    } catch (const YAML::DeepRecursion&) {
        // yaml-cpp words its parser's depth guard "bad file", which sent the user looking for a
        // damaged file where the text only nests too deep: said as a document nested past what
        // is converted is, without yaml-cpp's place, which in a flow collection is where its
        // scanner had read to (the end of the text) rather than where the nesting passed the guard.
        return std::unexpected(model::CoreError::invalid("recursion limit exceeded"));
    } catch (const YAML::Exception& fault) {
        return std::unexpected(model::CoreError::invalid(yaml_fault(fault)));
    } catch (const std::exception& fault) {
        return std::unexpected(model::CoreError::invalid(fault.what()));
    }
    // Every byte of text can make about one node; what aliases add beyond that is held small.
    Expansion expansion{.budget = std::min<std::size_t>(text.size() + 100'000, 20'000'000), .fault = {}};
    Value value;
    try {
        if (!convert(document, value, 0, expansion)) return std::unexpected(model::CoreError::invalid(expansion.fault));
    } catch (const YAML::Exception& fault) {
        return std::unexpected(model::CoreError::invalid(yaml_fault(fault)));
    }
    return value;
}

} // namespace quav::core::schema
