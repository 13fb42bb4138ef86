// A Genie space's replies read into the assistant's answer record: the ids a new conversation
// or a follow-up gives back, why a message failed, and the answer of a completed message (its
// text attachments joined, the last query's SQL and result table, the suggested follow-ups).
// Pure and total: members of unexpected types are skipped.
#pragma once

#include "base/json/value.hpp"
#include "core/assist/context_answer.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace quav::core::databricks {

inline constexpr std::size_t kGenieRows = 50;

// The reason of a FAILED, CANCELLED or QUERY_RESULT_EXPIRED message; "no reason given" when none.
[[nodiscard]] std::string genie_failure_reason(const base::json::Value& message);

// Reads a query result's columns and first rows into the answer.
void read_genie_result(const base::json::Value& result, assist::ContextAnswer& answer);

// Fetches the result table of one query attachment into the answer (columns and rows emptied
// before); called once per query attachment that has an id, in attachment order.
using GenieResultFetch = std::function<void(const std::string& attachment_id, assist::ContextAnswer& answer)>;

// The answer of a completed message; `fetch` is not called for a query without an attachment id.
[[nodiscard]] assist::ContextAnswer assemble_genie_answer(const base::json::Value& message, const std::string& question,
                                                          const GenieResultFetch& fetch);

} // namespace quav::core::databricks
