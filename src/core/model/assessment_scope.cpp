#include "core/model/assessment_scope.hpp"

#include "base/json/full_value.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

namespace quav::core::model {
namespace {

using base::json::Kind;
using base::json::Result;
using base::json::Source;
using base::json::Value;

constexpr std::array<std::string_view, 3> kScopeKindNames{"model", "view", "within"};
constexpr std::string_view kExpecting = "internally tagged enum Scope";
constexpr std::string_view kTag = "kind";

// One whole value of any kind, buffered: the variant's keys may come before the tag that says
// how to read them. Entering counts nesting like any other read, so a buffered key cannot nest
// deeper than a field the record knows.
Result<Value> read_value(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::array) {
        TRY(source.enter_array());
        Value array = Value::array();
        while (TRY(source.next_element())) array.push_back(TRY(read_value(source)));
        return array;
    }
    if (kind == Kind::object) {
        TRY(source.enter_object());
        Value object = Value::object();
        for (;;) {
            std::optional<std::string> key = TRY(source.next_key());
            if (!key) return object;
            object[*key] = TRY(read_value(source));
        }
    }
    base::json::Scalar scalar = TRY(source.scalar());
    switch (scalar.kind) {
    case Kind::boolean: return Value(scalar.boolean);
    case Kind::unsigned_integer: return Value(scalar.unsigned_integer);
    case Kind::signed_integer: return Value(scalar.signed_integer);
    case Kind::floating: return Value(scalar.floating);
    case Kind::string: return Value(std::move(scalar.string));
    default: return Value(nullptr);
    }
}

// The tag is an identifier: a string on every path, and on buffered content also the
// variant's number, as edit operations send it.
Result<ScopeKind> read_tag(Source& source) {
    const Kind kind = TRY(source.peek());
    const bool by_index = kind == Kind::unsigned_integer && source.path() == base::json::Path::content;
    if (kind != Kind::string && !by_index) return std::unexpected(source.wrong_type("variant identifier"));
    const base::json::Scalar tag = TRY(source.scalar());
    if (by_index) {
        if (tag.unsigned_integer < kScopeKindNames.size()) return static_cast<ScopeKind>(tag.unsigned_integer);
        return std::unexpected(source.error(base::json::invalid_value(
            base::json::describe(tag), fmt::format("variant index 0 <= i < {}", kScopeKindNames.size()))));
    }
    for (std::size_t i = 0; i < kScopeKindNames.size(); ++i) {
        if (kScopeKindNames[i] == tag.string) return static_cast<ScopeKind>(i);
    }
    return std::unexpected(source.error(base::json::unknown_variant(tag.string, kScopeKindNames)));
}

// Reads one buffered value as T. Buffered values have no place of their own, so an error is
// placed where the outer reading stopped: after the scope.
template <class T>
Result<T> read_kept(Source& source, const Value& value) {
    const base::json::Path path =
        source.path() == base::json::Path::content ? base::json::Path::content : base::json::Path::value;
    base::json::TreeSource kept(value, path);
    auto placed_after_scope = [&](base::Error error) { return source.error(std::move(error.message)); };
    return TRY_MAP(base::json::Codec<T>::read(kept), placed_after_scope);
}

// The single key of a View or Within variant, from the members kept beside the tag. Other
// members are ignored; the key must stand once.
template <class T>
Result<T> read_variant_key(Source& source, const std::vector<std::pair<std::string, Value>>& kept,
                           std::string_view key) {
    std::optional<T> found;
    for (const auto& [name, value] : kept) {
        if (name != key) continue;
        if (found) return std::unexpected(source.error(fmt::format("duplicate field `{}`", key)));
        found = TRY(read_kept<T>(source, value));
    }
    if (!found) return std::unexpected(source.error(fmt::format("missing field `{}`", key)));
    return std::move(*found);
}

Result<Scope> read_map_form(Source& source) {
    TRY(source.enter_object());
    std::optional<ScopeKind> tag;
    std::vector<std::pair<std::string, Value>> kept;
    for (;;) {
        std::optional<std::string> key = TRY(source.next_key());
        if (!key) break;
        if (*key != kTag) {
            Value value = TRY(read_value(source));
            kept.emplace_back(std::move(*key), std::move(value));
            continue;
        }
        if (tag) return std::unexpected(source.error(fmt::format("duplicate field `{}`", kTag)));
        tag = TRY(read_tag(source));
    }
    if (!tag) return std::unexpected(source.error(fmt::format("missing field `{}`", kTag)));
    switch (*tag) {
    case ScopeKind::model: return Scope{Scope::Model{}};
    case ScopeKind::view: return Scope{Scope::View{TRY(read_variant_key<std::string>(source, kept, "view"))}};
    case ScopeKind::within:
        return Scope{Scope::Within{TRY(read_variant_key<std::vector<std::string>>(source, kept, "elements"))}};
    }
    std::unreachable();
}

// The variant's one key by position after the tag: missing, it is refused with the variant's
// array-form text; followed by more values, with the count of what was there.
template <class T>
Result<T> read_variant_position(Source& source, const std::vector<Value>& rest, std::string_view array_form) {
    if (rest.empty()) return std::unexpected(source.error(fmt::format("invalid length 0, expected {}", array_form)));
    T value = TRY(read_kept<T>(source, rest.front()));
    if (rest.size() > 1) {
        return std::unexpected(
            source.error(fmt::format("invalid length {}, expected 1 element in sequence", rest.size())));
    }
    return value;
}

Result<Scope> read_array_form(Source& source) {
    TRY(source.enter_array());
    if (!TRY(source.next_element())) {
        return std::unexpected(source.error(fmt::format("missing field `{}`", kTag)));
    }
    const ScopeKind tag = TRY(read_tag(source));
    std::vector<Value> rest;
    while (TRY(source.next_element())) rest.push_back(TRY(read_value(source)));
    switch (tag) {
    case ScopeKind::model: return Scope{Scope::Model{}};
    case ScopeKind::view:
        return Scope{Scope::View{
            TRY(read_variant_position<std::string>(source, rest, "struct variant Scope::View with 1 element"))}};
    case ScopeKind::within:
        return Scope{Scope::Within{TRY(read_variant_position<std::vector<std::string>>(
            source, rest, "struct variant Scope::Within with 1 element"))}};
    }
    std::unreachable();
}

} // namespace

std::span<const std::string_view> json_variant_names(const ScopeKind*) { return kScopeKindNames; }

Result<Scope> read_scope(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::object) return read_map_form(source);
    if (kind == Kind::array) return read_array_form(source);
    return std::unexpected(source.wrong_type(kExpecting));
}

void write_scope(base::json::Writer& writer, const Scope& scope) {
    writer.begin_object();
    writer.key(kTag);
    writer.string(kScopeKindNames[scope.variant.index()]);
    if (const auto* view = std::get_if<Scope::View>(&scope.variant)) {
        writer.key("view");
        writer.string(view->view);
    } else if (const auto* within = std::get_if<Scope::Within>(&scope.variant)) {
        writer.key("elements");
        base::json::write(writer, within->elements);
    }
    writer.end_object();
}

} // namespace quav::core::model
