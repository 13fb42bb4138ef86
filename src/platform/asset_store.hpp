// The page files inside the executable: every file of ui/ compressed as one Brotli stream at
// build time, keyed by its path with a leading "/". Nothing is read from disk at run time, so no
// page file can be swapped after the build. A look-up decompresses anew each time; the store
// holds no memory beyond the executable's image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

struct EmbeddedFile {
    std::string_view key; // "/index.html", "/js/core.js", ...
    std::span<const unsigned char> brotli;
    std::size_t size = 0; // uncompressed bytes
};

// The inline-script hash sources of one HTML file.
struct InlineHashes {
    std::string_view key;
    std::span<const std::string_view> hashes;
};

// What the generator emits. Both slot tables are perfect-hash indexes: slot
// `asset_key_hash(seed, key) % slots.size()` holds the entry's position, or -1.
struct AssetStoreDescriptor {
    std::span<const EmbeddedFile> entries;
    std::span<const std::int32_t> entry_slots;
    std::uint64_t entry_seed = 0;
    // "'sha256-<base64>'" for every script file, sorted.
    std::span<const std::string_view> script_hashes;
    std::span<const InlineHashes> inline_hashes;
    std::span<const std::int32_t> inline_slots;
    std::uint64_t inline_seed = 0;
};

// The store of the program's own ui/ folder.
[[nodiscard]] const AssetStoreDescriptor& embedded_assets();

class AssetStore {
public:
    explicit AssetStore(const AssetStoreDescriptor& descriptor) : descriptor_(&descriptor) {}

    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The uncompressed bytes, or nothing when the key is absent (or, which a build never
    // produces, the stream does not decode).
    [[nodiscard]] std::optional<std::string> lookup(std::string_view key) const;
    // The file's Brotli stream as built, or nothing when the key is absent: what a client that
    // accepts Brotli is sent as it is.
    [[nodiscard]] std::optional<std::span<const unsigned char>> compressed(std::string_view key) const {
        const EmbeddedFile* file = find(key);
        if (file == nullptr) return std::nullopt;
        return file->brotli;
    }
    // A quoted tag that changes whenever the file's bytes do, or nothing when the key is absent:
    // what a browser that kept the file sends back to learn whether its copy is still this one.
    [[nodiscard]] std::optional<std::string> entity_tag(std::string_view key) const;
    // The script-hash list followed by the page's own inline-script hashes.
    [[nodiscard]] std::vector<std::string_view> hashes_for_page(std::string_view key) const;
    [[nodiscard]] std::span<const EmbeddedFile> entries() const { return descriptor_->entries; }

private:
    [[nodiscard]] const EmbeddedFile* find(std::string_view key) const;

    const AssetStoreDescriptor* descriptor_;
};

} // namespace quav::platform
