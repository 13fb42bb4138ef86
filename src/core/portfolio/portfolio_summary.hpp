// The application portfolio of a model: every application-like element with its owner,
// lifecycle, TIME category, fits and cost; every capability with the applications that realise
// it and a heat figure saying how much attention it needs; counts per TIME category and the
// total yearly cost. Computed on each request from element properties, stored nowhere.
#pragma once

#include "core/model/model.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::portfolio {

struct PortfolioApp {
    std::string id;
    std::string name;
    std::string kind;
    std::string owner;
    std::string lifecycle;
    std::string live;
    std::string sunset;
    std::string retire;
    std::string time;
    std::string time_suggested;
    std::optional<double> business_fit;
    std::optional<double> technical_fit;
    std::string criticality;
    std::optional<double> cost;
    double cost_total = 0;
    std::vector<std::string> capabilities;
    bool external = false;
};

struct CapabilityHeat {
    std::string id;
    std::string name;
    std::optional<std::string> parent;
    std::uint32_t level = 0;
    std::optional<double> maturity;
    std::optional<double> target;
    std::optional<double> importance;
    std::optional<double> gap;
    std::vector<std::string> apps;
    std::optional<double> avg_technical_fit;
    std::optional<double> avg_business_fit;
    std::uint64_t at_risk = 0;
    double cost = 0;
    double heat = 0;
};

struct PortfolioSummary {
    std::string currency;
    std::vector<PortfolioApp> apps;
    std::vector<CapabilityHeat> capabilities;
    double total_cost = 0;
    std::map<std::string, std::uint64_t> by_time;
};

// What the summary gathers from the model before it makes the capability rows.
struct CapabilityLinks {
    std::vector<const model::Element*> capabilities; // the capability elements, in model order
    std::unordered_map<std::string_view, const model::Element*> capability_by_id;
    // From the realisation links whose target is a capability: the elements realising each
    // capability, and the capabilities each element realises, in link order.
    std::unordered_map<std::string_view, std::vector<std::string_view>> realisers;
    std::unordered_map<std::string_view, std::vector<std::string_view>> realised;
};

[[nodiscard]] CapabilityLinks capability_links(const model::Model& model);

// One row per capability, in the order of `links.capabilities`: the applications realising it or
// a capability below it (by `app_rows`, which holds the portfolio's application rows by id), their
// fits, risk and cost shares, the capability's scores and its heat. The caller sorts the rows.
[[nodiscard]] std::vector<CapabilityHeat>
capability_heat_rows(const CapabilityLinks& links,
                     const std::unordered_map<std::string_view, const PortfolioApp*>& app_rows);

// The six kinds the portfolio treats as applications.
[[nodiscard]] bool is_application_like(vocabulary::ElementKind kind);

// The rolled-up yearly cost of every element that has a cost of its own or below it.
[[nodiscard]] std::unordered_map<std::string, double> portfolio_cost_total(const model::Model& model);

[[nodiscard]] PortfolioSummary portfolio_summary(const model::Model& model);

// Compact JSON with the keys in the record's order; a number that is not finite is null.
[[nodiscard]] std::string to_json_portfolio_report(const PortfolioSummary& summary);

} // namespace quav::core::portfolio
