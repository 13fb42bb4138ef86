// bench/run ddl-round-trip: the data architect's round trip on the stress model's tables, stage
// by stage, as the pages run it: every table of stress:N:20 to a logical model (derive_logical
// through the undo history, from the grid view), every entity back to tables (derive_physical,
// from the logical view), the PostgreSQL DDL of the physical view (export_ddl), and that script
// run into an empty database of a throwaway PostgreSQL (the tests' own server) through psql.
//
// Beside them, the DDL of the same tables when each table's key points at the next table.
// Each stage runs at 2,500 and at 10,000 tables of 20 columns; the growth column is the second
// time over the first, so 4 is linear and anything near 16 is quadratic. It prints the best of
// two runs of each stage, and the tables PostgreSQL holds afterwards.
#include "support/database_server.hpp"
#include "core/allocation.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/datamodel/ddl.hpp"
#include "core/draft/document_state.hpp"
#include "core/edit/op.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/sample/stress_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace model = quav::core::model;
namespace draft = quav::core::draft;
namespace edit = quav::core::edit;
namespace dm = quav::core::datamodel;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> shown(const model::Model& m, const std::string& view) {
    std::vector<std::string> ids;
    for (const auto& node : model::find_view(m, view)->nodes) ids.push_back(node.element);
    return ids;
}

std::string created_view(draft::DocumentState& document, edit::Op op, const char* stage) {
    auto done = edit::apply_with_history(document, std::move(op));
    if (!done || !done->created) throw std::runtime_error(fmt::format("{} failed", stage));
    return *done->created;
}

// The stress tables carry the Databricks types they were "imported" with, which the writer passes
// on as they are and names in its header as types the database must already have (STRING): each
// becomes a domain over text first, as a user would make them.
std::string expected_types_as_text(const std::string& script) {
    constexpr std::string_view kExpected = "-- Types this script expects to exist already: ";
    const auto at = script.find(kExpected);
    if (at == std::string::npos) return {};
    const auto from = at + kExpected.size();
    std::string_view names(script.data() + from, script.find(".\n", from) - from);
    std::string domains;
    while (!names.empty()) {
        const auto comma = names.find(", ");
        domains += fmt::format("create domain {} as text;\n", names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
    }
    return domains;
}

struct Stages {
    std::array<double, 5> ms{1e300, 1e300, 1e300, 1e300, 1e300};
    double script_mb = 0;
    std::string tables;
};

constexpr std::array<const char*, 5> kStageNames{"derive_logical", "derive_physical", "export_ddl (postgres)",
                                                 "PostgreSQL runs the script", "export_ddl, keys to later tables"};

void round_trip(std::uint64_t table_count, quav::checks::DatabaseServer& server, Stages& stages) {
    const model::Model stress = quav::core::sample::stress_model(table_count, 20);
    std::vector<std::string> tables;
    for (const auto& element : stress.elements)
        if (element->kind == model::ElementKind::table) tables.push_back(element->id);
    std::string grid;
    for (const auto& view : stress.views)
        if (grid.empty() || view->nodes.size() > model::find_view(stress, grid)->nodes.size()) grid = view->id;

    draft::DocumentState document;
    document.model = model::clone_model(stress);
    edit::Op logical;
    logical.variant = dm::DeriveLogical{.tables = tables, .view = grid};
    auto start = Clock::now();
    const std::string logical_view = created_view(document, std::move(logical), "derive_logical");
    stages.ms[0] = std::min(stages.ms[0], ms_since(start));

    edit::Op physical;
    physical.variant = dm::DerivePhysical{
        .entities = shown(document.model, logical_view), .dialect = "postgres", .view = logical_view};
    start = Clock::now();
    const std::string physical_view = created_view(document, std::move(physical), "derive_physical");
    stages.ms[1] = std::min(stages.ms[1], ms_since(start));

    start = Clock::now();
    auto script = dm::generate_ddl(document.model, shown(document.model, physical_view), dm::SqlDialect::postgres);
    stages.ms[2] = std::min(stages.ms[2], ms_since(start));
    if (!script) throw std::runtime_error("export_ddl failed: " + model::fmt_core_error(script.error()));
    stages.script_mb = static_cast<double>(script->size()) / 1e6;

    server.fresh_database("round_trip");
    const auto prepared = server.run_script(expected_types_as_text(*script), "round_trip");
    if (!prepared.ok) throw std::runtime_error("cannot make the types the script expects: " + prepared.output);
    start = Clock::now();
    const auto run = server.run_script(*script, "round_trip");
    stages.ms[3] = std::min(stages.ms[3], ms_since(start));
    if (!run.ok) throw std::runtime_error("PostgreSQL stopped the script: " + run.output.substr(0, 2000));
    stages.tables = server.query(
        "select count(*) from information_schema.tables where table_schema not in ('pg_catalog', 'information_schema')",
        "round_trip");
    stages.tables.erase(stages.tables.find_last_not_of('\n') + 1);
}

// The DDL of the same tables when each one's key points at the table after it, as a model that
// lists tables before the ones they reference has them: the writer must still put parents first
// without searching the list again for every table.
void chained_export(std::uint64_t table_count, Stages& stages) {
    model::Model chained = quav::core::sample::stress_model(table_count, 20);
    std::erase_if(chained.relationships, [](const auto& line) { return line->kind == model::RelKind::references; });
    std::vector<std::string> tables;
    for (const auto& element : chained.elements)
        if (element->kind == model::ElementKind::table) tables.push_back(element->id);
    for (std::size_t i = 0; i + 1 < tables.size(); ++i) {
        model::Relationship key;
        key.id = fmt::format("chain-{}", i);
        key.kind = model::RelKind::references;
        key.source = tables[i];
        key.target = tables[i + 1];
        key.properties.emplace(model::kColumnPairs, "id>id");
        chained.relationships.push_back(model::share(std::move(key)));
    }
    const auto start = Clock::now();
    auto script = dm::generate_ddl(chained, {}, dm::SqlDialect::postgres);
    stages.ms[4] = std::min(stages.ms[4], ms_since(start));
    if (!script) throw std::runtime_error("export_ddl failed: " + model::fmt_core_error(script.error()));
}

} // namespace

int main() {
    quav::core::tune_allocation();
    std::string why;
    auto server = quav::checks::DatabaseServer::start(quav::checks::Engine::postgresql, &why);
    if (!server) {
        fmt::print("ddl round trip: {}\n", why);
        return 1;
    }
    constexpr std::array<std::uint64_t, 2> kSizes{2500, 10000};
    std::array<Stages, 2> sizes;
    try {
        for (std::size_t s = 0; s < kSizes.size(); ++s)
            for (int run = 0; run < 2; ++run) {
                round_trip(kSizes[s], *server, sizes[s]);
                chained_export(kSizes[s], sizes[s]);
            }
    } catch (const std::exception& failed) {
        fmt::print("ddl round trip: {}\n", failed.what());
        return 1;
    }
    fmt::print("{:<34}{:>14}{:>15}{:>9}\n", "stage", "2,500 tables", "10,000 tables", "growth");
    for (std::size_t stage = 0; stage < kStageNames.size(); ++stage) {
        fmt::print("{:<34}{:>11.0f} ms{:>12.0f} ms{:>9.1f}\n", kStageNames[stage], sizes[0].ms[stage],
                   sizes[1].ms[stage], sizes[1].ms[stage] / sizes[0].ms[stage]);
    }
    fmt::print("script: {:.1f} MB and {:.1f} MB; tables in the database afterwards: {} and {}\n", sizes[0].script_mb,
               sizes[1].script_mb, sizes[0].tables, sizes[1].tables);
    return 0;
}
