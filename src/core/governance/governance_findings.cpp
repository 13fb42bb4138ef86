#include "core/governance/governance_findings.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/governance_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/validate/flat_index.hpp"
#include "core/validate/resolved_ids.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <string_view>
#include <vector>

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

// The data assets whose rows a policy or a control governs: the stores, datasets, tables and data
// products. An entity is a logical shape, and a report or a model and its versions are read from
// those stores, so the policy coverage counts where the rows rest, each once.
bool is_governed_asset(ElementKind kind) {
    return vocabulary::is_data_asset(kind) && kind != ElementKind::entity && kind != ElementKind::report &&
           kind != ElementKind::ml_model && kind != ElementKind::model_version;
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

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` at `at` reads `word` (lower-case ASCII) once its ASCII letters are lowered.
bool lowered_starts_with(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (ascii_lower(text[at + i]) != word[i]) return false;
    return true;
}

enum class Personal : unsigned char { no, yes, not_ascii };

// The bytes at which the scan below looks closer: the words' first letters in either case, and
// bytes outside ASCII. Most bytes of a column name are none of these, and one look-up passes
// over them.
constexpr std::array<bool, 256> kLookCloser = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("abcepsABCEPS")) table[static_cast<unsigned char>(c)] = true;
    for (std::size_t byte = 0x80; byte < table.size(); ++byte) table[byte] = true;
    return table;
}();

// Whether `name` read in lower case contains one of the personal-data words, in one pass that
// lowers as it reads and looks further only at the words' first letters: a stress model has
// 200,000 columns, and a lowered copy of each name plus eight searches made this the review's
// largest cost. A name with a byte outside ASCII is left to the full Unicode lowering, which
// can change lengths; `lowered` says the name is lower-cased already, and such bytes are passed
// over (the words are ASCII).
Personal scan_personal_word(std::string_view name, bool lowered) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        if (!kLookCloser[static_cast<unsigned char>(c)]) continue;
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (lowered) continue;
            return Personal::not_ascii;
        }
        switch (ascii_lower(c)) {
        case 'e':
            if (lowered_starts_with(name, at, "email")) return Personal::yes;
            break;
        case 'p':
            if (lowered_starts_with(name, at, "phone") || lowered_starts_with(name, at, "password"))
                return Personal::yes;
            break;
        case 's':
            if (lowered_starts_with(name, at, "ssn") || lowered_starts_with(name, at, "salary")) return Personal::yes;
            break;
        case 'b':
            if (lowered_starts_with(name, at, "birth")) return Personal::yes;
            break;
        case 'a':
            if (lowered_starts_with(name, at, "address")) return Personal::yes;
            break;
        case 'c':
            if (lowered_starts_with(name, at, "card")) return Personal::yes;
            break;
        default: break;
        }
    }
    return Personal::no;
}

bool has_personal_word(std::string_view name) {
    const Personal found = scan_personal_word(name, false);
    if (found != Personal::not_ascii) return found == Personal::yes;
    return scan_personal_word(base::to_lower(name), true) == Personal::yes;
}

bool has_personal_tag(std::string_view key, std::string_view value) {
    static constexpr std::array<std::string_view, 4> kTagWords{"pii", "sensitive", "confidential", "personal"};
    if (contains_any(key, kTagWords)) return true;
    return contains_any(base::to_lower(value), kTagWords);
}

bool has_unmasked_personal_column(const model::Element& element) {
    for (const model::Column& column : element.columns) {
        bool personal = has_personal_word(column.name);
        for (auto entry = column.details.begin(); !personal && entry != column.details.end(); ++entry)
            personal = entry->first.starts_with(model::kTagPrefix) && has_personal_tag(entry->first, entry->second);
        if (personal && !column.details.contains("mask")) return true;
    }
    return false;
}

// Whether the properties name an owner. Most elements carry a handful of properties; reading
// them in order compares lengths before any text, where two look-ups by key call a text
// comparison at every step.
bool has_owner_property(const model::BoxedTextMap& properties) {
    constexpr std::size_t kFew = 4;
    if (properties.size() > kFew)
        return properties.contains(model::kOwner) || properties.contains(model::kDatabricksOwner);
    return std::ranges::any_of(properties, [](const auto& entry) {
        const std::string_view key = entry.first;
        return key == model::kOwner || key == model::kDatabricksOwner;
    });
}

// What the relationships say of each element, by the element numbers and kinds the validation
// run resolved them to: elements sharing an id share the number of the last of them, as they
// would share a key of text, and ends that name no element are passed over.
struct LineFacts {
    LineFacts(const model::Model& model, const validate::ResolvedIds& ids)
        : owned(model.elements.size(), false), governed(model.elements.size(), false),
          dependents(model.elements.size(), 0), dependencies(model.elements.size(), 0) {
        for (std::size_t at = 0; at < ids.line_kind.size(); ++at) {
            const std::uint32_t source = ids.source[at];
            const std::uint32_t target = ids.target[at];
            switch (ids.line_kind[at]) {
            case RelKind::owned_by: mark(owned, source); break;
            case RelKind::governed_by: mark(governed, source); break;
            case RelKind::uses:
            case RelKind::calls:
            case RelKind::reads:
            case RelKind::subscribes:
            case RelKind::depends_on:
            case RelKind::deployed_on:
                count(dependents, target);
                count(dependencies, source);
                break;
            case RelKind::data_flow:
            case RelKind::writes:
            case RelKind::publishes:
                count(dependents, source);
                count(dependencies, target);
                break;
            default: break;
            }
        }
    }

    static void mark(std::vector<bool>& flags, std::uint32_t element) {
        if (element != validate::ResolvedIds::kNoElement) flags[element] = true;
    }

    static void count(std::vector<std::uint64_t>& counts, std::uint32_t element) {
        if (element != validate::ResolvedIds::kNoElement) ++counts[element];
    }

    std::vector<bool> owned; // by an owned_by line here; owner properties are marked later
    std::vector<bool> governed;
    std::vector<std::uint64_t> dependents;
    std::vector<std::uint64_t> dependencies;
};

// A record's own fields span several cache lines, and the validation read only those on the
// first of them (id, kind, name, technology); the review's fields further in (tags, properties,
// columns) would each be a miss of their own.
void prefetch_record(const model::Element* element) {
    const auto* first = reinterpret_cast<const char*>(element);
    for (std::size_t offset = 0; offset < sizeof(model::Element); offset += 64) __builtin_prefetch(first + offset);
}

// The parts of a record the review reads that lie outside it on the heap. Of a large model's
// records, their descriptions and property trees are seldom still in the processor's caches once
// the validation has run; asked for a few records ahead, they arrive while the review reads the
// ones before.
void prefetch_parts(const model::Element& element) {
    __builtin_prefetch(element.description.data());
    if (!element.properties.empty()) __builtin_prefetch(element.properties.begin()->second.data());
}

// A table's columns lie in one block that the scan reads from end to end; asked for as a whole,
// the block arrives before the scan gets there instead of line by line as it goes. Of a very
// wide table only the first page is asked for, so that its columns do not push out of the caches
// the blocks the scan reads before it gets there.
void prefetch_columns(const model::Element& element) {
    constexpr std::ptrdiff_t kPage = 4096;
    const auto* first = reinterpret_cast<const char*>(element.columns.data());
    const auto* end = reinterpret_cast<const char*>(element.columns.data() + element.columns.size());
    if (end - first > kPage) end = first + kPage;
    for (const char* line = first; line < end; line += 64) __builtin_prefetch(line);
}

// What the review reads of the elements on their own, needing nothing the validation works out.
struct ElementFacts {
    static constexpr std::uint8_t kOwnerProperty = 1;
    static constexpr std::uint8_t kUnmaskedPersonal = 2;

    std::array<std::uint64_t, vocabulary::kDomainCount> domain_counts{};
    std::vector<std::pair<std::string_view, std::uint64_t>> technology_counts;
    std::vector<DecisionSummary> decisions;
    std::uint64_t application_elements = 0;
    std::uint64_t documented = 0;
    std::uint64_t stale = 0;
    std::uint64_t external = 0;
    bool has_identity_provider = false;
    bool has_key_vault = false;
    bool has_data_store = false;
    std::vector<std::uint8_t> flags; // by position: the bits above
};

ElementFacts read_element_facts(const model::Model& model) {
    ElementFacts facts;
    const std::size_t count = model.elements.size();
    facts.flags.assign(count, 0);
    validate::TextIndex technology_index(64);
    std::uint32_t last_technology = 0;
    constexpr std::size_t kAhead = 8;
    for (std::size_t at = 0; at < count; ++at) {
        if (at + kAhead < count) prefetch_record(model.elements[at + kAhead].get());
        if (at + kAhead / 2 < count) {
            const model::Element& ahead = *model.elements[at + kAhead / 2];
            prefetch_parts(ahead);
            if (is_governed_asset(ahead.kind)) prefetch_columns(ahead);
        }
        const model::Element& element = *model.elements[at];
        ++facts.domain_counts[static_cast<std::size_t>(vocabulary::kind_descriptor(element.kind).domain)];
        if (const auto technology = base::trim_white_space(element.technology); !technology.empty()) {
            // Elements made together (the tables of one import) mostly share a technology; the
            // same text as the element before needs no hashing.
            auto& counts = facts.technology_counts;
            if (counts.empty() || technology != counts[last_technology].first) {
                const auto [slot, fresh] =
                    technology_index.try_emplace(technology, static_cast<std::uint32_t>(counts.size()));
                if (fresh) counts.emplace_back(technology, 0);
                last_technology = *slot;
            }
            ++counts[last_technology].second;
        }
        if (element.kind == ElementKind::decision) {
            const auto status = element.properties.find(model::kAdrStatus);
            const auto date = element.properties.find(model::kAdrDate);
            facts.decisions.push_back(DecisionSummary{
                .id = element.id,
                .title = element.name,
                .status = status == element.properties.end() ? std::string("Proposed") : status->second.str(),
                .date = date == element.properties.end() ? std::string() : date->second.str(),
            });
        }
        if (is_application_element(element.kind)) ++facts.application_elements;
        facts.has_identity_provider = facts.has_identity_provider || element.kind == ElementKind::identity_provider;
        facts.has_key_vault = facts.has_key_vault || element.kind == ElementKind::key_vault;
        facts.has_data_store = facts.has_data_store || is_data_store(element.kind);
        if (has_owner_property(element.properties)) facts.flags[at] |= ElementFacts::kOwnerProperty;
        if (is_accountable(element.kind) && !base::trim_white_space(element.description).empty()) ++facts.documented;
        if (is_governed_asset(element.kind) && has_unmasked_personal_column(element))
            facts.flags[at] |= ElementFacts::kUnmaskedPersonal;
        if (!element.tags.empty()) {
            if (has_tag(element, "stale")) ++facts.stale;
            if (has_tag(element, "external")) ++facts.external;
        }
    }
    return facts;
}

// The review's own walk over the elements (their technologies, properties, descriptions and,
// the largest read, every column of every data asset) shares nothing with the validation's, and
// on a large model costs about as much; from this many elements on, it runs on a second thread
// while the validation runs on this one. Below it a thread costs more than it saves.
constexpr std::size_t kElementsForSecondThread = 2000;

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

    std::future<ElementFacts> element_read;
    if (model.elements.size() >= kElementsForSecondThread)
        element_read = std::async(std::launch::async, read_element_facts, std::cref(model));
    // The validation resolves every id of the model anyway; the review reads its element numbers
    // rather than indexing the ids again, so it adds only its own walk to the validation's. It
    // needs only how many issues there are, so none is written out.
    validate::ResolvedIds ids;
    const validate::IssueCounts issues = validate::count_validation_issues(model, ids);
    LineFacts facts(model, ids);
    ElementFacts read = element_read.valid() ? element_read.get() : read_element_facts(model);

    const std::size_t count = model.elements.size();
    // Ownership needs every owner property marked first: elements sharing an id share it.
    for (std::size_t at = 0; at < count; ++at)
        if ((read.flags[at] & ElementFacts::kOwnerProperty) != 0) facts.owned[ids.element[at]] = true;
    std::vector<std::uint32_t> accountable;
    accountable.reserve(count);
    std::uint64_t unguarded_personal = 0;
    constexpr std::size_t kAhead = 8;
    for (std::size_t at = 0; at < count; ++at) {
        if (at + kAhead < count) __builtin_prefetch(model.elements[at + kAhead].get());
        const model::Element& element = *model.elements[at];
        const std::uint32_t self = ids.element[at];
        const bool is_accountable_element = is_accountable(element.kind);
        if (is_accountable_element) accountable.push_back(self);
        if (is_governed_asset(element.kind)) {
            ++report.policy.total;
            if (facts.governed[self]) ++report.policy.covered;
            else if ((read.flags[at] & ElementFacts::kUnmaskedPersonal) != 0) ++unguarded_personal;
        }

        const std::uint64_t dependents = facts.dependents[self];
        if (dependents >= 5 && is_accountable_element && !element.properties.contains(model::kRedundancy) &&
            !has_tag(element, "redundant") && !has_tag(element, "ha"))
            report.risks.push_back(GovernanceFinding{
                .severity = dependents >= 10 ? "high" : "medium",
                .category = "Reliability",
                .message = fmt::format(
                    "{} is depended on by {} elements with no redundancy recorded (single point of failure?)",
                    element.name, dependents),
                .element = element.id,
            });
        const std::uint64_t dependencies = facts.dependencies[self];
        if (dependencies >= 8)
            report.risks.push_back(GovernanceFinding{
                .severity = "medium",
                .category = "Architecture",
                .message =
                    fmt::format("{} depends on {} elements; consider decomposing it", element.name, dependencies),
                .element = element.id,
            });
    }
    report.decisions = std::move(read.decisions);
    report.documented.covered = read.documented;
    report.stale = read.stale;
    report.external = read.external;
    const auto& domain_counts = read.domain_counts;
    auto& technology_counts = read.technology_counts;
    const std::uint64_t application_elements = read.application_elements;
    const bool has_identity_provider = read.has_identity_provider;
    const bool has_key_vault = read.has_key_vault;
    const bool has_data_store = read.has_data_store;
    report.ownership.total = accountable.size();
    report.documented.total = accountable.size();
    for (const std::uint32_t self : accountable)
        if (facts.owned[self]) ++report.ownership.covered;
    for (const auto domain : vocabulary::all_domains())
        if (const std::uint64_t count = domain_counts[static_cast<std::size_t>(domain)]; count != 0)
            report.by_domain.emplace(vocabulary::domain_descriptor(domain).label, count);
    // Texts are copied for the few that are kept only.
    const auto kept = std::min(technology_counts.size(), kMostTechnologies);
    std::ranges::partial_sort(technology_counts, technology_counts.begin() + static_cast<std::ptrdiff_t>(kept),
                              [](const auto& a, const auto& b) {
                                  if (a.second != b.second) return a.second > b.second;
                                  return a.first < b.first;
                              });
    report.technologies.reserve(kept);
    for (std::size_t at = 0; at < kept; ++at)
        report.technologies.emplace_back(std::string(technology_counts[at].first), technology_counts[at].second);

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

    const auto [errors, warnings, infos] = issues;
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
