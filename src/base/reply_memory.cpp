#include "base/reply_memory.hpp"

#include <malloc.h>

namespace quav::base {

void drop_reply(std::string& text) {
    const bool large = text.capacity() >= kLargeReplyBytes;
    std::string().swap(text);
    if (large) malloc_trim(0);
}

} // namespace quav::base
