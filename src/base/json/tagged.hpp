// Internally tagged unions read from a parsed value: one object naming its alternative under a
// tag key ("tool", "method") with that alternative's fields beside it, or an array whose first
// element is the tag and whose further elements are the fields by position.
//
// A union is a struct holding one `std::variant` of its alternatives, and declares next to
// itself, found by argument-dependent lookup:
//
//     const json::UnionDesc& json_union(const Source*);
//
// Each alternative is either a Record (its field table names its keys) or an empty struct (an
// alternative without fields, which ignores every other key). Fields a record may leave out
// are `std::optional` members marked Need::defaulted; Need::optional is for an optional that
// must still stand in the array form.
//
// Unions that carry secrets are `quiet`: a wrong value is described by its kind alone and an
// unknown tag is not quoted back, since a token pasted in the wrong place is exactly what
// would be echoed.
#pragma once

#include "base/json/record.hpp"
#include "base/json/secret_field.hpp"

#include <fmt/format.h>

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quav::base::json {

struct Alternative {
    std::string_view wire;    // "service_principal_secret"
    std::string_view name;    // "ServicePrincipalSecret"
    const RecordDesc* record; // null for an alternative without fields
    // Its fields stand beside the tag as another record's keys: it has no array form.
    bool flattened = false;
};

struct UnionDesc {
    std::string_view name; // "Source"
    std::string_view tag;  // "tool"
    std::vector<Alternative> alternatives;
    bool quiet = false;
    std::vector<std::string_view> wires; // filled by make_union
    std::string expecting;               // "internally tagged enum Source"
};

UnionDesc make_union(std::string_view name, std::string_view tag, std::vector<Alternative> alternatives,
                     bool quiet = false);

// Where the tag may be the alternative's number: a union read from fields an outer record set
// aside. A union read directly from the request needs the wire name.
enum class TagForm : std::uint8_t { name_only, name_or_index };

// Finds the alternative (the kind of the whole value, then the tag) and reads its fields into
// `record` (null for an alternative without fields).
// `quiet` adds to the union's own: inside a record that carries secrets nothing is echoed.
[[nodiscard]] Result<std::size_t> read_union_tag(const Value& value, const UnionDesc& desc, TagForm form, bool quiet);
[[nodiscard]] Result<void> read_union_fields(const Value& value, const UnionDesc& desc, std::size_t index, void* record,
                                             bool quiet);

template <class U>
concept TaggedUnion = requires(const U* p) {
    { json_union(p) } -> std::same_as<const UnionDesc&>;
};

namespace detail {
template <class V, std::size_t... I>
Result<V> read_alternative(const Value& value, const UnionDesc& desc, std::size_t index, bool quiet,
                           std::index_sequence<I...>) {
    Result<V> out = std::unexpected(Error{"no alternative"});
    (void)((index == I ? (
                             out = [&]() -> Result<V> {
                                 std::variant_alternative_t<I, V> alt{};
                                 if constexpr (Record<std::variant_alternative_t<I, V>>) {
                                     TRY(read_union_fields(value, desc, index, &alt, quiet));
                                 } else {
                                     TRY(read_union_fields(value, desc, index, nullptr, quiet));
                                 }
                                 return V{std::in_place_index<I>, std::move(alt)};
                             }(),
                             true)
                       : false) ||
           ...);
    return out;
}
} // namespace detail

template <TaggedUnion U>
Result<U> read_union(const Value& value, TagForm form, bool quiet = false) {
    const UnionDesc& desc = json_union(static_cast<const U*>(nullptr));
    using V = decltype(U::variant);
    const std::size_t index = TRY(read_union_tag(value, desc, form, quiet));
    U out{};
    out.variant =
        TRY(detail::read_alternative<V>(value, desc, index, quiet, std::make_index_sequence<std::variant_size_v<V>>{}));
    return out;
}

// A union nested in a record reached from a parsed value: the value under its key is read
// whole, then stepped over. Nested in buffered content its tag may be a number.
[[nodiscard]] const Value* union_value(Source& source);
[[nodiscard]] Error union_needs_value(Source& source);

template <TaggedUnion U>
struct Codec<U> {
    static Result<U> read(Source& s) {
        const Value* value = union_value(s);
        if (value == nullptr) return std::unexpected(union_needs_value(s));
        U out = TRY(
            read_union<U>(*value, s.path() == Path::content ? TagForm::name_or_index : TagForm::name_only, s.quiet()));
        TRY(s.skip());
        return out;
    }
    static void write(Writer& w, const U&) { w.null(); } // input only: never written back
};

// A command's named argument: "command {} missing required key {}" when absent, and every
// refusal worded "invalid args `{key}` for command `{command}`: {message}".
[[nodiscard]] std::string invalid_args(std::string_view key, std::string_view command, std::string_view message);
[[nodiscard]] const Value* argument(const Value& request, std::string_view key);

template <TaggedUnion U>
Result<U> read_union_arg(const Value& request, std::string_view key, std::string_view command) {
    const Value* value = argument(request, key);
    if (value == nullptr)
        return std::unexpected(
            Error{invalid_args(key, command, fmt::format("command {} missing required key {}", command, key))});
    auto read = read_union<U>(*value, TagForm::name_only);
    if (!read) return std::unexpected(Error{invalid_args(key, command, read.error().message)});
    return std::move(*read);
}

} // namespace quav::base::json
