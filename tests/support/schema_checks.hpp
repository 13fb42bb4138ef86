// What the schema import's checks against outside tools share: the source tree, whole files,
// ASCII lower case, a command's output, and what an import read as sets to compare with what
// the outside tool says.
#pragma once

#include "base/json/parse.hpp"
#include "core/schema/schema_records.hpp"
#include "base/test_source_dir.hpp"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace quav::checks {

inline std::filesystem::path source_dir() {
    if (const char* dir = std::getenv("QUAV_SOURCE_DIR")) return dir;
    return QUAV_SOURCE_DIR;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the shell command succeeded, and what it wrote (its errors too when asked).
inline std::pair<bool, std::string> run_command(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {false, {}};
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, output};
}

// Tables, columns ("table.column"), not-null and primary-key columns, and foreign keys
// ("table.column>table.column"), names lower-cased.
struct SchemaShape {
    std::set<std::string> tables;
    std::set<std::string> columns;
    std::set<std::string> not_null;
    std::set<std::string> keys;
    std::set<std::string> foreign;

    friend bool operator==(const SchemaShape&, const SchemaShape&) = default;
};

// `bare`: tables by their own names, schemas dropped (as a catalogue of one schema lists them);
// else by table key.
enum class TableNames { bare, keyed };

inline SchemaShape shape_of(const core::schema::SchemaImport& import, TableNames names) {
    auto name_of = [names](const std::string& key) { return names == TableNames::bare ? key.substr(key.rfind('.') + 1) : key; };
    SchemaShape shape;
    for (const auto& table : import.tables) {
        const std::string name = name_of(core::schema::table_key(table));
        shape.tables.insert(name);
        for (const auto& column : table.columns) {
            const std::string id = name + "." + lower(column.name);
            shape.columns.insert(id);
            if (!column.nullable) shape.not_null.insert(id);
            if (column.key == core::model::ColumnKey::primary) shape.keys.insert(id);
        }
    }
    for (const auto& ref : import.refs) {
        for (std::size_t i = 0; i < ref.from_columns.size() && i < ref.to_columns.size(); ++i) {
            shape.foreign.insert(name_of(ref.from_table) + "." + lower(ref.from_columns[i]) + ">" + name_of(ref.to_table) + "." +
                                 lower(ref.to_columns[i]));
        }
    }
    return shape;
}

// What an outside tool's script reports, as the same sets: {"tables": [{"name", "columns":
// [{"name", "pk", "nullable"}], "foreign": ["table.column>table.column"]}]}.
inline SchemaShape oracle_shape(const base::json::Value& oracle) {
    SchemaShape shape;
    for (const auto& table : oracle["tables"]) {
        const std::string name = lower(table["name"].get<std::string>());
        shape.tables.insert(name);
        for (const auto& column : table["columns"]) {
            const std::string id = name + "." + lower(column["name"].get<std::string>());
            shape.columns.insert(id);
            if (column["pk"].get<bool>()) shape.keys.insert(id);
            if (!column["nullable"].get<bool>()) shape.not_null.insert(id);
        }
        for (const auto& foreign : table["foreign"]) shape.foreign.insert(lower(foreign.get<std::string>()));
    }
    return shape;
}

} // namespace quav::checks
