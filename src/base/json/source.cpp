/*
 * Builds the wording of read errors and supplies the default behaviour that every Source shares.
 * The defaults are written purely in terms of the virtual calls peek, scalar, next_element and
 * next_key, so a concrete source gets them for free and may override them with something faster.
 * Errors pass through error() or error_at_next(), which lets each source add its own place. When
 * the source is quiet, the found value is named by kind only and a variant's name is left out.
 */
#include "base/json/source.hpp"

#include "base/json/writer.hpp"

#include <fmt/format.h>

namespace quav::base::json {

namespace {

// Texts longer than this are not echoed in errors: connection strings and tokens arrive as
// arguments, and an error text may be shown or copied anywhere.
constexpr std::size_t kEchoLimit = 32;

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
            else out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace

std::string describe(const Scalar& found) {
    switch (found.kind) {
    case Kind::null: return "null";
    case Kind::boolean: return found.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer: return fmt::format("integer `{}`", found.unsigned_integer);
    case Kind::signed_integer: return fmt::format("integer `{}`", found.signed_integer);
    case Kind::floating: {
        std::string text;
        append_float(text, found.floating);
        return fmt::format("floating point `{}`", text);
    }
    case Kind::string:
        // The limit counts bytes and is inclusive: 32 bytes are still echoed, 33 become "a string
        // of 33 bytes".
        if (found.string.size() > kEchoLimit) return fmt::format("a string of {} bytes", found.string.size());
        return "string " + debug_quoted(found.string);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    }
    return "value";
}

std::string describe(Kind container) { return container == Kind::array ? "sequence" : "map"; }

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

namespace {

// `shown` already includes the word "variant", with or without the name, so both public functions
// share the list of alternatives.
std::string unknown_variant_shown(std::string_view shown, std::span<const std::string_view> names) {
    if (names.empty()) return fmt::format("unknown {}, there are no variants", shown);
    if (names.size() == 1) return fmt::format("unknown {}, expected `{}`", shown, names[0]);
    if (names.size() == 2) return fmt::format("unknown {}, expected `{}` or `{}`", shown, names[0], names[1]);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) list += ", ";
        list += fmt::format("`{}`", names[i]);
    }
    return fmt::format("unknown {}, expected one of {}", shown, list);
}

} // namespace

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    return unknown_variant_shown(name.size() > kEchoLimit ? fmt::format("variant of {} bytes", name.size())
                                                          : fmt::format("variant `{}`", name),
                                 names);
}

std::string unknown_variant_unquoted(std::span<const std::string_view> names) {
    return unknown_variant_shown("variant", names);
}

Result<std::optional<std::string_view>> Source::next_key_view() {
    auto key = TRY(next_key());
    if (!key) return std::optional<std::string_view>{};
    // The member keeps the key alive behind the returned view; the next key overwrites it.
    key_ = std::move(*key);
    return std::optional<std::string_view>{key_};
}

Result<void> Source::take_string(std::string& out) {
    Scalar found = TRY(scalar());
    out = std::move(found.string);
    return {};
}

Result<std::string_view> Source::take_string_view() {
    const Kind kind = TRY(peek());
    if (kind != Kind::string) return std::unexpected(wrong_type("a string"));
    // Uses a different buffer from next_key_view, so a key's view survives the reading of its
    // string value.
    TRY(take_string(text_));
    return std::string_view(text_);
}

Result<bool> Source::take_texts_or_nulls(std::vector<std::optional<std::string>>& out) {
    // next_element has already stepped to the element when this returns true, so the caller takes
    // the value directly. For `["a",null,5]` two entries are appended and 5 is left as the next
    // value.
    while (TRY(next_element())) {
        const Kind kind = TRY(peek());
        if (kind == Kind::string) out.emplace_back(std::move(TRY(scalar()).string));
        else if (kind == Kind::null) {
            // The null has to be taken, or the source would not move past it.
            TRY(scalar());
            out.emplace_back();
        } else {
            return true;
        }
    }
    return false;
}

// If peeking or taking the value fails, that error is returned in place of the type error. A
// scalar is taken before the error is made, so on text the place is its end; an array or object is
// described without being entered.
Error Source::wrong_type(std::string_view expected) {
    auto kind = peek();
    if (!kind) return std::move(kind).error();
    if (*kind == Kind::array || *kind == Kind::object) return error(invalid_type(describe(*kind), expected));
    auto found = scalar();
    if (!found) return std::move(found).error();
    return error(invalid_type(describe_found(*found), expected));
}

std::string Source::describe_found(const Scalar& found) const {
    if (!quiet_) return describe(found);
    switch (found.kind) {
    case Kind::null: return "null";
    case Kind::boolean: return "a boolean";
    case Kind::unsigned_integer:
    case Kind::signed_integer: return "an integer";
    case Kind::floating: return "a floating point number";
    case Kind::string: return "a string";
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    }
    return "a value";
}

namespace {

// The comparison is exact, so "Dark" does not match `dark`. The scan is linear and returns the
// position in `names`.
Result<std::size_t> find_name(Source& source, std::string_view name, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return std::unexpected(
        source.error(source.quiet() ? unknown_variant_unquoted(names) : unknown_variant(name, names)));
}

} // namespace

// The text form of a unit variant: the word as a string, or an object whose one key is the
// word and whose value is null. Anything else is "expected value", as the reader has no
// variant to start from.
Result<std::size_t> Source::variant(std::span<const std::string_view> names) {
    const Kind kind = TRY(peek());
    if (kind == Kind::string) {
        const Scalar word = TRY(scalar());
        return find_name(*this, word.string, names);
    }
    if (kind != Kind::object) return std::unexpected(error_at_next("expected value"));
    TRY(enter_object());
    const auto key = TRY(next_key());
    if (!key) return std::unexpected(error("expected value"));
    // The name is checked before its value, so an unknown name is reported even if the value is
    // wrong too.
    const std::size_t index = TRY(find_name(*this, *key, names));
    const Kind value_kind = TRY(peek());
    if (value_kind != Kind::null) return std::unexpected(wrong_type("unit"));
    TRY(scalar());
    // This call also leaves the object: next_key steps past the closing brace when it returns
    // none. Without it the source would still be inside the object when the next field is read.
    const auto second = TRY(next_key());
    if (second) return std::unexpected(error("expected value"));
    return index;
}

} // namespace quav::base::json
