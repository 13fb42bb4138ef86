#include "core/edit/feature_table.hpp"

#include "base/installed.hpp"

namespace quav::core::edit {

namespace {

// Constant-initialised, so it is empty, not unmade, whenever another file's start-up reaches it.
constinit base::Installed<FeatureTable> installed{"the edit engine's feature table"};

} // namespace

const FeatureTable& feature_table() { return installed.get(); }

void install_feature_table(const FeatureTable& table) { installed.install(table); }

} // namespace quav::core::edit
