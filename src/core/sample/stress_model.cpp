/*
 * Generates a synthetic lakehouse of a requested size: schemas with tables, pipelines that link
 * neighbouring groups of tables, references inside each schema and one grid view over it all.
 * Everything follows from the clamped sizes and loop indices, without randomness or a clock, so
 * equal arguments give an equal model. The list of table ids, filled in table order, ties the
 * steps together: the pipeline, reference and grid loops index it by table number, so it must be
 * complete before they start.
 */
#include "core/sample/stress_model.hpp"

#include "core/model/property_keys.hpp"
#include "core/model/stress_relationship.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quav::core::sample {
namespace {

using model::Element;
using model::Model;
using vocabulary::ElementKind;
using vocabulary::RelKind;

constexpr std::array<std::string_view, 3> kLayers = {"bronze", "silver", "gold"};
constexpr std::array<std::string_view, 5> kColumnTypes = {"BIGINT", "STRING", "DATE", "DECIMAL(12,2)", "TIMESTAMP"};
// Spreads the row counts without a random source: table 127 gets 127 * 7919 = 1005713, which wraps
// to 5713. The factor shares no divisor with the modulus, so counts repeat only after a million
// tables.
constexpr std::uint64_t kRowsFactor = 7919;
constexpr std::uint64_t kRowsModulus = 1000000;
constexpr double kGridColumnWidth = 320;
constexpr double kGridRowHeight = 360;
// How many tables of a group feed a pipeline and how many it writes.
constexpr std::size_t kFlowFanout = 3;

// Schemas cycle through the layers, so schema 4 is "silver" again.
std::string_view layer(std::uint64_t schema) { return kLayers[schema % kLayers.size()]; }

// The smallest g with g * g >= n, in integers: a floating square root can land just below an
// exact square and give one column too many.
std::uint64_t grid_columns(std::uint64_t n) {
    // Ten nodes give 4 and nine give 3. Zero gives 0, and the caller divides by the result, so n
    // must be at least 1.
    std::uint64_t g = 0;
    while (g * g < n) ++g;
    return g;
}

Element make_element(std::string id, ElementKind kind, std::string name, std::string_view technology) {
    Element element = model::new_element(std::move(id), kind, std::move(name));
    element.technology = std::string(technology);
    return element;
}

} // namespace

// Appends the columns for positions start up to but not including count, so count is an end
// position and not a number to add: start 3 and count 5 append "col_03" and "col_04". The primary
// key appears only when start is 0, and start at or above count appends nothing.
void stress_columns(std::vector<model::Column>& columns, std::size_t start, std::size_t count) {
    for (std::size_t position = start; position < count; ++position) {
        model::Column column;
        if (position == 0) {
            column.name = "id";
            column.data_type = "BIGINT";
            column.key = model::ColumnKey::primary;
            column.nullable = false;
        } else {
            column.name = fmt::format("col_{:02}", position);
            // Position 0 is the key, so the cycle effectively starts at "STRING" and reaches
            // "BIGINT" at position 5.
            column.data_type = std::string(kColumnTypes[position % kColumnTypes.size()]);
            column.nullable = true;
        }
        columns.push_back(std::move(column));
    }
}

Model stress_model(std::uint64_t tables, std::uint64_t columns) {
    // Tables are limited at both ends, but columns only at the top, so a request for zero columns
    // gives tables without any.
    const std::uint64_t table_count = std::clamp(tables, kMinStressTables, kMaxStressTables);
    const auto column_count = static_cast<std::size_t>(std::min(columns, kMaxStressColumns));
    // Rounds up, so a partly filled last schema or group still counts. With 100 per schema, 250
    // tables would need (250 + 99) / 100 = 3.
    const std::uint64_t schema_count = (table_count + kTablesPerSchema - 1) / kTablesPerSchema;
    const std::uint64_t group_count = (table_count + kTablesPerGroup - 1) / kTablesPerGroup;
    // One pipeline sits between each pair of neighbouring groups, so a single group has none. The
    // subtraction is unsigned and relies on at least one group.
    const std::uint64_t pipeline_count = group_count - 1;

    Model model;
    model.format_version = 1;
    model.name = fmt::format("Stress test: {} tables", table_count);
    model.description = "Generated for performance testing (Help → Performance).";
    model.next_id = 0;
    model.elements.reserve(1 + schema_count + table_count + pipeline_count);

    model.elements.push_back(model::share(make_element("st-lake", ElementKind::data_lake, "Lakehouse", "Delta Lake")));

    std::vector<std::string> table_ids;
    table_ids.reserve(table_count);
    for (std::uint64_t schema = 0; schema < schema_count; ++schema) {
        std::string schema_id = fmt::format("st-s{}", schema);
        Element schema_element =
            make_element(schema_id, ElementKind::schema, fmt::format("{}_{:03}", layer(schema), schema), "");
        schema_element.parent = "st-lake";
        model.elements.push_back(model::share(std::move(schema_element)));

        const std::uint64_t first = schema * kTablesPerSchema;
        // Cuts the last schema short when the tables do not fill it.
        const std::uint64_t end = std::min(first + kTablesPerSchema, table_count);
        for (std::uint64_t i = first; i < end; ++i) {
            Element table = make_element(fmt::format("st-t{}", i), ElementKind::table,
                                         fmt::format("{}_table_{:05}", layer(schema), i), "Delta table");
            table.parent = schema_id;
            table.description = fmt::format("Synthetic table {} in {}.", i, layer(schema));
            table.columns.reserve(column_count);
            stress_columns(table.columns.edit(), 0, column_count);
            table.properties.emplace(model::kRows, fmt::format("{}", (i * kRowsFactor) % kRowsModulus));
            // Has to come before the move below, which leaves the table's own id unusable.
            table_ids.push_back(table.id);
            model.elements.push_back(model::share(std::move(table)));
        }
    }

    // Carried through all add_stress_relationship calls, data flows first and references after
    // them.
    std::int32_t counter = 0;
    std::vector<std::string> pipeline_ids;
    pipeline_ids.reserve(pipeline_count);
    for (std::uint64_t k = 1; k <= pipeline_count; ++k) {
        std::string pipeline_id = fmt::format("st-p{}", k);
        model.elements.push_back(model::share(
            make_element(pipeline_id, ElementKind::pipeline, fmt::format("job_{:04}", k), "Databricks job")));
        // Every group before the last is full, so the three inputs always exist; the last group
        // may hold fewer than three outputs.
        const std::uint64_t input_first = (k - 1) * kTablesPerGroup;
        for (std::uint64_t i = input_first; i < input_first + kFlowFanout; ++i) {
            model::add_stress_relationship(counter, model, RelKind::data_flow, table_ids[i], pipeline_id);
        }
        const std::uint64_t output_first = k * kTablesPerGroup;
        // A last group with a single table gives its pipeline one output instead of reading past
        // the id list.
        const std::uint64_t output_end = std::min(output_first + kFlowFanout, table_count);
        for (std::uint64_t i = output_first; i < output_end; ++i) {
            model::add_stress_relationship(counter, model, RelKind::data_flow, pipeline_id, table_ids[i]);
        }
        // The id is moved only now because both loops above still need it.
        pipeline_ids.push_back(std::move(pipeline_id));
    }

    for (std::uint64_t i = 0; i < table_count; ++i) {
        const std::uint64_t position = i % kTablesPerSchema;
        // The first table of a schema is the target, so it is skipped to avoid a reference to
        // itself. Of the others, every table whose number divides by 4 gets one.
        if (position == 0 || i % 4 != 0) continue;
        model::add_stress_relationship(counter, model, RelKind::references, table_ids[i], table_ids[i - position]);
    }

    model::View view;
    view.id = "st-view";
    view.name = "Everything (grid)";
    view.viewpoint = vocabulary::Viewpoint::data_model;
    view.show_fields = true;
    const std::uint64_t node_count = table_ids.size() + pipeline_ids.size();
    const std::uint64_t columns_across = grid_columns(node_count);
    view.nodes.reserve(node_count);
    std::uint64_t j = 0;
    // j runs on across both lists, so pipelines continue the grid right after the last table. With
    // ten nodes in 4 columns, j = 6 lands in column 2 of row 1, at x 640 and y 360.
    for (const auto* ids : {&table_ids, &pipeline_ids}) {
        for (const auto& id : *ids) {
            const auto x = static_cast<double>(j % columns_across) * kGridColumnWidth;
            const auto y = static_cast<double>(j / columns_across) * kGridRowHeight;
            view.nodes.push_back(model::place_node(id, x, y));
            ++j;
        }
    }
    model.views.push_back(model::share(std::move(view)));
    return model;
}

} // namespace quav::core::sample
