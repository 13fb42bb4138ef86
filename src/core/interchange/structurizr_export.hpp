// Structurizr DSL export: the elements the chosen views show, with all their ancestors, nested
// by parent in one model block, the relationships among them, one view per chosen view and a
// fixed block of element styles. Each view is written as the kind of view that holds what it
// shows (landscape, container view of one system, component view of one container), leaving
// out the elements Structurizr refuses on that kind of view.
#pragma once

#include "base/id_table.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::interchange {

enum class StatementKind : std::uint8_t { person, software_system, container, component, group };

// Element id to the statement it was written as.
using StatementMap = std::unordered_map<std::string, StatementKind>;

[[nodiscard]] std::string export_structurizr_dsl(const model::Model& model, std::span<const model::View* const> views);

// The name mapped by `sanitize_identifier_chars`, "_" cut from both ends, at most `max_length`
// characters, "e_" in front when empty or starting with a digit, then "_2", "_3" ... until it is
// not among `given`; the identifier is added to `given`.
[[nodiscard]] std::string dsl_identifier(std::string_view name, std::size_t max_length, base::OwnedIdTextSet& given);

// A relationship's own tags (its property "tags") joined with `separator`, leaving out a tag that
// holds the separator; empty when it has none.
[[nodiscard]] std::string relationship_tags(const model::Relationship& relationship, char separator);

// Whether the view plays messages in an order (its "flow.steps"), which neither the DSL's static
// views nor C4-PlantUML's diagrams hold.
[[nodiscard]] bool has_flow_steps(const model::View& view);

// One character per character: A-Z lowered, a-z and 0-9 kept, everything else "_".
void sanitize_identifier_chars(std::string_view input, std::string& output);
[[nodiscard]] std::string identifier_chars(std::string_view text);

// Every character that is not an ASCII letter or digit as "-", letters keeping their case.
void slug_into(std::string_view input, std::string& output);

// The parents of the listed elements that were written as containers.
void container_view_systems(std::span<const std::string> ids, const StatementMap& statements, const model::Model& model,
                            std::unordered_set<std::string>& out);

} // namespace quav::core::interchange
