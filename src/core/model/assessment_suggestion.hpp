// What an assessment run proposes (a foreign key, a column rename, a hop to fold away), with the
// evidence behind its score.
#pragma once

#include "base/json/record.hpp"
#include "core/model/assessment_words.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::model {

// One clue behind a suggestion's score.
struct Evidence {
    std::string signal; // a short word naming the kind of clue
    double weight = 0;  // 0 to 1 as the assessment makes it; always finite
    std::string detail; // a sentence for the user

    friend bool operator==(const Evidence&, const Evidence&) = default;
};

struct Suggestion {
    // "fk:{source}|{column}>{target}|{column}", "rename:{source}|{old}>{new}" or "hop:{}<{}" as
    // the assessment forms them; decisions refer to it together with the run's id.
    std::string id;
    SuggestionKind kind = SuggestionKind::foreign_key;
    std::string source;
    std::string source_column;
    std::string target;        // empty for a rename
    std::string target_column; // for a rename, the column's new name
    double score = 0;          // 0 to 1 as the assessment makes it; always finite
    Tier tier = Tier::hint;
    std::vector<Evidence> evidence;
    std::optional<CopyKind> hop; // only a collapse_hop suggestion has one
    std::string note;
    std::string source_identity;
    std::string target_identity;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

const base::json::RecordDesc& json_record(const Evidence*);
const base::json::RecordDesc& json_record(const Suggestion*);

// The value to store for a computed score or weight. The writer turns a float that is not finite
// into null and no reader takes null for a number, so a single NaN from a division by zero would
// leave a saved model that never opens again. NaN and -inf carry no confidence and become 0; +inf
// is full confidence and becomes 1. Finite values pass unchanged, out-of-range ones included:
// they read back as they are.
[[nodiscard]] double finite_score(double value);

} // namespace quav::core::model
