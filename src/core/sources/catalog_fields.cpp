/*
 * Reads single members of Atlas, Databricks, Alation and Collibra answers into labels or name
 * parts. The functions are independent and keep no state: each takes its input by reference or
 * view and builds a new container. A JSON list of the wrong type gives an empty result, and the
 * functions differ mainly in whether an empty entry is dropped or holds its place. The two that
 * return string views borrow from their argument, which must outlive the result.
 */
#include "core/sources/catalog_fields.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "core/sources/catalog_text.hpp"
#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

} // namespace

std::set<std::string> atlas_classification_labels(const Value& classifications) {
    std::set<std::string> labels;
    if (!classifications.is_array()) return labels;
    for (const Value& item : classifications) {
        std::string label = json_text_or_empty(item, "typeName");
        // The prefix is matched in upper case, so it has to go before lower-casing.
        // "MICROSOFT.PERSONAL_NAME" becomes "PERSONAL_NAME", then "PERSONAL NAME", then "personal
        // name".
        replace_every(label, "MICROSOFT.", "");
        std::ranges::replace(label, '_', ' ');
        label = base::to_lower(label);
        // A bare "MICROSOFT." is empty by now. Names that differed only in prefix, case or
        // underscores merge in the set.
        if (!label.empty()) labels.insert(std::move(label));
    }
    return labels;
}

std::vector<std::string> atlas_reference_labels(const Value& references,
                                                const std::map<std::string, std::string, std::less<>>& names) {
    std::vector<std::string> labels;
    if (!references.is_array()) return labels;
    for (const Value& reference : references) {
        const Value& display = member_or_null(reference, "displayText");
        // A text value settles the matter even when empty; the guid is tried only if "displayText"
        // is absent or not a string. Repeated labels are kept.
        if (display.is_string()) {
            if (!display.get_ref<const std::string&>().empty()) labels.push_back(display.get<std::string>());
            continue;
        }
        const auto found = names.find(json_text_or_empty(reference, "guid"));
        if (found != names.end() && !found->second.empty()) labels.push_back(found->second);
    }
    return labels;
}

std::vector<std::string> atlas_contact_labels(const Value& contacts) {
    std::vector<std::string> labels;
    if (!contacts.is_array()) return labels;
    for (const Value& contact : contacts) {
        std::string label = json_text_or_empty(contact, "info");
        // The id stands in when "info" is missing or empty.
        if (label.empty()) label = json_text_or_empty(contact, "id");
        if (!label.empty()) labels.push_back(std::move(label));
    }
    return labels;
}

std::vector<std::string> atlas_reference_names(const Value& references,
                                               const std::unordered_map<std::string, std::string>& resolved) {
    std::vector<std::string> names;
    if (!references.is_array()) return names;
    for (const Value& reference : references) {
        const Value& guid = member_or_null(reference, "guid");
        // The string reference taken below requires a string value, so other types must be skipped
        // first.
        if (!guid.is_string()) continue;
        const auto found = resolved.find(guid.get_ref<const std::string&>());
        // An empty resolved name is kept here, unlike in atlas_reference_labels.
        if (found != resolved.end()) names.push_back(found->second);
    }
    return names;
}

// Drops container words wherever they stand, by exact case: catalogs, main, schemas, sales,
// tables, orders gives main, sales, orders. The views point into the segments.
std::vector<std::string_view> databricks_path_parts(const std::vector<std::string>& segments) {
    static constexpr auto kContainers = std::to_array<std::string_view>({"views", "tables", "schemas", "catalogs"});
    std::vector<std::string_view> parts;
    for (const std::string& segment : segments)
        if (std::ranges::find(kContainers, segment) == kContainers.end()) parts.push_back(segment);
    return parts;
}

std::vector<std::string_view> alation_key_parts(std::string_view key) {
    std::vector<std::string_view> parts;
    const std::size_t first = key.find('.');
    // A key without a dot is just the data source, so nothing follows it.
    if (first == std::string_view::npos) return parts;
    key.remove_prefix(first + 1);
    // The piece is stored before the end test, so the last one is not lost: "7.a..b" gives "a", ""
    // and "b", and "7." gives one empty part.
    for (std::size_t dot = key.find('.');; dot = key.find('.')) {
        parts.push_back(key.substr(0, dot));
        if (dot == std::string_view::npos) break;
        key.remove_prefix(dot + 1);
    }
    return parts;
}

std::vector<std::string> alation_people(const Value& custom_fields) {
    std::vector<std::string> names;
    if (!custom_fields.is_array()) return names;
    for (const Value& field : custom_fields) {
        const std::string name = base::ascii_lower(json_text_or_empty(field, "field_name"));
        // A field counts when its name contains either word in any case, such as "Data Steward" or
        // "Business Owner".
        if (name.find("steward") == std::string::npos && name.find("owner") == std::string::npos) continue;
        const Value& values = member_or_null(field, "value");
        if (!values.is_array()) continue;
        for (const Value& item : values) {
            std::string text = json_text_or_empty(item, "name");
            // Falls back from name to type to id. An entry with none of them still adds an empty
            // text, so the result has one text per entry.
            if (text.empty()) text = json_text_or_empty(item, "otype");
            if (text.empty()) text = json_text_or_empty(item, "oid");
            names.push_back(std::move(text));
        }
    }
    return names;
}

// The result runs parallel to the ids: name i belongs to id i, which is why an unknown id adds an
// empty name instead of being skipped.
std::vector<std::string> collibra_display_names(const std::vector<std::string>& ids,
                                                const connectors::JsonIndex& assets) {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto found = assets.find(id);
        if (found == assets.end()) {
            names.emplace_back();
            continue;
        }
        std::string name = json_text_or_empty(*found->second, "displayName");
        // An asset with neither name also gives "", so an empty result does not prove that the id
        // was unknown.
        names.push_back(name.empty() ? json_text_or_empty(*found->second, "name") : std::move(name));
    }
    return names;
}

} // namespace quav::core::sources
