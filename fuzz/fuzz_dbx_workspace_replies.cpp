// Bytes as what a Databricks workspace and this computer hand the client: a configuration file,
// a statement result in its own JSON form, a table listing page with stable ids, a catalog page,
// a warehouse list, an object listing, and a statement reply or result chunk. Each either reads
// or is refused; nothing may crash, loop, or read a profile without a host; a statement reply's
// rows, read straight from the text, are those of the text parsed whole, and so are a listing
// page's stable ids and a column's type_json.
#include "app/connectors/databricks/dbx_auth.hpp"
#include "app/connectors/databricks/dbx_connection.hpp"
#include "app/connectors/databricks/dbx_rows.hpp"
#include "app/connectors/databricks/dbx_stable_ids.hpp"
#include "app/connectors/databricks/dbx_statement.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/databricks/lineage_readers.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::require;
namespace dbx = quav::app::connectors::databricks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Keys are read in any case, so an empty "AUTH_TYPE =" leaves a profile without auth too.
    const std::string lowered = quav::base::ascii_lower(text);
    for (const auto& profile : dbx::parse_databrickscfg(text)) {
        require(profile.host.starts_with("https://") || profile.host.starts_with("http://"), "a host without scheme");
        require(!profile.auth.empty() || lowered.find("auth_type") != std::string::npos, "a profile without auth");
    }
    (void)quav::base::json::from_text<dbx::CatalogPage>(text);
    (void)quav::base::json::from_text<dbx::WarehouseList>(text);
    const auto value = quav::base::json::parse(text);
    // The bytes as a column's type_json: the one-pass reading must give the full reader's answer.
    require(dbx::mapping_id_of(text) == dbx::mapping_id_read_in_full(text),
            "a type_json read in one pass differs from the full reader's");
    for (const dbx::RowsAt at : {dbx::RowsAt::top, dbx::RowsAt::result}) {
        const auto rows = dbx::read_reply_rows(text, at);
        require(rows.has_value() == value.has_value(), "the statement reader and the parser disagree on a text");
        if (!value) continue;
        const nlohmann::json* holder = &*value;
        if (at == dbx::RowsAt::result)
            holder = value->is_object() && value->contains("result") ? &value->at("result") : nullptr;
        std::vector<dbx::OptionalCells> expected;
        if (holder != nullptr && holder->is_object() && holder->contains("data_array"))
            expected = quav::core::databricks::rows_from_data_array(holder->at("data_array"));
        require(*rows == expected, "a statement reply's rows differ from those of the parsed text");
    }
    const auto page = dbx::read_stable_page(text);
    require(page.has_value() == value.has_value(), "the listing reader and the parser disagree on a text");
    if (!value) return 0;
    require(page->tables == dbx::read_stable_tables(*value), "a listing page's tables differ from the parsed text's");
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
