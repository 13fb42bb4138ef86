#include "base/shares.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <vector>

namespace quav::base {

std::size_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

void in_shares(std::size_t count, std::size_t least, const std::function<void(std::size_t, std::size_t)>& work) {
    constexpr std::size_t kMostThreads = 8;
    const std::size_t threads = count < least ? 1 : std::min(usable_cores(), kMostThreads);
    const std::size_t share = std::max<std::size_t>(1, (count + threads - 1) / threads);
    std::vector<std::future<void>> others;
    for (std::size_t from = share; from < count; from += share)
        others.push_back(std::async(std::launch::async, work, from, std::min(count, from + share)));
    std::exception_ptr failed;
    try {
        if (count != 0) work(0, std::min(count, share));
    } catch (...) {
        failed = std::current_exception();
    }
    for (auto& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

} // namespace quav::base
