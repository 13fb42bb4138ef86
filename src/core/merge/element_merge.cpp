#include "core/merge/element_merge.hpp"

#include "base/unicode_text.hpp"
#include "core/merge/identity.hpp"
#include "core/model/property_keys.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace quav::core::merge {

namespace {

bool has_tag(const std::vector<std::string>& tags, std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void append_missing_tags(std::vector<std::string>& tags, std::vector<std::string>& imported) {
    for (std::string& tag : imported) {
        if (!has_tag(tags, tag)) tags.push_back(std::move(tag));
    }
}

// Adds to `existing` each natural key of `imported` that it does not hold yet. Keys are compared
// one by one: comparing the imported value as one text made a multi-key value ("a,b") never
// equal to any single piece, so every re-sync appended it again and the value kept growing.
void merge_identity_value(std::string& existing, std::string_view imported) {
    std::vector<std::string> held;
    for (std::string_view piece : comma_pieces(existing)) held.emplace_back(piece);
    for (std::string_view key : comma_pieces(imported)) {
        if (key.empty()) continue;
        const bool known =
            std::ranges::any_of(held, [&](const std::string& h) { return base::ascii_equal_ignoring_case(h, key); });
        if (known) continue;
        if (base::trim_white_space(existing).empty()) existing.clear();
        else existing += ',';
        existing += key;
        held.emplace_back(key);
    }
}

// A key another source marks on a column the element holds unmarked is taken, as a stitch takes
// every other empty field: a later SQL file's ALTER TABLE that adds the keys of an earlier file's
// tables comes as that file's own source.
void fill_missing_keys(model::ColumnBlock& held, const model::ColumnBlock& imported) {
    const model::ColumnBlock::List& theirs = imported;
    for (std::size_t at = 0; at < held.size(); ++at) {
        // Read through the shared block first: most stitches mark nothing, and an edit copies it.
        const model::Column& column = std::as_const(held)[at];
        if (!column.key.empty()) continue;
        const auto other = std::ranges::find(theirs, column.name, &model::Column::name);
        if (other == theirs.end() || other->key.empty()) continue;
        model::Column& marked = held[at];
        marked.key = other->key;
        if (marked.key == model::ColumnKey::primary) marked.nullable = false;
    }
}

} // namespace

void update_element_from_import(model::Element& existing, model::Element imported) {
    existing.kind = imported.kind;
    existing.name = std::move(imported.name);
    if (!imported.description.empty()) existing.description = std::move(imported.description);
    if (!imported.technology.empty()) existing.technology = std::move(imported.technology);
    if (imported.parent) existing.parent = std::move(imported.parent);
    if (!imported.columns.empty()) existing.columns = std::move(imported.columns);
    for (const auto& [key, value] : imported.properties) existing.properties.insert_or_assign(key, value);
    // The element came back, so whatever made it stale is over.
    std::erase(existing.tags, kStaleTag);
    append_missing_tags(existing.tags, imported.tags);
}

bool update_keeps_element(const model::Element& existing, const model::Element& imported, std::string_view source) {
    if (existing.kind != imported.kind || existing.name != imported.name) return false;
    if (!imported.description.empty() && imported.description != existing.description) return false;
    if (!imported.technology.empty() && imported.technology != existing.technology) return false;
    if (imported.parent && imported.parent != existing.parent) return false;
    if (!imported.columns.empty() && imported.columns != existing.columns) return false;
    const auto held_source = existing.properties.find(model::kSource);
    if (held_source == existing.properties.end() || held_source->second != source) return false;
    // Both maps are in key order, so one walk along the held keys finds every imported one.
    auto held = existing.properties.begin();
    for (const auto& [key, value] : imported.properties) {
        if (key == model::kSource) continue;
        int order = 1;
        for (; held != existing.properties.end(); ++held) {
            order = held->first.compare(key);
            if (order >= 0) break;
        }
        if (order != 0 || held->second != value) return false;
        ++held;
    }
    // Removing the tag and appending it again may or may not end where it began; the caller's
    // comparison tells.
    if (has_tag(existing.tags, kStaleTag)) return false;
    return std::ranges::all_of(imported.tags, [&](const std::string& tag) { return has_tag(existing.tags, tag); });
}

void stitch_element(model::Element& existing, model::Element imported, std::string_view source) {
    if (existing.description.empty()) existing.description = std::move(imported.description);
    if (existing.technology.empty()) existing.technology = std::move(imported.technology);
    if (existing.columns.empty()) existing.columns = std::move(imported.columns);
    else fill_missing_keys(existing.columns, imported.columns);
    if (!existing.parent) existing.parent = std::move(imported.parent);
    for (const auto& [key, value] : imported.properties) {
        // The element keeps naming the source that delivered it by its own id.
        if (key == model::kSource) continue;
        auto held = existing.properties.find(key);
        if (held == existing.properties.end()) {
            existing.properties.emplace(key, value);
            continue;
        }
        if (!key.starts_with(model::kIdentityPrefix)) continue;
        std::string merged = held->second;
        merge_identity_value(merged, value);
        existing.properties.insert_or_assign(key, merged);
    }

    std::string seen_by = existing.properties[model::kSeenBy];
    auto note = [&seen_by](std::string_view name) {
        for (std::string_view piece = seen_by;;) {
            const auto comma = piece.find(',');
            if (piece.substr(0, comma) == name) return;
            if (comma == std::string_view::npos) break;
            piece.remove_prefix(comma + 1);
        }
        if (!seen_by.empty()) seen_by += ',';
        seen_by += name;
    };
    if (auto own = existing.properties.find(model::kSource); own != existing.properties.end())
        note(std::string(own->second));
    note(source);
    existing.properties.insert_or_assign(model::kSeenBy, seen_by);

    // Unlike an update, a stitch does not clear "stale": the existing element's own source
    // has not returned it.
    append_missing_tags(existing.tags, imported.tags);
}

} // namespace quav::core::merge
