// A saved version of the model. The model holds its versions as shared read-only records, so
// copying a model (every edit, every undo step) shares the snapshot texts instead of copying them.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <string>

namespace quav::core::model {

struct Version {
    std::string name;
    std::string saved_at; // UTC, YYYY-MM-DDTHH:MM:SSZ
    std::string note;
    std::uint64_t elements = 0; // counts of the saved model
    std::uint64_t relationships = 0;
    std::uint64_t views = 0;
    // The saved model as a whole pretty document, written from a copy without versions and
    // drafts. Not parsed when the model is read; only when the version is restored or compared.
    std::string snapshot;

    friend bool operator==(const Version&, const Version&) = default;
};

const base::json::RecordDesc& json_record(const Version*);

} // namespace quav::core::model
