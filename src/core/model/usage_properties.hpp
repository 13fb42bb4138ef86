// Usage statistics of a table or dataset, kept in its properties under "usage.": how often it
// was read and by how many readers, when it was last read, written and used (normalised
// date-times, see timestamp.hpp), and over how many days the figures were gathered. The
// catalogue and warehouse connectors write them; the data dictionary export reads
// "usage.last_used".
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quav::core::model {

// Figures as a source delivered them; a blank text means the source did not report it.
struct UsageCounts {
    std::string reads;
    std::string readers;
    std::string last_read;
    std::string last_write;
};

// "usage.last_used" becomes the later (byte order of the normalised texts) of the last read
// and the last write; it is removed when neither is known.
void set_last_used(base::json::TextMap& properties);
void set_last_used(BoxedTextMap& properties);

// Records a window of statistics without a read count: "usage.reads" is "0" unless present.
void write_usage_properties(base::json::TextMap& properties, std::uint32_t window_days);
void write_usage_properties(BoxedTextMap& properties, std::uint32_t window_days);

// Stores the reported figures, leaving the keys of unreported ones alone.
void usage_properties_from_counts(base::json::TextMap& properties, const UsageCounts& counts,
                                  std::optional<std::uint32_t> window_days);
void usage_properties_from_counts(BoxedTextMap& properties, const UsageCounts& counts,
                                  std::optional<std::uint32_t> window_days);

} // namespace quav::core::model
