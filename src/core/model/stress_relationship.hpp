// How the generated performance-test models make their relationships: numbered "st-r{n}" from a
// counter the model builder keeps for the whole build, appended without any check (the builder
// knows its ids are fresh and its ends exist).
#pragma once

#include "core/model/model.hpp"

#include <cstdint>
#include <string_view>

namespace quav::core::model {

// Raises `counter` by one and appends the relationship "st-r{counter}" of `kind` from `source`
// to `target`, with no label, technology or properties.
void add_stress_relationship(std::int32_t& counter, Model& model, RelKind kind, std::string_view source,
                             std::string_view target);

} // namespace quav::core::model
