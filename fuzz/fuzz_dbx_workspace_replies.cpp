// Bytes as what a Databricks workspace and this computer hand the client: a configuration file,
// a statement result in its own JSON form, a table listing page with stable ids, a catalog page,
// a warehouse list and an object listing. Each either reads or is refused; nothing may crash,
// loop, or read a profile without a host.
#include "app/connectors/databricks/dbx_auth.hpp"
#include "app/connectors/databricks/dbx_connection.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "app/connectors/databricks/dbx_stable_ids.hpp"
#include "base/json/parse.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace dbx = quav::app::connectors::databricks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& profile : dbx::parse_databrickscfg(text)) {
        require(profile.host.starts_with("https://") || profile.host.starts_with("http://"), "a host without scheme");
        require(!profile.auth.empty() || text.find("auth_type") != std::string_view::npos, "a profile without auth");
    }
    (void)quav::base::json::from_text<dbx::CatalogPage>(text);
    (void)quav::base::json::from_text<dbx::WarehouseList>(text);
    const auto value = quav::base::json::parse(text);
    if (!value) return 0;
    if (const auto rows = dbx::rows_from_json(*value)) {
        for (const auto& row : rows->rows)
            for (const auto& column : rows->columns) (void)dbx::row_text(*rows, row, column);
    }
    for (const auto& table : dbx::read_stable_tables(*value)) {
        for (const auto& [name, id] : table.columns)
            require(id.starts_with("delta:"), "a stable id without its prefix");
    }
    if (value->is_array()) (void)dbx::read_object_info_list(*value);
    return 0;
}
