// The ML read turned into model content: each registered model with its versions, the Unity
// Catalog tables and functions a version was trained on or looks up, the notebook or Git code
// that trained it, the serving endpoints in front of it, and, when the training notebooks were
// scanned, the functions in them that prepare features, train, evaluate or score.
//
// A model's latest version, its aliased versions and the versions an endpoint serves are drawn
// in full; older ones only carry what they were trained on, so a model with fifty versions does
// not fan out into fifty copies of the same lineage. Synchronous and total: nothing fails, and
// every id depends only on names, paths and version numbers, so a re-run gives the same ids.
#pragma once

#include "core/databricks/lineage_readers.hpp"
#include "core/databricks/ml_assets.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::databricks {

inline constexpr std::string_view kMlModelsViewId = "view-ml-models";

// (model full name in lower case, version number) of everything an endpoint serves.
using ServedSet = std::set<std::pair<std::string, std::uint64_t>>;
// A version's training `source` text to the id of the element standing for that code.
using TrainingSourceIds = std::map<std::string, std::string, std::less<>>;

[[nodiscard]] ServedSet served_versions(const std::vector<MlServingEndpoint>& endpoints);
// The latest version, an aliased one or a served one: drawn with its lineage and code.
[[nodiscard]] bool is_full_version(const MlModel& model, std::size_t position, const ServedSet& served);

// The catalog, schema and (with a kind and exactly three parts) object elements a Unity Catalog
// name stands for, each added unless present; the id of the deepest one.
std::string ensure_uc_path(ElementMap& elements, std::string_view full_name,
                           std::optional<model::ElementKind> kind = std::nullopt);

// `code` is the code scan of the training notebooks (none when nothing was read); its elements
// follow the mapping's own, its relationships come last.
[[nodiscard]] merge::ImportResult map_ml_assets(const MlAssets& assets, std::optional<merge::ImportResult> scanned);

// Marks each scanned function with what it does for a model ("ml.role"), links it to the full
// versions its file trained, and links each training-source element to its notebook's module.
// Returns the code elements in scan order; the scan's own relationships are appended last.
[[nodiscard]] std::vector<model::Element> link_training_code(merge::ImportResult scanned,
                                                             const std::vector<TrainingSource>& files,
                                                             const std::vector<MlModel>& models,
                                                             const ServedSet& served, const TrainingSourceIds& sources,
                                                             std::vector<ImportRelationship>& relationships);

} // namespace quav::core::databricks
