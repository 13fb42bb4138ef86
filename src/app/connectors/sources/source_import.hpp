// The one routine behind `source_import`: the reader of the source record's variant, run to its
// end, handing back an import for the merge or, for the work trackers, links to lay onto
// elements that already exist, with the messages the user sees.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "base/json/record.hpp"
#include "core/sources/source.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quav::app::connectors::sources {

// Element id -> the properties to set on it.
using ElementLinks = core::sources::WorkLinks;

// One element of the open model as a reader that links may see it.
using KnownElement = core::sources::ElementRef;

struct SourceOutcome {
    std::variant<core::merge::ImportResult, ElementLinks> outcome;
    std::vector<std::string> messages;
};

// One row per variant of the record, in its order: the tool word, the label the dialog shows,
// and the most items read when the record leaves `max` or `days` out.
struct SourceVariantInfo {
    std::string_view tool;
    std::string_view label;
    std::optional<std::uint64_t> default_limit;
};

[[nodiscard]] const SourceVariantInfo& source_variant_info(std::size_t index);

[[nodiscard]] core::model::CoreResult<SourceOutcome>
import_source(const core::sources::Source& source, const std::vector<KnownElement>& elements, const Progress& progress);

} // namespace quav::app::connectors::sources
