/*
 * Works out where a destination writes from its kind and settings, and turns separator-joined
 * names into capitalized words. The kind is matched by lower-case substrings, so the order of the
 * tests decides for a kind that holds several of them. Settings are read leniently: a missing or
 * non-string member counts as empty, and a target is refused only where a required part stays
 * empty.
 */
#include "core/schedulers/elt_destination.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/schedulers/openlineage_dataset.hpp"

#include <array>

namespace quav::core::schedulers {
namespace {

std::string string_member(const base::json::Value& configuration, std::string_view key) {
    if (!configuration.is_object()) return {};
    const auto found = configuration.find(key);
    return found != configuration.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The order of the keys is their priority, and an empty value passes on to the next key.
std::string first_filled(const base::json::Value& configuration, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys)
        if (std::string text = string_member(configuration, key); !text.empty()) return text;
    return {};
}

} // namespace

std::optional<LoadTarget> elt_destination_namespace(std::string_view kind, const base::json::Value& configuration,
                                                    std::string_view name_space) {
    if (name_space.empty()) return std::nullopt;
    const std::string lower = base::ascii_lower(kind);
    const auto holds = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (holds("databricks")) {
        std::string catalog = string_member(configuration, "catalog");
        // Without a catalog the schema is placed in "hive_metastore", so past the namespace check
        // this branch gives a target in either case.
        return UnityCatalogTarget{.catalog = catalog.empty() ? "hive_metastore" : std::move(catalog),
                                  .schema = std::string(name_space)};
    }
    if (holds("big_query") || holds("bigquery")) {
        std::string project = first_filled(configuration, {"project_id", "project_id_v2", "projectId"});
        if (project.empty()) return std::nullopt;
        return BigQueryTarget{.project = std::move(project), .dataset = std::string(name_space)};
    }
    // Stays for a kind that matches none of the words below; such a destination still yields a
    // target if host and database are filled.
    std::string_view technology = "Warehouse";
    if (holds("snowflake")) technology = "Snowflake";
    else if (holds("redshift")) technology = "Redshift";
    else if (holds("sql_server") || holds("mssql") || holds("synapse") || holds("azure_sql")) technology = "SQL Server";
    else if (holds("postgres")) technology = "PostgreSQL";
    std::string host(base::trim_white_space(string_member(configuration, "host")));
    std::string database = first_filled(configuration, {"database", "db", "catalog"});
    if (host.empty() || database.empty()) return std::nullopt;
    // A bare Snowflake account identifier names the account's host.
    if (technology == "Snowflake" && host.find('.') == std::string::npos)
        host += "." + std::string(kSnowflakeDomain);
    return WarehouseTarget{.server = std::move(host), .technology = std::string(technology),
                           .database = std::move(database), .schema = std::string(name_space)};
}

std::string split_words_join(std::string_view text) {
    std::string joined;
    std::size_t start = 0;
    // The extra step at text.size() closes the final piece, which has no separator after it.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != '_' && text[at] != '-' && text[at] != ' ') continue;
        const std::string_view piece = text.substr(start, at - start);
        start = at + 1;
        if (piece.empty()) continue;
        if (!joined.empty()) joined += ' ';
        const auto first = base::decode_char(piece, 0);
        // A byte that cannot be decoded is copied as it stands. Past its first character the piece
        // is unchanged, so "SQL_server" gives "SQL Server".
        if (first.code == base::kInvalidByte) joined += piece.substr(0, 1);
        else base::append_upper(joined, first.code);
        joined += piece.substr(first.length);
    }
    return joined;
}

} // namespace quav::core::schedulers
