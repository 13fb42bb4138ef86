// Where an ELT connection loads: its destination's kind and configuration with the schema it
// writes into, turned into the one warehouse location the model links the job to.
#pragma once

#include "base/json/value.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::schedulers {

// None for an empty namespace, a BigQuery destination without a project, or a warehouse
// without a host and a database.
[[nodiscard]] std::optional<LoadTarget> elt_destination_namespace(std::string_view kind,
                                                                  const base::json::Value& configuration,
                                                                  std::string_view name_space);

// "google_analytics_4" -> "Google Analytics 4": pieces between "_", "-" and blanks, each with
// its first character upper-cased, joined by single blanks.
[[nodiscard]] std::string split_words_join(std::string_view text);

} // namespace quav::core::schedulers
