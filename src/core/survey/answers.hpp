// The answers file an owner's survey form downloads and sends back. It arrives from outside the
// program, from anyone who holds a form, so the reader takes any text and either returns the
// record or refuses the whole file with the JSON reader's own message.
#pragma once

#include "base/json/record.hpp"

#include <map>
#include <string>
#include <string_view>

namespace quav::core::survey {

// Element id -> question key -> the text of that field, both levels in byte order of the keys.
using AnswerMap = std::map<std::string, base::json::TextMap, std::less<>>;

struct Answers {
    std::string campaign; // the id of the campaign whose form wrote the file
    std::string owner;    // the owner the form was made for; empty when left out
    AnswerMap answers;

    friend bool operator==(const Answers&, const Answers&) = default;
};

const base::json::RecordDesc& json_record(const Answers*);

// One whole answers file: white space may surround the record, nothing else may follow it. The
// `answered_at` the forms write, and any other member, is skipped; nothing is checked against a
// model or a campaign here.
[[nodiscard]] base::json::Result<Answers> read_answers_text(std::string_view text);

} // namespace quav::core::survey
