/*
 * Answers look-ups in the embedded file table by hashing a key to one slot and comparing the key
 * found there. Both `lookup` and `entity_tag` go through `find`, while `hashes_for_page` runs the
 * same probe over the inline-hash table with that table's own seed. The store only keeps a pointer
 * to its descriptor, so the descriptor must outlive it.
 */
#include "platform/asset_store.hpp"

#include "platform/asset_key_hash.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

namespace quav::platform {

namespace {

// The seed must be the one `slots` was laid out with. With 8 slots, a hash of 21 reads slot 5, and
// no other slot is tried.
template <class Item, class KeyOf>
const Item* probe(std::span<const Item> items, std::span<const std::int32_t> slots, std::uint64_t seed,
                  std::string_view key, KeyOf key_of) {
    // An empty table would make the modulo below divide by zero.
    if (slots.empty())
        return nullptr;
    const std::int32_t at = slots[asset_key_hash(seed, key) % slots.size()];
    if (at < 0 || static_cast<std::size_t>(at) >= items.size())
        return nullptr;
    const Item& item = items[static_cast<std::size_t>(at)];
    // The slot only says where the key would be; a key outside the store may share it.
    return key_of(item) == key ? &item : nullptr;
}

} // namespace

const EmbeddedFile* AssetStore::find(std::string_view key) const {
    return probe(descriptor_->entries, descriptor_->entry_slots, descriptor_->entry_seed, key,
                 [](const EmbeddedFile& file) { return file.key; });
}

std::optional<std::string> AssetStore::lookup(std::string_view key) const {
    const EmbeddedFile* file = find(key);
    if (file == nullptr)
        return std::nullopt;
    std::string out(file->size, '\0');
    // Goes in as the room in `out` and comes back as the bytes written, so a stream shorter than
    // `size` is refused rather than returned with trailing zeros.
    std::size_t decoded = out.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(file->brotli.size(), file->brotli.data(), &decoded,
                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file->size)
        return std::nullopt;
    return out;
}

std::optional<std::string> AssetStore::entity_tag(std::string_view key) const {
    const EmbeddedFile* file = find(key);
    if (file == nullptr)
        return std::nullopt;
    // The stream is the file as built, so hashing it needs no decoding.
    const std::string_view stream(reinterpret_cast<const char*>(file->brotli.data()), file->brotli.size());
    // The quotes belong to the tag. The size is in hexadecimal: 255 bytes end the tag in `-ff`.
    return fmt::format("\"{:016x}-{:x}\"", asset_key_hash(0, stream), file->size);
}

// The views point at the descriptor's text. A page without an inline entry gets the shared script
// list alone.
std::vector<std::string_view> AssetStore::hashes_for_page(std::string_view key) const {
    std::vector<std::string_view> hashes(descriptor_->script_hashes.begin(), descriptor_->script_hashes.end());
    const InlineHashes* own = probe(descriptor_->inline_hashes, descriptor_->inline_slots, descriptor_->inline_seed,
                                    key, [](const InlineHashes& page) { return page.key; });
    if (own != nullptr)
        hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
    return hashes;
}

} // namespace quav::platform
