// Validation of a whole model, as it runs after every edit, on generated models of 2,000 and
// 20,000 elements, and on three shapes that would turn a careless rule quadratic: thousands of
// elements sharing one name (every one of them gets unique-name), one long nesting chain (the
// cycle walk), and one view showing every element twice (duplicate nodes and viewpoint checks).
//
// What it shows: time per element stays nearly flat from 2,000 to 20,000 elements, and each
// pathological shape grows linearly (the reported complexity is O(N)).
//
// Reading the numbers: one call allocates its hash tables and its result afresh (a 20,000-element
// model with 80,000 issues makes some 15 MB of issues), and glibc hands large freed blocks back
// to the system, so every call touches fresh pages. On a machine where a page fault is dear (a
// paravirtualised VM) that cost swamps the rules and grows with the number of issues. Run with
//     GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=1073741824
// to see the rules' own cost.
#include "bench_support.hpp"
#include "core/validate/validate_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>

namespace model = quav::core::model;
using model::ElementKind;
using model::Model;
using quav::core::validate::validate_model;

namespace {

constexpr ElementKind kKinds[] = {
    ElementKind::software_system, ElementKind::container, ElementKind::component, ElementKind::service,
    ElementKind::table,           ElementKind::schema,    ElementKind::pipeline,  ElementKind::report,
    ElementKind::person,          ElementKind::queue,     ElementKind::note,      ElementKind::api,
};

// A model like an imported estate: mixed kinds nested a level or two deep, 1.5 lines per element
// of mixed kinds (some to missing ids, some repeated), a view per 100 elements, a naming standard
// on, and a few duplicate names and ids, so that every rule has work to do.
Model generate(std::size_t element_count) {
    quav::bench::Sequence steps(0x7a11dULL);
    Model m;
    m.name = "generated";
    m.properties = {{"naming.tables", "snake"}, {"naming.columns", "snake"}, {"naming.reserved", "1"}};
    for (std::size_t i = 0; i < element_count; ++i) {
        const ElementKind kind = kKinds[steps.below(std::size(kKinds))];
        model::Element element = model::new_element(fmt::format("e-{}", i % 997 == 5 ? i - 1 : i), kind,
                                                    fmt::format("Element {}", i % 1500));
        if (i > 10 && steps.below(3) != 0) element.parent = m.elements[steps.below(i)]->id;
        if (kind == ElementKind::table) {
            for (int c = 0; c < 6; ++c) element.columns.push_back(model::Column{.name = fmt::format("Col{}", c)});
        }
        m.elements.push_back(model::share(std::move(element)));
        if (i == 0) continue;
        for (std::size_t l = 0, lines = 1 + steps.below(2); l < lines; ++l) {
            model::Relationship line;
            line.id = fmt::format("r-{}-{}", i, l);
            line.kind = static_cast<model::RelKind>(steps.below(quav::core::vocabulary::kRelKindCount));
            line.source = m.elements[i]->id;
            line.target = steps.below(50) == 0 ? "missing" : m.elements[steps.below(i)]->id;
            m.relationships.push_back(model::share(std::move(line)));
        }
    }
    for (std::size_t v = 0; v < element_count / 100; ++v) {
        model::View view;
        view.id = fmt::format("v-{}", v);
        view.name = fmt::format("View {}", v);
        view.viewpoint = static_cast<model::Viewpoint>(v % quav::core::vocabulary::kViewpointCount);
        for (std::size_t n = 0; n < 100; ++n) {
            view.nodes.push_back(model::place_node(m.elements[v * 100 + n]->id, 10.0 * n, 7.0 * n));
        }
        m.views.push_back(model::share(std::move(view)));
    }
    return m;
}

Model same_name(std::size_t element_count) {
    Model m;
    m.name = "one name";
    for (std::size_t i = 0; i < element_count; ++i) {
        m.elements.push_back(model::share(model::new_element(fmt::format("e-{}", i), ElementKind::service, "Service")));
    }
    return m;
}

// e-0 in e-1 in e-2 ... : every element's ancestor chain is as long as the rest of the model.
Model nesting_chain(std::size_t element_count) {
    Model m;
    m.name = "chain";
    for (std::size_t i = 0; i < element_count; ++i) {
        model::Element element =
            model::new_element(fmt::format("e-{}", i), ElementKind::capability, fmt::format("C{}", i));
        element.parent = fmt::format("e-{}", (i + 1) % element_count); // the last closes the loop
        m.elements.push_back(model::share(std::move(element)));
    }
    return m;
}

Model one_busy_view(std::size_t element_count) {
    Model m;
    m.name = "busy view";
    model::View view;
    view.id = "v";
    view.name = "Everything";
    view.viewpoint = model::Viewpoint::container;
    for (std::size_t i = 0; i < element_count; ++i) {
        m.elements.push_back(
            model::share(model::new_element(fmt::format("e-{}", i), ElementKind::table, fmt::format("T{}", i))));
        view.nodes.push_back(model::place_node(fmt::format("e-{}", i), 0, 0));
        view.nodes.push_back(model::place_node(fmt::format("e-{}", i), 0, 0));
    }
    m.views.push_back(model::share(std::move(view)));
    return m;
}

template <Model (*Make)(std::size_t)>
const Model& cached(std::size_t element_count) {
    static std::map<std::size_t, std::unique_ptr<Model>> cache;
    auto& slot = cache[element_count];
    if (!slot) slot = std::make_unique<Model>(Make(element_count));
    return *slot;
}

template <Model (*Make)(std::size_t)>
void run(benchmark::State& state) {
    const Model& m = cached<Make>(static_cast<std::size_t>(state.range(0)));
    std::size_t issues = 0;
    for (auto _ : state) {
        auto result = validate_model(m);
        issues = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.counters["elements"] = static_cast<double>(m.elements.size());
    state.counters["issues"] = static_cast<double>(issues);
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(m.elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ValidateGenerated(benchmark::State& state) { run<generate>(state); }
void BM_ValidateSameName(benchmark::State& state) { run<same_name>(state); }
void BM_ValidateNestingChain(benchmark::State& state) { run<nesting_chain>(state); }
void BM_ValidateBusyView(benchmark::State& state) { run<one_busy_view>(state); }

} // namespace

BENCHMARK(BM_ValidateGenerated)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ValidateSameName)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ValidateNestingChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ValidateBusyView)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
