// What a successful edit gives back: the id of what it made, for the pages to select or report.
#pragma once

#include <optional>
#include <string>

namespace quav::core::edit {

struct EditOutcome {
    // As a rule the id of the created element, relationship or view; paste gives the new
    // element ids joined by ","; none for edits that make nothing.
    std::optional<std::string> created;

    friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

} // namespace quav::core::edit
