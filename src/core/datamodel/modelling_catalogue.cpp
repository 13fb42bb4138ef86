/*
 * Holds the built-in naming presets as literal tables and writes them, with the SQL dialects and
 * the logical types, as one compact JSON text. The text grows by appending to a single string in a
 * fixed order, and no model is read. A preset added to the list reaches the JSON without further
 * change, because the writer walks whatever the list returns.
 */
#include "core/datamodel/modelling_catalogue.hpp"

#include "base/json/writer.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/datamodel/sql_dialect.hpp"

namespace quav::core::datamodel {

// Values are plain text, lists and numbers included: prefixes are joined by commas and a length is
// the string 63. In pk, {table} is filled with the table's name, so {table}Id gives CustomerId for
// Customer.
std::vector<NamingPreset> naming_presets() {
    return {
        {"snake", "snake_case (dbt, Databricks, PostgreSQL)",
         {{"tables", "snake"}, {"columns", "snake"}, {"entities", "title"}, {"pk", "id"}, {"fk_suffix", "_id"},
          {"max_length", "63"}, {"reserved", "1"}}},
        {"kimball", "Kimball star schema (dim_ / fct_, surrogate _key)",
         {{"tables", "snake"}, {"columns", "snake"}, {"entities", "title"}, {"prefixes", "dim_,fct_,stg_"},
          {"pk", "{table}_key"}, {"fk_suffix", "_key"}, {"reserved", "1"}}},
        {"vault", "Data Vault 2.0 (hub_ / lnk_ / sat_, _hk keys)",
         {{"tables", "snake"}, {"columns", "snake"}, {"entities", "title"}, {"prefixes", "hub_,lnk_,sat_,pit_,brg_,ref_"},
          {"pk", "{table}_hk"}, {"fk_suffix", "_hk"}, {"reserved", "1"}}},
        {"sqlserver", "SQL Server (PascalCase, Id keys)",
         {{"tables", "pascal"}, {"columns", "pascal"}, {"entities", "title"}, {"pk", "{table}Id"}, {"fk_suffix", "Id"},
          {"max_length", "128"}, {"reserved", "1"}}},
        {"snowflake", "Snowflake (UPPER_SNAKE)",
         {{"tables", "upper_snake"}, {"columns", "upper_snake"}, {"entities", "title"}, {"pk", "ID"},
          {"fk_suffix", "_ID"}, {"max_length", "255"}, {"reserved", "1"}}},
    };
}

std::string modelling_catalogue_json() {
    using base::json::append_string;
    std::string out = R"({"presets":[)";
    bool first = true;
    for (const NamingPreset& preset : naming_presets()) {
        // The comma goes before each item but the first, so an empty list would still close as
        // valid JSON.
        if (!first) out += ',';
        first = false;
        out += R"({"id":)";
        append_string(out, preset.id);
        out += R"(,"label":)";
        append_string(out, preset.label);
        out += R"(,"settings":{)";
        bool first_setting = true;
        // The map yields its keys in byte order, so columns comes before entities however the
        // preset listed them.
        for (const auto& [key, value] : preset.settings) {
            if (!first_setting) out += ',';
            first_setting = false;
            append_string(out, key);
            out += ':';
            append_string(out, value);
        }
        out += "}}";
    }
    out += R"(],"dialects":[)";
    for (std::size_t i = 0; i < kSqlDialects.size(); ++i) {
        if (i) out += ',';
        out += '[';
        append_string(out, dialect_name(kSqlDialects[i]));
        out += ',';
        append_string(out, dialect_label(kSqlDialects[i]));
        out += ']';
    }
    out += R"(],"logical_types":[)";
    for (std::size_t i = 0; i < kLogicalTypes.size(); ++i) {
        if (i) out += ',';
        append_string(out, kLogicalTypes[i]);
    }
    out += "]}";
    return out;
}

} // namespace quav::core::datamodel
