/*
 * Turns a model into the portfolio summary and writes that summary as JSON. portfolio_summary
 * drives the work: it rolls costs up the parent links, gathers the realisation links, fills and
 * sorts the application rows, and only then has capability_heat_rows work out the capability rows
 * from them. The maps in between hold views and pointers into the model and the finished rows, so
 * neither may change while they are in use. Missing scores and costs stay empty optionals all the
 * way and come out as null, so they are never mistaken for 0.
 */
#include "core/portfolio/portfolio_summary.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/portfolio_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/sample_property_keys.hpp"
#include "core/portfolio/property_readers.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace quav::core::portfolio {

namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// The deepest level a capability row can show. It also ends the walk up the parents when they form
// a cycle, so capabilities on a cycle get level 21.
constexpr std::uint32_t kMostLevels = 21;

std::string property_text(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? std::string() : found->second;
}

// The element's own yearly cost. An absent property gives nullopt, which callers keep apart from a
// cost of 0.
std::optional<double> element_cost(const model::Element& element) {
    const auto found = element.properties.find(model::kCostAnnual);
    if (found == element.properties.end()) return std::nullopt;
    return parse_amount(found->second);
}

// Both fits are needed, otherwise the suggestion is empty. A fit of exactly 3 counts as high:
// business 3 with technical 2.5 gives "migrate", business 2.9 with technical 3 gives "tolerate".
std::string suggested_time(std::optional<double> business, std::optional<double> technical) {
    if (!business || !technical) return {};
    if (*business >= 3) return *technical >= 3 ? "invest" : "migrate";
    return *technical >= 3 ? "tolerate" : "eliminate";
}

// The recorded category wins over the suggested one; the result is empty when there is neither. It
// refers into `app`, which must outlive it.
const std::string& time_of(const PortfolioApp& app) { return app.time.empty() ? app.time_suggested : app.time; }

// No values give nullopt instead of a division by zero, so "no data" stays distinct from an
// average of 0.
std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    double sum = 0;
    for (double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

// Halves round away from zero: 0.9167 becomes 0.92.
double rounded_to_cents(double value) { return std::round(value * 100) / 100; }

// Compares bytes only, so both names must have been lower-cased before.
bool lower_name_less(const std::string& a, const std::string& b) { return a < b; }

void write_optional(base::json::Writer& writer, const std::optional<double>& value) {
    if (value) writer.number(*value);
    else writer.null();
}

} // namespace

bool is_application_like(ElementKind kind) {
    switch (kind) {
    case ElementKind::software_system:
    case ElementKind::application:
    case ElementKind::service:
    case ElementKind::user_interface:
    case ElementKind::data_product:
    case ElementKind::model_endpoint: return true;
    default: return false;
    }
}

// Adds each element's own cost to itself and to every ancestor its parent links reach. Elements
// with no cost of their own or below them get no entry, so callers must look up with find.
std::unordered_map<std::string, double> portfolio_cost_total(const model::Model& model) {
    std::unordered_map<std::string_view, const model::Element*> by_id;
    by_id.reserve(model.elements.size());
    // The keys are views of the ids inside the model, and the first element wins when an id occurs
    // twice.
    for (const auto& element : model.elements) by_id.try_emplace(element->id, element.get());
    std::unordered_map<std::string, double> totals;
    std::unordered_set<const model::Element*> visited;
    for (const auto& element : model.elements) {
        const auto cost = element_cost(*element);
        if (!cost) continue;
        // Starting afresh for each cost lets different children add to the same parent, while one
        // cost reaches an element at most once. With parents a -> b -> a and a cost of 5 on a,
        // both totals are 5 and the walk ends.
        visited.clear();
        const model::Element* current = element.get();
        while (current != nullptr && visited.insert(current).second) {
            totals[current->id] += *cost;
            if (!current->parent) break;
            const auto parent = by_id.find(*current->parent);
            // A parent id that names no element ends the walk as a root does.
            current = parent == by_id.end() ? nullptr : parent->second;
        }
    }
    return totals;
}

// The result holds pointers and views into `model`, so the model must outlive it unchanged.
CapabilityLinks capability_links(const model::Model& model) {
    CapabilityLinks links;
    for (const auto& element : model.elements)
        if (element->kind == ElementKind::capability) {
            links.capabilities.push_back(element.get());
            links.capability_by_id.try_emplace(element->id, element.get());
        }
    // The capabilities must all be known by now, because links are kept or dropped by looking up
    // their target. The source may be of any kind; capability_heat_rows later picks out the
    // applications.
    for (const auto& relationship : model.relationships) {
        if (relationship->kind != RelKind::realizes || !links.capability_by_id.contains(relationship->target)) continue;
        links.realised[relationship->source].push_back(relationship->target);
        links.realisers[relationship->target].push_back(relationship->source);
    }
    return links;
}

std::vector<CapabilityHeat>
capability_heat_rows(const CapabilityLinks& links,
                     const std::unordered_map<std::string_view, const PortfolioApp*>& app_rows) {
    // Parent links turned round, so a subtree can be walked downwards. A parent that is not a
    // capability is ignored, which makes the child a root here.
    std::unordered_map<std::string_view, std::vector<std::string_view>> children;
    for (const model::Element* capability : links.capabilities)
        if (capability->parent && links.capability_by_id.contains(*capability->parent))
            children[*capability->parent].push_back(capability->id);

    std::vector<CapabilityHeat> rows(links.capabilities.size());
    for (std::size_t row = 0; row < links.capabilities.size(); ++row) {
        const model::Element& element = *links.capabilities[row];
        CapabilityHeat& heat = rows[row];
        heat.id = element.id;
        heat.name = element.name;
        if (element.parent && links.capability_by_id.contains(*element.parent)) heat.parent = *element.parent;
        // The level is the number of capability ancestors, 0 for a root. Without the bound a cycle
        // of parents would keep this loop running for ever.
        const model::Element* current = &element;
        while (heat.level < kMostLevels && current->parent) {
            const auto parent = links.capability_by_id.find(*current->parent);
            if (parent == links.capability_by_id.end()) break;
            ++heat.level;
            current = parent->second;
        }
        // The subtree, each capability once even on a cycle of parent links.
        std::vector<std::string_view> subtree{element.id};
        std::unordered_set<std::string_view> in_subtree{element.id};
        // The list grows while it is walked, so it is read by index: push_back may move its
        // storage and would invalidate iterators.
        for (std::size_t at = 0; at < subtree.size(); ++at)
            if (const auto below = children.find(subtree[at]); below != children.end())
                for (std::string_view child : below->second)
                    if (in_subtree.insert(child).second) subtree.push_back(child);
        // A set, so an application that realises several capabilities of the subtree counts once
        // in cost, risk and averages. It also puts the application ids in byte order.
        std::set<std::string_view> apps;
        for (std::string_view capability : subtree)
            if (const auto found = links.realisers.find(capability); found != links.realisers.end())
                for (std::string_view source : found->second)
                    if (app_rows.contains(source)) apps.insert(source);

        std::vector<double> technical;
        std::vector<double> business;
        for (std::string_view id : apps) {
            const PortfolioApp& app = *app_rows.at(id);
            heat.apps.emplace_back(id);
            // The comparison is with lower-case words, which fits both the recorded category,
            // lower-cased when the row was made, and the suggested one.
            const std::string& time = time_of(app);
            if (time == "eliminate" || time == "migrate") ++heat.at_risk;
            const auto realised = links.realised.find(id);
            // The cost is split over all realisation links the application has to capabilities,
            // not just those in this subtree. An application costing 100 with two links gives 50
            // to a row, and still 50 when both targets lie in the same subtree.
            const double share_count =
                realised == links.realised.end() ? 1.0 : static_cast<double>(realised->second.size());
            heat.cost += app.cost.value_or(0.0) / share_count;
            if (app.technical_fit) technical.push_back(*app.technical_fit);
            if (app.business_fit) business.push_back(*app.business_fit);
        }
        heat.maturity = score_property(element, model::kCapMaturity);
        heat.target = score_property(element, model::kCapTargetMaturity);
        heat.importance = score_property(element, model::kCapImportance);
        // A maturity above its target gives gap 0, not a negative one; if either score is missing
        // there is no gap at all.
        if (heat.maturity && heat.target) heat.gap = std::max(*heat.target - *heat.maturity, 0.0);
        heat.avg_technical_fit = mean(technical);
        heat.avg_business_fit = mean(business);

        // Each part that has data adds a figure, and missing ones are left out of the mean rather
        // than counted as 0. A gap of 4 or more gives 1, an average technical fit of 5 gives 0 and
        // of 1 gives 1, and risk is the share of applications to be eliminated or migrated.
        // Business fit plays no part beyond the suggested category.
        std::vector<double> parts;
        if (heat.gap) parts.push_back(std::min(*heat.gap * 0.25, 1.0));
        if (heat.avg_technical_fit) parts.push_back(std::clamp((5 - *heat.avg_technical_fit) * 0.25, 0.0, 1.0));
        if (!heat.apps.empty())
            parts.push_back(static_cast<double>(heat.at_risk) / static_cast<double>(heat.apps.size()));
        double figure = mean(parts).value_or(0.0);
        // Importance 1 scales by 0.7, 4 leaves the figure as it is and 5 scales by 1.1, so heat
        // can go above 1. With gap 2, technical fit 1 and the only application at risk, the mean
        // of 0.5, 1 and 1 is 0.8333; times 1.1 and rounded that is 0.92.
        if (heat.importance) figure *= 0.6 + 0.1 * *heat.importance;
        heat.heat = rounded_to_cents(figure);
    }
    return rows;
}

// The order of steps matters: totals and links are read while the application rows are filled, the
// rows are sorted before pointers to them are taken, and the capability rows need those pointers.
PortfolioSummary portfolio_summary(const model::Model& model) {
    PortfolioSummary summary;
    const auto currency = model.properties.find(model::kCostCurrency);
    summary.currency = currency == model.properties.end() ? "USD" : currency->second;

    const auto totals = portfolio_cost_total(model);
    const OwnerIndex owners(model);

    const CapabilityLinks links = capability_links(model);
    const auto& realised = links.realised;

    for (const auto& element : model.elements) {
        if (!is_application_like(element->kind)) continue;
        PortfolioApp app;
        app.id = element->id;
        app.name = element->name;
        app.kind = std::string(vocabulary::name(element->kind));
        app.owner = element_owner(owners, *element);
        app.lifecycle = property_text(*element, model::kLifecycle);
        app.live = property_text(*element, model::kLifecycleLive);
        app.sunset = property_text(*element, model::kLifecycleSunset);
        app.retire = property_text(*element, model::kLifecycleRetire);
        // Lower-cased so that "Invest" and "invest" count under one category and match the risk
        // test. Other words are kept and get a count of their own.
        app.time = base::to_lower(property_text(*element, model::kApmTime));
        app.business_fit = score_property(*element, model::kApmBusinessFit);
        app.technical_fit = score_property(*element, model::kApmTechnicalFit);
        app.time_suggested = suggested_time(app.business_fit, app.technical_fit);
        app.criticality = property_text(*element, model::kApmCriticality);
        app.cost = element_cost(*element);
        // Stays 0 when neither the element nor anything below it has a cost.
        if (const auto total = totals.find(element->id); total != totals.end()) app.cost_total = total->second;
        // The lookup by `at` cannot fail, since capability_links records only targets found in the
        // same map.
        if (const auto realises = realised.find(element->id); realises != realised.end())
            for (std::string_view capability : realises->second)
                app.capabilities.push_back(links.capability_by_id.at(capability)->name);
        app.external = std::ranges::find(element->tags, "external") != element->tags.end();
        summary.apps.push_back(std::move(app));
    }
    {
        // Each name is lower-cased once, not at every comparison. The sort is stable, so
        // applications whose names differ only in case keep model order.
        std::vector<std::pair<std::string, PortfolioApp>> keyed;
        keyed.reserve(summary.apps.size());
        for (auto& app : summary.apps) keyed.emplace_back(base::to_lower(app.name), std::move(app));
        std::ranges::stable_sort(keyed, lower_name_less, &std::pair<std::string, PortfolioApp>::first);
        for (std::size_t i = 0; i < keyed.size(); ++i) summary.apps[i] = std::move(keyed[i].second);
    }

    // Points into `summary.apps` and views the ids there, so it may only be built after the sort;
    // moving or adding rows from here on would leave it dangling.
    std::unordered_map<std::string_view, const PortfolioApp*> app_rows;
    app_rows.reserve(summary.apps.size());
    for (const PortfolioApp& app : summary.apps) app_rows.emplace(app.id, &app);
    std::vector<std::pair<std::string, CapabilityHeat>> keyed;
    for (CapabilityHeat& heat : capability_heat_rows(links, app_rows)) {
        // The key is made in its own statement, before the row and its name are moved away.
        std::string key = base::to_lower(heat.name);
        keyed.emplace_back(std::move(key), std::move(heat));
    }
    // Parents come before their children because the level is compared first; equal levels go by
    // lower-cased name, and full ties keep model order.
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        if (a.second.level != b.second.level) return a.second.level < b.second.level;
        return a.first < b.first;
    });
    for (auto& [key, heat] : keyed) summary.capabilities.push_back(std::move(heat));

    // Sums own costs over elements of every kind. Using the rolled-up totals would count a child's
    // cost again in each ancestor.
    for (const auto& element : model.elements)
        if (const auto cost = element_cost(*element)) summary.total_cost += *cost;
    // Each application adds to exactly one category, so the counts add up to the number of
    // applications.
    for (const PortfolioApp& app : summary.apps) {
        const std::string& time = time_of(app);
        ++summary.by_time[time.empty() ? "unrated" : time];
    }
    return summary;
}

// The order of the calls below is the order of the keys in the output, and
// portfolio_summary_test.cpp compares the whole text.
std::string to_json_portfolio_report(const PortfolioSummary& summary) {
    base::json::Writer writer(base::json::Layout::compact,
                              256 + 400 * summary.apps.size() + 300 * summary.capabilities.size());
    writer.begin_object();
    writer.member("currency", summary.currency);
    writer.key("apps");
    writer.begin_array();
    for (const PortfolioApp& app : summary.apps) {
        writer.begin_object();
        // The text fields that follow one another are written from one list, which holds pointers
        // so that no string is copied.
        for (const auto& [key, text] : {std::pair<std::string_view, const std::string*>{"id", &app.id},
                                        {"name", &app.name},
                                        {"kind", &app.kind},
                                        {"owner", &app.owner},
                                        {"lifecycle", &app.lifecycle},
                                        {"live", &app.live},
                                        {"sunset", &app.sunset},
                                        {"retire", &app.retire},
                                        {"time", &app.time},
                                        {"time_suggested", &app.time_suggested}}) {
            writer.key(key);
            writer.string(*text);
        }
        writer.key("business_fit");
        write_optional(writer, app.business_fit);
        writer.key("technical_fit");
        write_optional(writer, app.technical_fit);
        writer.member("criticality", app.criticality);
        writer.key("cost");
        write_optional(writer, app.cost);
        writer.member("cost_total", app.cost_total);
        writer.key("capabilities");
        writer.begin_array();
        for (const std::string& capability : app.capabilities) writer.string(capability);
        writer.end_array();
        writer.member("external", app.external);
        writer.end_object();
    }
    writer.end_array();
    writer.key("capabilities");
    writer.begin_array();
    for (const CapabilityHeat& heat : summary.capabilities) {
        writer.begin_object();
        writer.member("id", heat.id);
        writer.member("name", heat.name);
        writer.key("parent");
        // A capability with no capability above it has a null parent, not an empty string.
        if (heat.parent) writer.string(*heat.parent);
        else writer.null();
        writer.member("level", static_cast<std::uint64_t>(heat.level));
        writer.key("maturity");
        write_optional(writer, heat.maturity);
        writer.key("target");
        write_optional(writer, heat.target);
        writer.key("importance");
        write_optional(writer, heat.importance);
        writer.key("gap");
        write_optional(writer, heat.gap);
        writer.key("apps");
        writer.begin_array();
        for (const std::string& app : heat.apps) writer.string(app);
        writer.end_array();
        writer.key("avg_technical_fit");
        write_optional(writer, heat.avg_technical_fit);
        writer.key("avg_business_fit");
        write_optional(writer, heat.avg_business_fit);
        writer.member("at_risk", heat.at_risk);
        writer.member("cost", heat.cost);
        writer.member("heat", heat.heat);
        writer.end_object();
    }
    writer.end_array();
    writer.member("total_cost", summary.total_cost);
    writer.key("by_time");
    writer.begin_object();
    // The map is ordered, so the categories come out sorted by bytes and the same summary gives
    // the same text.
    for (const auto& [time, count] : summary.by_time) {
        writer.key(time);
        writer.number(count);
    }
    writer.end_object();
    writer.end_object();
    return writer.take();
}

} // namespace quav::core::portfolio
