// What a Power BI table reads, found in the Power Query M expression that loads it: the SQL
// Server, Snowflake and Databricks tables its navigation steps reach, the native queries it
// runs and the file or web addresses it opens. The expression is not parsed: a fixed set of
// patterns recognises the connector calls and navigation steps Power Query writes and ignores
// everything else.
//
// Expressions come from pasted or downloaded scanner results, so the patterns run under the
// regular-expression layer's match and depth limits; an expression that hits a limit yields no
// source at all rather than a partial reading that would link the table to the wrong object.
#pragma once

#include "base/regex.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quav::core::powerbi {

struct SqlTable {
    std::string server;
    std::string database;
    std::string schema;
    std::string table;
    friend bool operator==(const SqlTable&, const SqlTable&) = default;
};

// An empty query stands for the database as a whole.
struct SqlQuery {
    std::string server;
    std::string database;
    std::string query;
    friend bool operator==(const SqlQuery&, const SqlQuery&) = default;
};

struct SnowflakeTable {
    std::string account;
    std::string database;
    std::string schema;
    std::string table;
    friend bool operator==(const SnowflakeTable&, const SnowflakeTable&) = default;
};

// "catalog.schema.table" of the Databricks catalog.
struct DeltaTable {
    std::string full_name;
    friend bool operator==(const DeltaTable&, const DeltaTable&) = default;
};

struct Url {
    std::string url;
    friend bool operator==(const Url&, const Url&) = default;
};

using PowerQuerySource = std::variant<SqlTable, SqlQuery, SnowflakeTable, DeltaTable, Url>;

struct MSourceScan {
    std::vector<PowerQuerySource> sources;
    // A pattern gave up on the text; `sources` is then empty.
    bool over_limit = false;
};

// The sources in the order the connector's branch finds them; never fails.
[[nodiscard]] MSourceScan powerbi_m_sources(std::string_view expression);

// A navigation step (kind lower-cased, name as written) of `[Name = "…", Kind = "…"]`.
struct NavigationStep {
    std::string kind;
    std::string name;
    friend bool operator==(const NavigationStep&, const NavigationStep&) = default;
};

// Every `[Name=…, Kind=…]` step of the expression, in text order.
[[nodiscard]] std::vector<NavigationStep> m_navigation_steps(std::string_view expression);

// The names of the expression's Database steps (the kind in any ASCII letter case), in text order.
[[nodiscard]] std::vector<std::string> m_database_names(std::string_view expression);

// Appends one address source per web, OData, storage or SharePoint call, in text order.
void m_web_sources(std::string_view expression, std::vector<PowerQuerySource>& sources);

// True when a navigation match's kind (group 2) is "database" in any ASCII letter case.
[[nodiscard]] bool is_database_kind(const base::RegexMatch& match);

} // namespace quav::core::powerbi
