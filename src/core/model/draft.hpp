// A draft: a copy of the model changed apart from it. Held by the model as a shared read-only
// record, so its two model texts are shared by every copy of the model.
#pragma once

#include "base/json/record.hpp"

#include <optional>
#include <string>

namespace quav::core::model {

struct Draft {
    std::string name;
    std::string created_at; // UTC, YYYY-MM-DDTHH:MM:SSZ
    std::string note;
    std::string source; // the import that produced it; empty for a draft made by hand
    // Whole pretty documents written from copies without versions and drafts: the main model
    // when the draft was made, and the draft's own model. Parsed only when the draft is opened,
    // compared or applied.
    std::string base;
    std::string model;
    std::optional<std::string> target; // due date YYYY-MM-DD; none until set

    friend bool operator==(const Draft&, const Draft&) = default;
};

const base::json::RecordDesc& json_record(const Draft*);

} // namespace quav::core::model
