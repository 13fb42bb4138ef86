// The merge of one large import into a large model: n imported elements and 2n relationships
// into a model of n elements, for n = 10,000, 20,000 and 40,000.
//
// The import is a re-sync as connectors deliver it: half of its elements come back under their
// own ids, a quarter are the model's elements under another source's ids (stitched through an
// identity key), a quarter are new; its lines join random imported elements, and a tenth of
// them repeat a line the model already has. Every element sits under one of a hundred schemas,
// the import's scope is the model's host element, and it asks for one view of 200 elements.
//
// What it shows: the merge grows linearly with the model plus the import (the reported
// complexity is O(n)); each new line id used to cost a scan of every element, relationship and
// view, which made such an import take minutes.
#include "bench_support.hpp"
#include "core/merge/merge_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace model = quav::core::model;
namespace merge = quav::core::merge;
using model::Model;

namespace {

struct Workload {
    Model model;
    merge::ImportResult import;
};

Workload generate(std::size_t n) {
    quav::bench::Sequence steps(0x3e26eULL);
    Workload w;
    Model& m = w.model;
    m = model::empty_model();
    m.elements.push_back(model::share(model::new_element("host", model::ElementKind::server, "host")));
    for (std::size_t s = 0; s < 100; ++s) {
        model::Element schema = model::new_element(fmt::format("schema-{}", s), model::ElementKind::schema, "schema");
        schema.parent = "host";
        schema.properties = {{"source", "warehouse"}};
        m.elements.push_back(model::share(std::move(schema)));
    }
    for (std::size_t i = 0; m.elements.size() < n; ++i) {
        model::Element table = model::new_element(fmt::format("wh:t{}", i), model::ElementKind::table, fmt::format("t{}", i));
        table.parent = fmt::format("schema-{}", i % 100);
        table.properties = {{"source", "warehouse"}, {"key.sqlobj", fmt::format("db.s{}.t{}", i % 100, i)}};
        table.columns = {model::Column{.name = "id"}, model::Column{.name = "value"}};
        m.elements.push_back(model::share(std::move(table)));
    }
    for (std::size_t r = 0; r < n; ++r) {
        model::Relationship line;
        // No other id has this prefix, so the counter alone keeps them apart.
        line.id = fmt::format("rel-{}", ++m.next_id);
        line.kind = model::RelKind::data_flow;
        line.source = m.elements[101 + steps.below(n - 101)]->id;
        line.target = m.elements[101 + steps.below(n - 101)]->id;
        m.relationships.push_back(model::share(std::move(line)));
    }

    merge::ImportResult& import = w.import;
    import.source = "warehouse";
    import.scope_ids = {"host"};
    for (std::size_t i = 0; i < n; ++i) {
        model::Element e;
        e.kind = model::ElementKind::table;
        e.name = fmt::format("T{}", i);
        e.parent = fmt::format("schema-{}", i % 100);
        e.columns = {model::Column{.name = "id"}, model::Column{.name = "value"}, model::Column{.name = "loaded_at"}};
        switch (i % 4) {
        case 0:
        case 1: e.id = fmt::format("wh:t{}", i); break;
        case 2:
            e.id = fmt::format("other:t{}", i);
            e.properties = {{"key.sqlobj", fmt::format("DB.S{}.T{}", i % 100, i)}};
            break;
        default: e.id = fmt::format("wh:new{}", i); break;
        }
        import.elements.push_back(std::move(e));
    }
    for (std::size_t r = 0; r < 2 * n; ++r) {
        merge::ImportRelationship line;
        line.kind = model::RelKind::data_flow;
        if (r % 10 == 0) {
            const auto& existing = *m.relationships[steps.below(m.relationships.size())];
            line.source = existing.source;
            line.target = existing.target;
        } else {
            line.source = import.elements[steps.below(n)].id;
            line.target = import.elements[steps.below(n)].id;
        }
        line.label = "loads";
        import.relationships.push_back(std::move(line));
    }
    merge::ImportViewSpec view{.id = "view-import", .name = "Imported", .viewpoint = model::Viewpoint::data_flow};
    for (std::size_t i = 0; i < 200; ++i) view.element_ids.push_back(import.elements[i * (n / 200)].id);
    import.views.push_back(std::move(view));
    return w;
}

void BM_MergeLargeImport(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Workload workload = generate(n);
    std::uint64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Model target = model::clone_model(workload.model);
        merge::ImportResult import = workload.import;
        state.ResumeTiming();
        auto summary = merge::merge_model(target, std::move(import), {});
        if (!summary) state.SkipWithError("merge failed");
        else added = summary->elements_added + summary->relationships_added;
        benchmark::DoNotOptimize(target);
        state.PauseTiming();
        // The merged model and the import's leftovers are freed outside the measured time.
        { Model drop = std::move(target); }
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(added);
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

} // namespace

BENCHMARK(BM_MergeLargeImport)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
