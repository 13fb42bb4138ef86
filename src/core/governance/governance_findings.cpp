#include "core/governance/governance_findings.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/validate/validate_model.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::governance {

namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

constexpr std::size_t kMostTechnologies = 20;

bool is_accountable(ElementKind kind) {
    switch (kind) {
    case ElementKind::person:
    case ElementKind::team:
    case ElementKind::group:
    case ElementKind::catalog:
    case ElementKind::schema:
    case ElementKind::policy:
    case ElementKind::control:
    case ElementKind::decision:
    case ElementKind::glossary_term: return false;
    default: return true;
    }
}

bool is_data_store(ElementKind kind) {
    return kind == ElementKind::database || kind == ElementKind::data_warehouse || kind == ElementKind::data_lake;
}

bool is_data_asset(ElementKind kind) {
    return is_data_store(kind) || kind == ElementKind::dataset || kind == ElementKind::table ||
           kind == ElementKind::data_product;
}

bool is_application_element(ElementKind kind) {
    const auto domain = vocabulary::kind_descriptor(kind).domain;
    return domain == vocabulary::Domain::system || domain == vocabulary::Domain::application;
}

bool has_tag(const model::Element& element, std::string_view tag) {
    return std::ranges::find(element.tags, tag) != element.tags.end();
}

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// `text` lower-cased into `out`, reusing its storage: a table of twenty columns costs no
// allocation per column. ASCII is lowered in place; anything else takes the full mapping.
void lower_into(std::string& out, std::string_view text) {
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return;
    }
    out = base::to_lower(text);
}

// Whether lower-cased `name` contains one of the personal-data words. One pass that looks at the
// words starting with each letter, instead of eight searches: a stress model has 200,000
// columns, and eight finds each made this the review's largest cost.
bool has_personal_word(std::string_view name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        const std::string_view rest = name.substr(at);
        switch (rest.front()) {
        case 'e':
            if (rest.starts_with("email")) return true;
            break;
        case 'p':
            if (rest.starts_with("phone") || rest.starts_with("password")) return true;
            break;
        case 's':
            if (rest.starts_with("ssn") || rest.starts_with("salary")) return true;
            break;
        case 'b':
            if (rest.starts_with("birth")) return true;
            break;
        case 'a':
            if (rest.starts_with("address")) return true;
            break;
        case 'c':
            if (rest.starts_with("card")) return true;
            break;
        default: break;
        }
    }
    return false;
}

bool has_unmasked_personal_column(const model::Element& element) {
    static constexpr std::array<std::string_view, 4> kTagWords{"pii", "sensitive", "confidential", "personal"};
    std::string lowered;
    for (const model::Column& column : element.columns) {
        if (column.details.contains("mask")) continue;
        lower_into(lowered, column.name);
        bool personal = has_personal_word(lowered);
        for (const auto& [key, value] : column.details) {
            if (personal) break;
            if (!key.starts_with("tag.")) continue;
            lower_into(lowered, value);
            personal = contains_any(key, kTagWords) || contains_any(lowered, kTagWords);
        }
        if (personal) return true;
    }
    return false;
}

struct DependencyCounts {
    std::unordered_map<std::string_view, std::uint64_t> dependents;
    std::unordered_map<std::string_view, std::uint64_t> dependencies;
};

DependencyCounts dependency_counts(const model::Model& model) {
    DependencyCounts counts;
    for (const auto& relationship : model.relationships) {
        switch (relationship->kind) {
        case RelKind::uses:
        case RelKind::calls:
        case RelKind::reads:
        case RelKind::subscribes:
        case RelKind::depends_on:
        case RelKind::deployed_on:
            ++counts.dependents[relationship->target];
            ++counts.dependencies[relationship->source];
            break;
        case RelKind::data_flow:
        case RelKind::writes:
        case RelKind::publishes:
            ++counts.dependents[relationship->source];
            ++counts.dependencies[relationship->target];
            break;
        default: break;
        }
    }
    return counts;
}

std::uint64_t count_of(const std::unordered_map<std::string_view, std::uint64_t>& counts, std::string_view id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

int severity_rank(std::string_view severity) {
    if (severity == "high") return 0;
    if (severity == "medium") return 1;
    return 2;
}

} // namespace

std::uint64_t coverage_percent(const Coverage& coverage) {
    return coverage.total == 0 ? 100 : coverage.covered * 100 / coverage.total;
}

GovernanceReport governance_findings(const model::Model& model) {
    GovernanceReport report;
    report.elements = model.elements.size();
    report.relationships = model.relationships.size();
    report.views = model.views.size();

    std::unordered_set<std::string_view> owned;
    std::unordered_set<std::string_view> governed;
    for (const auto& relationship : model.relationships) {
        if (relationship->kind == RelKind::owned_by) owned.insert(relationship->source);
        if (relationship->kind == RelKind::governed_by) governed.insert(relationship->source);
    }
    for (const auto& element : model.elements)
        if (element->properties.contains("owner") || element->properties.contains("databricks.owner"))
            owned.insert(element->id);

    std::unordered_map<std::string_view, std::uint64_t> technology_counts;
    std::array<std::uint64_t, vocabulary::kDomainCount> domain_counts{};
    std::uint64_t application_elements = 0;
    bool has_identity_provider = false;
    bool has_key_vault = false;
    bool has_data_store = false;
    std::uint64_t unguarded_personal = 0;
    for (const auto& shared : model.elements) {
        const model::Element& element = *shared;
        ++domain_counts[static_cast<std::size_t>(vocabulary::kind_descriptor(element.kind).domain)];
        if (const auto technology = base::trim_white_space(element.technology); !technology.empty())
            ++technology_counts[technology];
        if (element.kind == ElementKind::decision) {
            const auto status = element.properties.find("adr.status");
            const auto date = element.properties.find("adr.date");
            report.decisions.push_back(DecisionSummary{
                .id = element.id,
                .title = element.name,
                .status = status == element.properties.end() ? "Proposed" : status->second,
                .date = date == element.properties.end() ? "" : date->second,
            });
        }
        if (is_application_element(element.kind)) ++application_elements;
        has_identity_provider = has_identity_provider || element.kind == ElementKind::identity_provider;
        has_key_vault = has_key_vault || element.kind == ElementKind::key_vault;
        has_data_store = has_data_store || is_data_store(element.kind);
        if (is_accountable(element.kind)) {
            ++report.ownership.total;
            ++report.documented.total;
            if (owned.contains(element.id)) ++report.ownership.covered;
            if (!base::trim_white_space(element.description).empty()) ++report.documented.covered;
        }
        if (is_data_asset(element.kind)) {
            ++report.policy.total;
            if (governed.contains(element.id)) ++report.policy.covered;
            else if (has_unmasked_personal_column(element)) ++unguarded_personal;
        }
        if (has_tag(element, "stale")) ++report.stale;
        if (has_tag(element, "external")) ++report.external;
    }
    for (const auto domain : vocabulary::all_domains())
        if (const std::uint64_t count = domain_counts[static_cast<std::size_t>(domain)]; count != 0)
            report.by_domain.emplace(vocabulary::domain_descriptor(domain).label, count);
    report.technologies.reserve(technology_counts.size());
    for (const auto& [technology, count] : technology_counts) report.technologies.emplace_back(technology, count);
    std::ranges::sort(report.technologies, [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    if (report.technologies.size() > kMostTechnologies) report.technologies.resize(kMostTechnologies);

    const DependencyCounts counts = dependency_counts(model);
    for (const auto& shared : model.elements) {
        const model::Element& element = *shared;
        const std::uint64_t dependents = count_of(counts.dependents, element.id);
        if (dependents >= 5 && is_accountable(element.kind) && !element.properties.contains("redundancy") &&
            !has_tag(element, "redundant") && !has_tag(element, "ha"))
            report.risks.push_back(GovernanceFinding{
                .severity = dependents >= 10 ? "high" : "medium",
                .category = "Reliability",
                .message = fmt::format(
                    "{} is depended on by {} elements with no redundancy recorded (single point of failure?)",
                    element.name, dependents),
                .element = element.id,
            });
        const std::uint64_t dependencies = count_of(counts.dependencies, element.id);
        if (dependencies >= 8)
            report.risks.push_back(GovernanceFinding{
                .severity = "medium",
                .category = "Architecture",
                .message =
                    fmt::format("{} depends on {} elements; consider decomposing it", element.name, dependencies),
                .element = element.id,
            });
    }
    if (application_elements >= 4 && !has_identity_provider)
        report.risks.push_back(
            {"high", "Security", "No identity provider is modelled: how do users and services authenticate?", {}});
    if (application_elements >= 4 && has_data_store && !has_key_vault)
        report.risks.push_back(
            {"medium", "Security", "Data stores but no key vault: where do connection secrets live?", {}});
    if (unguarded_personal != 0)
        report.risks.push_back(
            {"high",
             "Data governance",
             fmt::format("{} data asset(s) have personal-looking fields but no policy or control attached",
                         unguarded_personal),
             {}});
    if (report.stale != 0)
        report.risks.push_back(
            {"low",
             "Freshness",
             fmt::format("{} element(s) were not found in the last sync (tagged stale)", report.stale),
             {}});
    if (report.ownership.total > 5) {
        const std::uint64_t percent = report.ownership.covered * 100 / report.ownership.total;
        if (percent < 50)
            report.risks.push_back(
                {"medium", "Ownership", fmt::format("Only {}% of systems and data have an owner", percent), {}});
    }
    std::ranges::stable_sort(report.risks, {},
                             [](const GovernanceFinding& risk) { return severity_rank(risk.severity); });

    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t infos = 0;
    for (const auto& issue : validate::validate_model(model)) {
        if (issue.severity == validate::Severity::error) ++errors;
        else if (issue.severity == validate::Severity::warning) ++warnings;
        else ++infos;
    }
    if (errors != 0) report.issues["errors"] = errors;
    if (infos != 0) report.issues["info"] = infos;
    if (warnings != 0) report.issues["warnings"] = warnings;

    const std::uint64_t average =
        (coverage_percent(report.ownership) + coverage_percent(report.documented) + coverage_percent(report.policy)) /
        3;
    std::int64_t penalty = 0;
    for (const GovernanceFinding& risk : report.risks)
        penalty += risk.severity == "high" ? 12 : risk.severity == "medium" ? 6 : 2;
    penalty += 5 * static_cast<std::int64_t>(std::min<std::uint64_t>(errors, 1'000'000'000));
    penalty += static_cast<std::int64_t>(std::min<std::uint64_t>(warnings, 20));
    const std::int64_t score = 60 + static_cast<std::int64_t>(average * 2 / 5) - penalty;
    report.score = static_cast<std::uint32_t>(std::clamp<std::int64_t>(score, 0, 100));
    return report;
}

std::string to_json_governance_overview(const GovernanceReport& report) {
    base::json::Writer writer(base::json::Layout::compact, 512 + 160 * report.risks.size());
    const auto write_counts = [&](const std::map<std::string, std::uint64_t>& counts) {
        writer.begin_object();
        for (const auto& [key, count] : counts) {
            writer.key(key);
            writer.number(count);
        }
        writer.end_object();
    };
    const auto write_coverage = [&](const Coverage& coverage) {
        writer.begin_object();
        writer.member("covered", coverage.covered);
        writer.member("total", coverage.total);
        writer.end_object();
    };
    writer.begin_object();
    writer.member("elements", report.elements);
    writer.member("relationships", report.relationships);
    writer.member("views", report.views);
    writer.key("by_domain");
    write_counts(report.by_domain);
    writer.key("ownership");
    write_coverage(report.ownership);
    writer.key("policy");
    write_coverage(report.policy);
    writer.key("documented");
    write_coverage(report.documented);
    writer.key("technologies");
    writer.begin_array();
    for (const auto& [technology, count] : report.technologies) {
        writer.begin_array();
        writer.string(technology);
        writer.number(count);
        writer.end_array();
    }
    writer.end_array();
    writer.key("decisions");
    writer.begin_array();
    for (const DecisionSummary& decision : report.decisions) {
        writer.begin_object();
        writer.member("id", decision.id);
        writer.member("title", decision.title);
        writer.member("status", decision.status);
        writer.member("date", decision.date);
        writer.end_object();
    }
    writer.end_array();
    writer.member("stale", report.stale);
    writer.member("external", report.external);
    writer.key("issues");
    write_counts(report.issues);
    writer.key("risks");
    writer.begin_array();
    for (const GovernanceFinding& risk : report.risks) {
        writer.begin_object();
        writer.member("severity", risk.severity);
        writer.member("category", risk.category);
        writer.member("message", risk.message);
        if (risk.element) {
            writer.member("element", *risk.element);
        }
        writer.end_object();
    }
    writer.end_array();
    writer.member("score", static_cast<std::uint64_t>(report.score));
    writer.end_object();
    return writer.take();
}

} // namespace quav::core::governance
