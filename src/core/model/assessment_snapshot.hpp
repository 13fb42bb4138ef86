// The tables and columns as one assessment run saw them. The next run over the same scope
// compares its own snapshot with this one to find renames, additions and drops.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::model {

struct SnapColumn {
    std::string name;
    // A stable id from the source platform when it has one, else "name:" and the lower-case name.
    std::string identity;
    // True when `identity` is the platform's stable id, so a rename is proven, not guessed.
    bool stable = false;
    std::string data_type;
    std::uint64_t ordinal = 0; // position among the table's columns, from 1

    friend bool operator==(const SnapColumn&, const SnapColumn&) = default;
};

struct SnapTable {
    std::string element; // id of the element that stands for the table
    std::string name;
    std::string stable_id;
    std::vector<SnapColumn> columns;

    friend bool operator==(const SnapTable&, const SnapTable&) = default;
};

const base::json::RecordDesc& json_record(const SnapColumn*);
const base::json::RecordDesc& json_record(const SnapTable*);

} // namespace quav::core::model
