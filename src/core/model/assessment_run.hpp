// One assessment run: what it covered and how deep, the snapshot it took, what it found and
// its counts.
#pragma once

#include "base/json/record.hpp"
#include "core/model/assessment_change.hpp"
#include "core/model/assessment_scope.hpp"
#include "core/model/assessment_snapshot.hpp"
#include "core/model/assessment_suggestion.hpp"
#include "core/model/assessment_words.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::model {

struct Summary {
    std::uint64_t tables = 0;
    std::uint64_t columns = 0;
    std::uint64_t stable_columns = 0;
    std::uint64_t known_keys = 0;
    std::uint64_t confirmed_renames = 0;
    std::uint64_t proposed_renames = 0;
    std::uint64_t suggestions = 0;

    friend bool operator==(const Summary&, const Summary&) = default;
};

struct Run {
    std::string id; // "assess-{n}" from the model's id counter
    std::string at; // as the caller gave it; not checked
    std::string by;
    Scope scope;
    Depth depth = Depth::metadata;
    // The latest earlier run over the same scope whose snapshot held tables, compared with this one.
    std::optional<std::string> previous;
    // Only the newest run of a scope keeps tables here; older ones are emptied when it is added.
    std::vector<SnapTable> snapshot;
    std::vector<Change> changes;
    std::vector<Suggestion> suggestions;
    Summary summary;
    std::vector<std::string> notes;

    friend bool operator==(const Run&, const Run&) = default;
};

const base::json::RecordDesc& json_record(const Summary*);
const base::json::RecordDesc& json_record(const Run*);

} // namespace quav::core::model
