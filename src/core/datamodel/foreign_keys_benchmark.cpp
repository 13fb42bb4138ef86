// Foreign-key inference over imported schemas of 1,000 to 20,000 tables, each with an id, a
// few plain columns and three keys named after earlier tables (one in three pointing at a
// "dim_" table), so every table both finds targets and is one. A run on the linked result
// shows the cost of the second pass, which must find everything already in place.
//
// What it shows: from 10,000 to 20,000 tables the time a little more than doubles; a look-up
// that scanned the tables, lines, elements or ids per key would quadruple it. Below about 2,000
// tables everything fits in the cache and the time per table is several times lower, so compare
// the larger sizes with each other. (Handing out each new line's id through a whole-model scan
// once made the time grow with the square of the tables.)
#include "core/datamodel/foreign_keys.hpp"

#include "core/model/model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

namespace model = quav::core::model;

model::Model schema(std::size_t tables) {
    model::Model built;
    built.next_id = tables;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::string name = i % 3 == 0 ? fmt::format("dim_entity{}", i) : fmt::format("entity{}s", i);
        model::Element table = model::new_element(fmt::format("tbl-{}", i), model::ElementKind::table, name);
        auto add = [&](std::string column_name, model::ColumnKey key = {}) {
            model::Column column;
            column.name = std::move(column_name);
            column.key = key;
            table.columns.push_back(std::move(column));
        };
        add("id", model::ColumnKey::primary);
        add("created_at");
        add("amount");
        for (std::size_t step : {1u, 7u, 31u}) {
            if (i >= step) add(fmt::format("entity{}_id", i - step));
        }
        built.elements.push_back(model::share(std::move(table)));
    }
    return built;
}

void BM_InferForeignKeys(benchmark::State& state) {
    const auto tables = static_cast<std::size_t>(state.range(0));
    const model::Model base = schema(tables);
    for (auto _ : state) {
        model::Model copy = model::clone_model(base);
        benchmark::DoNotOptimize(quav::core::datamodel::infer_foreign_keys(copy, std::nullopt));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tables));
}
BENCHMARK(BM_InferForeignKeys)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_InferForeignKeysAgain(benchmark::State& state) {
    const auto tables = static_cast<std::size_t>(state.range(0));
    model::Model linked = schema(tables);
    (void)quav::core::datamodel::infer_foreign_keys(linked, std::nullopt);
    for (auto _ : state) {
        model::Model copy = model::clone_model(linked);
        benchmark::DoNotOptimize(quav::core::datamodel::infer_foreign_keys(copy, std::nullopt));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tables));
}
BENCHMARK(BM_InferForeignKeysAgain)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
