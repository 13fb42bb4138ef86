#include "core/databricks/known_tables.hpp"

#include "base/unicode_text.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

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
    // Each column is found once, not once for every cell of a hundred thousand rows.
    const auto at = [&table_rows](std::string_view column) {
        return connectors::column_index(table_rows.columns, column);
    };
    const auto catalog = at("table_catalog"), schema = at("table_schema"), table = at("table_name");
    const auto last_altered_at = at("last_altered");
    const auto text = [](const connectors::OptionalCells& row, std::optional<std::size_t> column) {
        return connectors::row_text_at(row, column).value_or("");
    };
    std::vector<std::string> names;
    names.reserve(table_rows.rows.size());
    std::string joined, name;
    // The rows mostly come in the known tables' own order: the entry after the last one found is
    // asked first, and the search runs only when it is another table.
    auto next_known = options.known_tables.begin();
    for (const connectors::OptionalCells& row : table_rows.rows) {
        joined.clear();
        joined.append(text(row, catalog)).append(".").append(text(row, schema)).append(".").append(text(row, table));
        // Lowered into one reused text, copied out only for a table whose columns are read.
        name.clear();
        base::append_lower_text(name, joined);
        if (!options.all_columns) {
            const auto last_altered = connectors::row_text_at(row, last_altered_at);
            auto known = next_known != options.known_tables.end() && next_known->first == name
                             ? next_known
                             : options.known_tables.find(name);
            if (known != options.known_tables.end()) next_known = std::next(known);
            if (last_altered && known != options.known_tables.end() && known->second == *last_altered) continue;
        }
        names.push_back(name);
    }
    return names;
}

} // namespace quav::core::databricks
