// The pieces of the HR sample's build that its two files share: the id templates, the id lists
// the views walk, and the last step, the eleven views. Only the sample's own files include this.
#pragma once

#include "core/model/model.hpp"
#include "core/sample/hr_sample.hpp"

#include <fmt/format.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sample {

inline constexpr std::string_view kHrCatalog = "hr_prod";

inline std::string table_id(std::string_view schema, std::string_view table) {
    return fmt::format("uc:{}.{}.{}", kHrCatalog, schema, table);
}
inline std::string schema_id(std::string_view schema) { return fmt::format("uc:{}.{}", kHrCatalog, schema); }
inline std::string landing_id(std::string_view entity) { return fmt::format("path:{}/{}", kHrLandingRoot, entity); }
inline std::string workspace_id() { return fmt::format("host:{}", kHrWorkspaceHost); }
inline std::string bronze_id(std::string_view entity) { return table_id("bronze", fmt::format("ukg_{}", entity)); }

// The id lists that the views walk, filled as the layers are built.
struct HrLayers {
    std::vector<std::string> landing;
    std::vector<std::string> bronze;
    std::vector<std::string> raw_vault;
    std::vector<std::string> business_vault;
    std::vector<std::string> gold;
    std::vector<std::string> power_bi;
    std::vector<std::string> reports;
    std::set<std::string> pii;     // ascending ids
    std::set<std::string> payroll; // ascending ids
};

// The eleven views, each laid out (grid 20) as soon as it is added, over the finished model.
void add_hr_views(model::Model& model, const HrLayers& layers);

// Stops the build: the built-in rows and the code disagree, which no caller could repair.
[[noreturn]] void broken_hr_assumption(std::string_view message, std::string_view detail = {});

} // namespace quav::core::sample
