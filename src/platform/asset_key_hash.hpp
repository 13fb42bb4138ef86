// The hash behind the asset store's key index. The build-time generator searches for a seed under
// which every key lands in a slot of its own; the program then finds a key with one probe. Both
// sides include this header so they can never disagree about the function.
#pragma once

#include <cstdint>
#include <string_view>

namespace quav::platform {

// FNV-1a over the key, started from the seed and finished with a 64-bit mix so that nearby seeds
// give unrelated slot layouts.
[[nodiscard]] constexpr std::uint64_t asset_key_hash(std::uint64_t seed, std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
}

} // namespace quav::platform
