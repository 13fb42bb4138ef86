/*
 * Keeps the usage keys of a property map in step with each other, with one set of templates
 * serving both map types. The public overloads only choose the map type. Both writing steps store
 * their figures first and end by working out the last-used moment from whatever last read and last
 * write the map then holds. That key is therefore derived: a value put there directly is replaced
 * or removed by the next call.
 */
#include "core/model/usage_properties.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/timestamp.hpp"

namespace quav::core::model {

using base::trim_white_space;

namespace {

// The same writes into a text map and into an element's or a line's packed map.
template <class Map>
void set_last_used_in(Map& properties) {
    std::optional<std::string> latest;
    // A key that is absent or normalises to nothing does not take part, so one known moment is
    // enough to give a result.
    for (std::string_view key : {kUsageLastRead, kUsageLastWrite}) {
        auto found = properties.find(key);
        if (found == properties.end()) continue;
        // Both moments must have the same form before they are compared as text: "2024-04-30"
        // becomes "2024-04-30 00:00:00", which sorts before "2024-05-01 10:00:00".
        std::string candidate = normalize_timestamp(found->second);
        if (candidate.empty()) continue;
        if (!latest || candidate > *latest) latest = std::move(candidate);
    }
    if (latest) {
        properties.insert_or_assign(std::string(kUsageLastUsed), std::move(*latest));
    } else {
        // Without this an earlier result would outlive the moments it came from.
        properties.erase(std::string(kUsageLastUsed));
    }
}

template <class Map>
void write_usage_in(Map& properties, std::uint32_t window_days) {
    // Keeps a count that is already there, while the window below is overwritten on every call.
    properties.try_emplace(std::string(kUsageReads), "0");
    properties.insert_or_assign(std::string(kUsageWindowDays), std::to_string(window_days));
    set_last_used_in(properties);
}

template <class Map>
void usage_from_counts_in(Map& properties, const UsageCounts& counts, std::optional<std::uint32_t> window_days) {
    // The trimmed text is what gets stored, so " 9 " is kept as "9".
    if (auto reads = trim_white_space(counts.reads); !reads.empty())
        properties.insert_or_assign(std::string(kUsageReads), std::string(reads));
    if (auto readers = trim_white_space(counts.readers); !readers.empty())
        properties.insert_or_assign(std::string(kUsageReaders), std::string(readers));
    if (!trim_white_space(counts.last_read).empty())
        properties.insert_or_assign(std::string(kUsageLastRead), normalize_timestamp(counts.last_read));
    if (!trim_white_space(counts.last_write).empty()) {
        properties.insert_or_assign(std::string(kUsageLastWrite), normalize_timestamp(counts.last_write));
    }
    if (window_days) properties.insert_or_assign(std::string(kUsageWindowDays), std::to_string(*window_days));
    // Must come after the writes above. It also takes in moments stored by earlier calls, so a
    // call that reports only a write is still weighed against the older read.
    set_last_used_in(properties);
}

} // namespace

void set_last_used(base::json::TextMap& properties) { set_last_used_in(properties); }
void set_last_used(BoxedTextMap& properties) { set_last_used_in(properties); }

void write_usage_properties(base::json::TextMap& properties, std::uint32_t window_days) {
    write_usage_in(properties, window_days);
}
void write_usage_properties(BoxedTextMap& properties, std::uint32_t window_days) {
    write_usage_in(properties, window_days);
}

void usage_properties_from_counts(base::json::TextMap& properties, const UsageCounts& counts,
                                  std::optional<std::uint32_t> window_days) {
    usage_from_counts_in(properties, counts, window_days);
}
void usage_properties_from_counts(BoxedTextMap& properties, const UsageCounts& counts,
                                  std::optional<std::uint32_t> window_days) {
    usage_from_counts_in(properties, counts, window_days);
}

} // namespace quav::core::model
