// Which tables an assessment run covers: the whole model, the tables on one view, or the tables
// inside chosen elements. In JSON a tagged object whose `kind` names the variant, with the
// variant's own key beside it: {"kind":"view","view":"view-3"}.
#pragma once

#include "base/json/record.hpp"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quav::core::model {

enum class ScopeKind : std::uint8_t { model, view, within };

std::span<const std::string_view> json_variant_names(const ScopeKind*);

struct Scope {
    // Every table of the model.
    struct Model {
        friend bool operator==(const Model&, const Model&) = default;
    };
    // The tables placed on one view.
    struct View {
        std::string view;
        friend bool operator==(const View&, const View&) = default;
    };
    // The tables among, or at any depth inside, the given elements.
    struct Within {
        std::vector<std::string> elements;
        friend bool operator==(const Within&, const Within&) = default;
    };

    std::variant<Model, View, Within> variant;

    [[nodiscard]] ScopeKind kind() const { return static_cast<ScopeKind>(variant.index()); }

    // Two runs cover the same scope when kind and view id, or the element ids in their order, match.
    friend bool operator==(const Scope&, const Scope&) = default;
};

// Reads a scope in its map form (the tag anywhere among the keys) or its array form (the tag
// first, then the variant's key by position). Numeric tags are taken only from buffered content.
[[nodiscard]] base::json::Result<Scope> read_scope(base::json::Source& source);
void write_scope(base::json::Writer& writer, const Scope& scope);

} // namespace quav::core::model

namespace quav::base::json {

// A tagged union is no field table, so it brings its own codec; records holding a scope then
// read and write it like any other field.
template <>
struct Codec<core::model::Scope> {
    static Result<core::model::Scope> read(Source& source) { return core::model::read_scope(source); }
    static void write(Writer& writer, const core::model::Scope& scope) { core::model::write_scope(writer, scope); }
};

} // namespace quav::base::json
