#include "base/heap_tops.hpp"

#include "base/reply_memory.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace quav::base {
namespace {

constexpr std::size_t kText = 8 * 1024 * 1024;

long resident_bytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A text as large as a save's, written on a thread of its own so that it is the last block of that
// thread's heap, as a worker's reply is; under the process's settings, where a block that size
// comes from the heap and freeing it alone leaves the heap's top resident. Each way of letting it
// go gives that top back: the reply dropped on another thread (a door's), the text freed with
// its heap's top, and the worker cutting its own heap after freeing it plainly.
TEST(HeapTops, ATextFreedAtTheTopOfAWorkersHeapGoesBackToTheSystem) {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
    struct Case {
        const char* what;
        bool on_the_worker;
        std::function<void(std::string&)> let_go;
    };
    const Case cases[] = {
        {"a large reply dropped on another thread", false, [](std::string& text) { drop_reply(text); }},
        {"freed with its heap's top", false, [](std::string& text) { free_with_heap_top(text); }},
        {"freed plainly, the worker's heap then cut", true,
         [](std::string& text) {
             std::string().swap(text);
             malloc_trim(0);
             cut_own_heap_top();
         }},
    };
    for (const auto& c : cases) {
        std::string text;
        long before = 0;
        long after = 0;
        std::thread worker([&] {
            text.assign(kText, 'x');
            if (!c.on_the_worker) return;
            before = resident_bytes();
            c.let_go(text);
            after = resident_bytes();
        });
        worker.join();
        if (!c.on_the_worker) {
            before = resident_bytes();
            c.let_go(text);
            after = resident_bytes();
        }
        EXPECT_TRUE(text.empty()) << c.what;
        EXPECT_GT(before - after, static_cast<long>(kText / 2)) << c.what;
    }
}

} // namespace
} // namespace quav::base
