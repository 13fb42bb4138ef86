// The evidence heuristics of an assessment run. Each reads the model and the ids of the tables
// in scope, changes nothing, never fails, and returns new suggestions with scored evidence:
//   - keys from names (a fact's customer_key to dim_customer's key, a satellite's hash key to
//     its hub's), with declared keys, patterns, types and recorded column lineage as evidence;
//   - pass-through copies, tables whose every column comes from one column of one source;
//   - keys that a full copy inherits from the table it copies;
//   - keys from the equality joins recorded in the SQL of scanned code ("sql.joins").
#pragma once

#include "core/assess/records.hpp"
#include "core/assess/rules.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string>
#include <vector>

namespace quav::core::assess {

// A foreign-key suggestion "fk:{source}|{identity}>{target}|{identity}" scored from `evidence`.
[[nodiscard]] Suggestion make_fk_suggestion(const model::Element& source, const model::Column& source_column,
                                            const model::Element& target, const model::Column& target_column,
                                            std::vector<Evidence> evidence);

// `lineage` is set for runs deeper than metadata: recorded column lineage then counts too.
[[nodiscard]] std::vector<Suggestion> detect_star_schema(const model::Model& model, const Rules& rules,
                                                         std::span<const std::string> ids, bool lineage);

[[nodiscard]] std::vector<Suggestion> find_same_shape_tables(const model::Model& model,
                                                             std::span<const std::string> ids);

[[nodiscard]] std::vector<Suggestion> lineage_copy_key_evidence(const model::Model& model,
                                                                std::span<const std::string> ids);

[[nodiscard]] std::vector<Suggestion> join_evidence(const model::Model& model, const Rules& rules,
                                                    std::span<const std::string> ids);

} // namespace quav::core::assess
