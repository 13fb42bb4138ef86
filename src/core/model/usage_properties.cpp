#include "core/model/usage_properties.hpp"

#include "core/datamodel/unicode_text.hpp"
#include "core/model/timestamp.hpp"

namespace quav::core::model {

using datamodel::trim_white_space;

void set_last_used(json::TextMap& properties) {
    std::optional<std::string> latest;
    for (std::string_view key : {"usage.last_read", "usage.last_write"}) {
        auto found = properties.find(key);
        if (found == properties.end()) continue;
        std::string candidate = normalize_timestamp(found->second);
        if (candidate.empty()) continue;
        if (!latest || candidate > *latest) latest = std::move(candidate);
    }
    if (latest) {
        properties.insert_or_assign("usage.last_used", std::move(*latest));
    } else {
        properties.erase("usage.last_used");
    }
}

void write_usage_properties(json::TextMap& properties, std::uint32_t window_days) {
    properties.try_emplace("usage.reads", "0");
    properties.insert_or_assign("usage.window_days", std::to_string(window_days));
    set_last_used(properties);
}

void usage_properties_from_counts(json::TextMap& properties, const UsageCounts& counts,
                                  std::optional<std::uint32_t> window_days) {
    if (auto reads = trim_white_space(counts.reads); !reads.empty())
        properties.insert_or_assign("usage.reads", std::string(reads));
    if (auto readers = trim_white_space(counts.readers); !readers.empty())
        properties.insert_or_assign("usage.readers", std::string(readers));
    if (!trim_white_space(counts.last_read).empty())
        properties.insert_or_assign("usage.last_read", normalize_timestamp(counts.last_read));
    if (!trim_white_space(counts.last_write).empty()) {
        properties.insert_or_assign("usage.last_write", normalize_timestamp(counts.last_write));
    }
    if (window_days) properties.insert_or_assign("usage.window_days", std::to_string(*window_days));
    set_last_used(properties);
}

} // namespace quav::core::model
