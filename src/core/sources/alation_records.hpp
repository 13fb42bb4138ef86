// What the Alation mapping reads of each data source, table and column, taken out of a page of
// the catalog's answer as it arrives. A column object of the integration interface carries a
// dozen members the model never shows; as a JSON tree each weighed a kilobyte, and a catalog of
// 300,000 columns held them all until the mapping ran.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// Members read as the mapping reads them: ids as their JSON text (1 and "1" alike), the rest as
// string members ("" when missing or of another kind).
struct AlationDataSource {
    std::string id;
    std::string dbtype;
    std::string host;
    std::string title;
    std::string dbname;

    friend bool operator==(const AlationDataSource&, const AlationDataSource&) = default;
};

struct AlationTable {
    std::string id;
    std::string ds_id;
    std::string key;
    std::string schema_name;
    std::string name;
    std::string title;
    std::string description;
    std::vector<std::string> people; // of the steward and owner custom fields

    friend bool operator==(const AlationTable&, const AlationTable&) = default;
};

struct AlationColumn {
    std::string table_id;
    std::string name;
    std::string column_type;
    std::string description;
    bool nullable = true; // unless "nullable" is false

    friend bool operator==(const AlationColumn&, const AlationColumn&) = default;
};

[[nodiscard]] AlationDataSource alation_data_source(const base::json::Value& item);
[[nodiscard]] AlationTable alation_table(const base::json::Value& item);
[[nodiscard]] AlationColumn alation_column_record(const base::json::Value& item);

// One page's text, a list of items, each appended as a record (an item that is no object as an
// empty one); the page's length, or the error parse gives for text that is no JSON. An answer
// that is no list adds nothing.
[[nodiscard]] base::json::Result<std::size_t> read_alation_page(std::string_view text,
                                                                std::vector<AlationDataSource>& into);
[[nodiscard]] base::json::Result<std::size_t> read_alation_page(std::string_view text, std::vector<AlationTable>& into);
[[nodiscard]] base::json::Result<std::size_t> read_alation_page(std::string_view text, std::vector<AlationColumn>& into);

} // namespace quav::core::sources
