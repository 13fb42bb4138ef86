// The slug of a diagram's name, which the diagram import step builds the ids of a file's views
// and elements from, so that a second import of the same file finds them again.
#pragma once

#include <string>
#include <string_view>

namespace quav::core::interchange {

// Lower-cased; letters and digits kept, each run of other characters one "-", none at either
// end; "diagram" when nothing is left. "Sales & Orders (v2)" gives "sales-orders-v2".
[[nodiscard]] std::string diagram_slug(std::string_view name);

} // namespace quav::core::interchange
