// The portfolio views on the stress model (stress:10000:20) with a portfolio laid over it:
// 2,000 applications with fits, TIME, costs, owners and lifecycle dates, 250 capabilities in
// three levels realised by them, and a few dated decisions and drafts. Each view runs as its
// command does, computed and written as JSON, and the governance review runs beside the
// validation it includes, so the ratio of the two shows what the review adds.
//
// What it shows: `portfolio` and `roadmap` well under 50 ms, `alerts` (asked after every render,
// under the document lock) under 20 ms, `governance` within 1.2 times `validate_model` alone.
#include "bench_support.hpp"
#include "core/governance/governance_findings.hpp"
#include "core/portfolio/lifecycle_roadmap.hpp"
#include "core/portfolio/portfolio_findings.hpp"
#include "core/portfolio/portfolio_summary.hpp"
#include "core/sample/stress_model.hpp"
#include "core/validate/validate_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace model = quav::core::model;
namespace portfolio = quav::core::portfolio;
using model::ElementKind;
using model::RelKind;

namespace {

constexpr std::size_t kApplications = 2000;
constexpr std::size_t kCapabilities = 250;

model::Model overlaid() {
    model::Model m = quav::core::sample::stress_model(10000, 20);
    quav::bench::Sequence steps(0x90f7ULL);
    const auto add_line = [&](RelKind kind, std::string source, std::string target) {
        model::Relationship line;
        line.id = fmt::format("pf-r-{}", m.relationships.size());
        line.kind = kind;
        line.source = std::move(source);
        line.target = std::move(target);
        m.relationships.push_back(model::share(std::move(line)));
    };
    // Three levels: 10 top capabilities, 40 below them, 200 at the bottom.
    for (std::size_t at = 0; at < kCapabilities; ++at) {
        model::Element capability =
            model::new_element(fmt::format("pf-cap-{}", at), ElementKind::capability, fmt::format("Capability {}", at));
        if (at >= 10) capability.parent = fmt::format("pf-cap-{}", at < 50 ? at % 10 : 10 + at % 40);
        capability.properties = {{"cap.maturity", fmt::format("{}", steps.below(6))},
                                 {"cap.target_maturity", fmt::format("{}", steps.below(6))},
                                 {"cap.importance", fmt::format("{}", steps.below(6))}};
        m.elements.push_back(model::share(std::move(capability)));
    }
    constexpr ElementKind kKinds[] = {ElementKind::application, ElementKind::service, ElementKind::software_system,
                                      ElementKind::data_product};
    for (std::size_t at = 0; at < kApplications; ++at) {
        model::Element app =
            model::new_element(fmt::format("pf-app-{}", at), kKinds[at % 4], fmt::format("Application {}", at));
        app.properties = {
            {"apm.business_fit", fmt::format("{}.{}", steps.below(5), steps.below(10))},
            {"apm.technical_fit", fmt::format("{}", steps.below(6))},
            {"cost.annual", fmt::format("${},{}00", 1 + steps.below(900), steps.below(10))},
            {"lifecycle.plan", fmt::format("{}-Q{}", 2018 + steps.below(6), 1 + steps.below(4))},
            {"lifecycle.live", fmt::format("{}-{:02}", 2020 + steps.below(5), 1 + steps.below(12))},
            {"lifecycle.retire", fmt::format("{}", 2025 + steps.below(8))},
            {"apm.criticality", at % 7 == 0 ? "high" : "medium"},
        };
        if (steps.below(3) == 0) app.properties["apm.time"] = "Eliminate";
        if (steps.below(2) == 0) app.properties["owner"] = fmt::format("Team {}", steps.below(30));
        m.elements.push_back(model::share(std::move(app)));
        for (std::size_t link = 0, links = 1 + steps.below(3); link < links; ++link)
            add_line(RelKind::realizes, fmt::format("pf-app-{}", at),
                     fmt::format("pf-cap-{}", steps.below(kCapabilities)));
    }
    for (std::size_t at = 0; at < 40; ++at) {
        model::Element decision =
            model::new_element(fmt::format("pf-adr-{}", at), ElementKind::decision, fmt::format("Decision {}", at));
        decision.properties["adr.date"] = fmt::format("{}-{:02}", 2019 + at % 7, 1 + at % 12);
        m.elements.push_back(model::share(std::move(decision)));
    }
    return m;
}

const model::Model& portfolio_model() {
    static const model::Model m = overlaid();
    return m;
}

void BM_PortfolioCommand(benchmark::State& state) {
    const auto& m = portfolio_model();
    for (auto _ : state) benchmark::DoNotOptimize(portfolio::to_json_portfolio_report(portfolio::portfolio_summary(m)));
}
BENCHMARK(BM_PortfolioCommand)->Unit(benchmark::kMillisecond);

void BM_RoadmapCommand(benchmark::State& state) {
    const auto& m = portfolio_model();
    for (auto _ : state) benchmark::DoNotOptimize(portfolio::to_json_roadmap(portfolio::lifecycle_roadmap(m)));
}
BENCHMARK(BM_RoadmapCommand)->Unit(benchmark::kMillisecond);

void BM_AlertsCommand(benchmark::State& state) {
    const auto& m = portfolio_model();
    for (auto _ : state)
        benchmark::DoNotOptimize(portfolio::to_json_alert_list(portfolio::portfolio_findings(m, "2026-06-01")));
}
BENCHMARK(BM_AlertsCommand)->Unit(benchmark::kMillisecond);

void BM_GovernanceCommand(benchmark::State& state) {
    const auto& m = portfolio_model();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            quav::core::governance::to_json_governance_overview(quav::core::governance::governance_findings(m)));
}
// Wall time on both sides, as the command's caller waits for it; the review runs the validation
// itself and reads the ids it resolved, so on a quiet machine the two differ by the review's own
// walk (the columns of every data asset without a policy above all).
BENCHMARK(BM_GovernanceCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GovernanceBaselineValidate(benchmark::State& state) {
    const auto& m = portfolio_model();
    for (auto _ : state) benchmark::DoNotOptimize(quav::core::validate::validate_model(m));
}
BENCHMARK(BM_GovernanceBaselineValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
