/*
 * Copies the text between matches and the replacements into a fresh string, which the in-place
 * form then assigns back.
 */
#include "base/replace_all.hpp"

namespace quav::base {

std::string replaced_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t done = 0;
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
        out.append(text, done, at - done).append(to);
        // An empty `from` would leave `done` where it was and the loop would never end.
        done = at + from.size();
    }
    return out.append(text, done);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (text.find(from) == std::string::npos) return;
    text = replaced_all(text, from, to);
}

} // namespace quav::base
