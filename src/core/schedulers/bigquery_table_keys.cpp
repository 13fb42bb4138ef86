/*
 * Walks the set in its sorted order and builds one key per name, so equal input gives equal
 * output.
 */
#include "core/schedulers/bigquery_table_keys.hpp"

#include "core/services/service_settings.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::schedulers {

std::vector<std::string> bigquery_table_keys(std::string_view default_project,
                                             const std::set<std::string, std::less<>>& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (std::string_view name : names) {
        while (name.starts_with('`')) name.remove_prefix(1);
        while (name.ends_with('`')) name.remove_suffix(1);
        // Counted after the trimming, with p as the project: orders gives p.orders, ds.orders
        // gives p.ds.orders, and a.b.c.d already has enough dots to stay unchanged.
        const auto dots = std::ranges::count(name, '.');
        const std::string qualified =
            dots < 2 ? fmt::format("{}.{}", default_project, name) : std::string(name);
        keys.push_back(fmt::format("bigquery://{}|{}", services::BIGQUERY_SERVER, qualified));
    }
    return keys;
}

} // namespace quav::core::schedulers
