/*
 * Holds a model's tables and entities against its naming settings and returns the breaches as
 * findings. The entry point reads the settings, leaves early when no rule is set, and otherwise
 * walks the elements in model order under a lock. A record seen in the last run with equal
 * settings gives its kept findings; another record goes through a fresh checker, whose result is
 * stored. The order in which the checker runs its rules is the order of the findings.
 */
#include "core/naming/identifier_checks.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/naming/naming_settings.hpp"
#include "core/naming/reserved_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace quav::core::naming {
namespace {

using model::Column;
using model::Element;
using vocabulary::ElementKind;

// A rule field left out of this list would be ignored in a model that sets only that rule.
// `imported` counts although it finds nothing alone; such a model is walked without result.
bool every_rule_off(const NamingSettings& s) {
    return s.tables == CaseStyle::keep && s.columns == CaseStyle::keep && s.entities == CaseStyle::keep &&
           s.prefixes.empty() && s.max_length == 0 && s.pk.empty() && s.fk_suffix.empty() && !s.reserved && !s.imported;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    return fmt::format("{}", fmt::join(pieces, separator));
}

// Collects the findings of one element: make it, call check_element once, then take. It keeps a
// reference to the settings, which must outlive it.
class Checker {
public:
    explicit Checker(const NamingSettings& settings) : settings_(settings) {}

    void check_element(const Element& element) {
        // Entities get only the name check against their own style; prefixes, length, reserved
        // words, columns and keys concern tables.
        const CaseStyle style = element.kind == ElementKind::entity ? settings_.entities : settings_.tables;
        check_style(element, element.name, style, nullptr);
        if (element.kind == ElementKind::entity) return;
        check_table(element);
    }

    std::vector<NamingFinding> take() { return std::move(findings_); }
    [[nodiscard]] std::size_t count() const { return findings_.size(); }

private:
    void add(const Element& element, std::string message, std::optional<std::string> column,
             std::optional<std::string> suggested) {
        findings_.push_back({element.id, std::move(message), std::move(column), std::move(suggested)});
    }

    // A table's name, or one of its columns' names when `column` is given.
    void check_style(const Element& table, std::string_view name, CaseStyle style, const Column* column) {
        // A name is right when rewriting it changes nothing, so no separate test per style is
        // needed. For pascal, CustomerID splits into customer and id and comes back as CustomerId,
        // which makes it a finding with that suggestion. Under keep the name returns unchanged and
        // passes.
        std::string recased = apply_case_style(name, style);
        if (recased == name) return;
        const std::string_view label = case_style_label(style);
        if (column == nullptr) {
            add(table, fmt::format("{} is not {}", name, label), std::nullopt, std::move(recased));
        } else {
            add(table, fmt::format("{}.{} is not {}", table.name, column->name, label), column->name,
                std::move(recased));
        }
    }

    [[nodiscard]] bool too_long(std::string_view name) const {
        // The limit counts characters, not bytes: ten é take 20 bytes in UTF-8 and still fit a
        // limit of 10. A name exactly at the limit passes.
        return settings_.max_length > 0 && base::char_count(name) > settings_.max_length;
    }

    void check_table(const Element& table) {
        if (!settings_.prefixes.empty()) {
            const std::string lowered = base::ascii_lower(table.name);
            // Both sides are lowered, so DIM_Customer satisfies dim_. One matching prefix is
            // enough.
            const bool starts =
                std::any_of(settings_.prefixes.begin(), settings_.prefixes.end(),
                            [&](const std::string& p) { return lowered.starts_with(base::ascii_lower(p)); });
            if (!starts) {
                add(table, fmt::format("{} does not start with {}", table.name, joined(settings_.prefixes, ", ")),
                    std::nullopt, std::nullopt);
            }
        }
        if (too_long(table.name)) {
            add(table, fmt::format("{} is longer than {} characters", table.name, settings_.max_length), std::nullopt,
                std::nullopt);
        }
        if (settings_.reserved && is_reserved_word(table.name)) {
            add(table, fmt::format("{} is a SQL reserved word", table.name), std::nullopt, std::nullopt);
        }
        for (const Column& column : table.columns) {
            // Measures skip the column rules only; check_primary_key walks the columns again and
            // does see them.
            if (column.data_type == "measure") continue;
            check_column(table, column);
        }
        check_primary_key(table);
    }

    void check_column(const Element& table, const Column& column) {
        check_style(table, column.name, settings_.columns, &column);
        if (too_long(column.name)) {
            add(table, fmt::format("{}.{} is longer than {} characters", table.name, column.name, settings_.max_length),
                column.name, std::nullopt);
        }
        if (settings_.reserved && is_reserved_word(column.name)) {
            add(table, fmt::format("{}.{} is a SQL reserved word", table.name, column.name), column.name, std::nullopt);
        }
        if (column.key == model::ColumnKey::foreign && !settings_.fk_suffix.empty()) {
            // Unlike table prefixes, suffixes are compared with letter case, so Customer_ID does
            // not satisfy _id.
            const bool ends = std::any_of(settings_.fk_suffix.begin(), settings_.fk_suffix.end(),
                                          [&](const std::string& s) { return column.name.ends_with(s); });
            if (!ends) {
                add(table,
                    fmt::format("foreign key {}.{} does not end with {}", table.name, column.name,
                                joined(settings_.fk_suffix, " or ")),
                    column.name, std::nullopt);
            }
        }
    }

    // Measure columns count here: a key is a key whatever its type.
    void check_primary_key(const Element& table) {
        const Column* key = nullptr;
        for (const Column& column : table.columns) {
            if (column.key != model::ColumnKey::primary) continue;
            if (key != nullptr) return; // a composite key has no single expected name
            key = &column;
        }
        if (key == nullptr) return;
        std::optional<std::string> expected = key_name_template(settings_, table.name);
        // The comparison is exact, letter case included. With the template {table}_id,
        // dim_customer expects customer_id, so a key named id is a finding.
        if (!expected || *expected == key->name) return;
        // The message is built first because the call below moves the expected name away.
        std::string message =
            fmt::format("primary key of {} is {}, the standard says {}", table.name, key->name, *expected);
        add(table, std::move(message), key->name, std::move(expected));
    }

    const NamingSettings& settings_;
    std::vector<NamingFinding> findings_;
};

// Validation runs these checks after every edit, and an edit changes a handful of records: the
// findings of each record are kept while the record and the settings stay the same. Records
// are shared and never changed in place (a changed element is a new record), so the same
// pointer means the same names. The cache holds only the last model's records, so it never keeps
// more than one model alive.
struct FindingCache {
    struct Entry {
        // Holding the record keeps its address in use, so a new record cannot appear at the
        // address that serves as the key and be given old findings.
        model::Shared<Element> record;
        std::vector<NamingFinding> findings;
    };
    std::mutex mutex;
    NamingSettings settings;
    std::unordered_map<const Element*, Entry> by_record;
};

FindingCache& finding_cache() {
    static FindingCache cache;
    return cache;
}

} // namespace

std::vector<NamingFinding> check_identifiers(const model::Model& model) {
    NamingSettings settings = read_naming_settings(model);
    if (every_rule_off(settings)) return {};
    FindingCache& cache = finding_cache();
    // Held for the whole walk: the checker reads the cached settings by reference, and entries
    // move between maps as the loop runs.
    std::lock_guard lock(cache.mutex);
    // Findings depend on all the settings together, so a change in one field drops every entry.
    // Past this block only cache.settings may be read, since the local copy may have been moved
    // from.
    if (!(cache.settings == settings)) {
        cache.by_record.clear();
        cache.settings = std::move(settings);
    }
    // Entries move here as their records are visited. What stays behind, for records that are
    // gone, skipped or past the limit, is dropped when this map replaces the old one.
    std::unordered_map<const Element*, FindingCache::Entry> kept;
    kept.reserve(cache.by_record.size());
    std::vector<NamingFinding> findings;
    for (const auto& shared : model.elements) {
        // Tested between elements, so the last one adds its findings in full and the total can
        // pass the limit.
        if (findings.size() >= kFindingLimit) break;
        const Element& element = *shared;
        if (element.kind != ElementKind::table && element.kind != ElementKind::entity) continue;
        if (!cache.settings.imported && element.properties.contains(model::kSource)) continue;
        auto known = cache.by_record.find(&element);
        if (known == cache.by_record.end() || known->second.record != shared) {
            Checker checker(cache.settings);
            checker.check_element(element);
            known = cache.by_record.insert_or_assign(&element, FindingCache::Entry{shared, checker.take()}).first;
        }
        // The findings are copied before the extraction, which takes the entry out of the map and
        // ends the use of `known`. A record listed twice is therefore checked again the second
        // time, and its findings appear twice.
        findings.insert(findings.end(), known->second.findings.begin(), known->second.findings.end());
        kept.insert(cache.by_record.extract(known));
    }
    cache.by_record = std::move(kept);
    return findings;
}

} // namespace quav::core::naming
