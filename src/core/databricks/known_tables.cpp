#include "core/databricks/known_tables.hpp"

#include "base/unicode_text.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::databricks {

KnownUcTables known_uc_tables(const model::Model& model) {
    KnownUcTables known;
    for (const auto& element : model.elements) {
        if (element->columns.empty()) continue;
        const auto name = element->properties.find(model::kUcFullName);
        const auto altered = element->properties.find(model::kUcLastAltered);
        if (name == element->properties.end() || altered == element->properties.end()) continue;
        // Elements stand in id order, which is the order of these names: each goes in at the end
        // without a search through the hundred thousand before it.
        known.insert_or_assign(known.end(), base::to_lower(name->second), altered->second);
    }
    return known;
}

std::vector<std::string> tables_needing_columns(const connectors::Rows& table_rows, const SyncOptions& options) {
    const auto text = [&table_rows](const connectors::OptionalCells& row, std::string_view column) {
        return connectors::row_text(table_rows.columns, row, column).value_or("");
    };
    std::vector<std::string> names;
    for (const connectors::OptionalCells& row : table_rows.rows) {
        std::string name =
            base::to_lower(fmt::format("{}.{}.{}", text(row, "table_catalog"), text(row, "table_schema"),
                                       text(row, "table_name")));
        if (!options.all_columns) {
            const auto last_altered = connectors::row_text(table_rows.columns, row, "last_altered");
            const auto known = options.known_tables.find(name);
            if (last_altered && known != options.known_tables.end() && known->second == *last_altered) continue;
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace quav::core::databricks
