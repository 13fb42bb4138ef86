// Bytes as a dbt project's manifest.json and catalog.json. The reader takes any JSON without
// failing; whatever it makes must be a well-formed import (views name only elements it holds),
// and resolving selectors taken from the same bytes over its nodes must end.
#include "base/json/parse.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/dbt/dbt_selection.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace dbt = quav::core::dbt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = quav::base::json::parse(text);
    if (!value) return 0;
    const dbt::DbtOptions options{"", size % 2 == 0 ? "" : "host.example.com"};
    auto result = dbt::read_dbt_manifest(*value, &*value, options);
    std::set<std::string, std::less<>> ids;
    for (const auto& element : result.elements) ids.insert(element.id);
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view names an element the import lacks");
    require(result.views.size() <= 2, "more than two views");
    // Files are read as the members the reader reads, never as whole trees: the result must not move.
    const auto manifest = dbt::read_manifest_members(text);
    const auto catalog = dbt::read_catalog_members(text);
    require(manifest && catalog, "JSON refused");
    require(dbt::read_dbt_manifest(*manifest, &*catalog, options) == result, "the kept members map otherwise");

    const auto graph = dbt::build_dbt_node_graph(result);
    std::vector<std::string> selectors;
    if (const auto found = value->find("selectors"); value->is_object() && found != value->end() && found->is_array())
        for (const auto& selector : *found)
            if (selector.is_string()) selectors.push_back(selector.get<std::string>());
    for (const auto& id : dbt::resolve_selectors(graph, selectors))
        require(graph.node_ids.contains(id), "a selector picked something that is no node");
    return 0;
}
