// Code linked to the machine-learning models it works on: each scanned function that names
// models (its "ml.models", with its "ml.role") gets a relationship to each `ml_model` element the
// name picks out without doubt, and Databricks training code gets a "source code" link to the one
// scanned module its workspace path ends with. Run at the end of every import merge; a re-run
// adds only what is missing.
#pragma once

#include "core/model/model.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <cstdint>
#include <string_view>

namespace quav::core::ml {

struct RoleLink {
    vocabulary::RelKind kind;
    std::string_view label;
};

// The relationship a function with this "ml.role" has to the models it names: train writes
// ("trains"), evaluate and score read, features flow data; anything else uses.
[[nodiscard]] RoleLink role_link(std::string_view role);

// Whether `a` ends with `b` at a "/" boundary or `b` ends with `a` so: "src/train" and
// "repos/u/p/src/train" match, "train" and "src/pretrain" do not.
[[nodiscard]] bool paths_share_tail(std::string_view a, std::string_view b);

// Appends the missing links (property "ml.linked" = "code") and returns how many; nothing at
// all when the model has no `ml_model` element.
std::uint64_t ml_code_relationships(model::Model& model);

} // namespace quav::core::ml
