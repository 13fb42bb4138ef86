#include "base/reply_memory.hpp"

#include "base/heap_tops.hpp"

#include <malloc.h>

namespace quav::base {

void drop_reply(std::string& text) {
    if (text.capacity() < kLargeReplyBytes) {
        std::string().swap(text);
        return;
    }
    // Freed on the door's thread into the worker's heap that built it, which is cut at its top
    // then, as `malloc_trim` cuts only the main heap there.
    free_with_heap_top(text);
    malloc_trim(0);
}

void after_reply_sent(std::size_t sent) {
    if (sent >= kLargeReplyBytes) malloc_trim(0);
}

} // namespace quav::base
