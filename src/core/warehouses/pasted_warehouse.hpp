// The catalogue of a database read without any connection: the user runs the queries "Show
// SQL" gives in a tool of their own and pastes the results with the host (or a name for it).
// The host only keys the elements, so the same tables read from other sources meet them.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::warehouses {

struct WarehouseRead {
    merge::ImportResult import;
    std::vector<std::string> warnings; // the summary first
};

[[nodiscard]] model::CoreResult<WarehouseRead> import_pasted_warehouse(std::string_view product, std::string_view host,
                                                                       std::string_view database,
                                                                       std::string_view text);

} // namespace quav::core::warehouses
