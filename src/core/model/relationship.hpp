// A directed line between two elements, held by the model as a shared read-only record.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <string>

namespace quav::core::model {

using vocabulary::RelKind;

struct Relationship {
    std::string id;
    RelKind kind = RelKind::uses;
    std::string source;
    std::string target;
    std::string label;
    std::string technology;
    BoxedTextMap properties; // "derived": "true" marks a derived line

    friend bool operator==(const Relationship&, const Relationship&) = default;
};

const base::json::RecordDesc& json_record(const Relationship*);

} // namespace quav::core::model
