/*
 * Records the length before appending the padding, so `view()` leaves it out.
 */
#include "base/json/padded_text.hpp"

namespace quav::base::json {

PaddedText::PaddedText(std::string text) : storage_(std::move(text)), size_(storage_.size()) {
    storage_.append(kTextPadding, '\0');
}

} // namespace quav::base::json
