// Room core/assist, the assistant: the records its panels receive (data-source answers, proposed
// descriptions) and the Genie spaces and serving endpoints its settings offer.
//
// A data source's answer to one question (Genie, Cortex and the like), as the pages show it: the
// answer in words, the query behind it and its result table.
#pragma once

#include "base/json/record.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::assist {

// A result cell; none when the source gave no value, which the pages show apart from "".
using ResultCell = std::optional<std::string>;

struct ContextAnswer {
    std::string source;
    std::string question;
    std::string text;
    std::string sql;
    std::vector<std::string> columns;
    std::vector<std::vector<ResultCell>> rows;
    std::vector<std::string> suggestions; // follow-up questions

    friend bool operator==(const ContextAnswer&, const ContextAnswer&) = default;
};

const base::json::RecordDesc& json_record(const ContextAnswer*);

} // namespace quav::core::assist
