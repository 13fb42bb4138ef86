// The model's pool of repeating texts: data types, column keys, kinds, technologies, tags,
// property keys and column names come back thousands of times in a large model ("STRING",
// "BIGINT", "uc.table_type"), and a record that holds a 32-bit handle instead of an owned
// string spends 4 bytes on each instead of 32 plus the text.
//
// Append-only: a text once interned keeps its handle and its bytes for the life of the process,
// so a handle stays valid in every undo state, version and copy of every model made meanwhile.
// Interning takes a lock; reading a handle's text takes none, since the bytes and the slot of a
// handle are written before the handle is handed out and never change after.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quav::core::model {

class TextPool {
public:
    using Handle = std::uint32_t;
    // The empty text has this handle in every pool, without being interned.
    static constexpr Handle kEmpty = 0;

    TextPool();
    ~TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The handle of `text`: the same for equal texts, from any thread.
    [[nodiscard]] Handle intern(std::string_view text);
    // The text of a handle this pool gave out; its bytes live as long as the pool.
    [[nodiscard]] std::string_view text(Handle handle) const;
    // How many distinct texts it holds, the empty text not counted.
    [[nodiscard]] std::size_t size() const;

    // The one pool the model's records use.
    [[nodiscard]] static TextPool& shared();

private:
    static constexpr std::size_t kSlotBits = 16;
    static constexpr std::size_t kSlotsPerSegment = std::size_t{1} << kSlotBits;
    static constexpr std::size_t kSegments = std::size_t{1} << (32 - kSlotBits);
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

    // An entry of the look-up table: the low half of its text's hash and its handle, or kEmpty.
    struct Entry {
        std::uint32_t hash = 0;
        Handle handle = kEmpty;
    };

    [[nodiscard]] std::string_view store(std::string_view text);
    [[nodiscard]] Entry& entry_for(std::uint64_t hash, std::string_view text);
    void grow();

    mutable std::mutex lock_;
    // Texts to handles, open addressing over one flat array at most half full: a probe reads 8
    // bytes and the text only when the hashes' halves agree. A node-based map took an allocation
    // and a node for each text, and a look-up chased a bucket, a node and the text; a workspace
    // mapping interns a hundred thousand distinct property keys.
    std::vector<Entry> entries_;                  // guarded by lock_
    std::vector<std::unique_ptr<char[]>> chunks_; // guarded by lock_
    std::size_t chunk_left_ = 0;                  // guarded by lock_
    char* chunk_next_ = nullptr;                  // guarded by lock_
    std::atomic<Handle> next_{1};
    // Slots are found without the lock: a segment, once published, is never moved or freed.
    std::array<std::atomic<std::string_view*>, kSegments> segments_{};
};

// A text held by its handle in the shared pool: 4 bytes, compared by handle.
class PooledText {
public:
    PooledText() = default;
    PooledText(std::string_view text) : handle_(TextPool::shared().intern(text)) {}
    PooledText(const std::string& text) : PooledText(std::string_view(text)) {}
    PooledText(const char* text) : PooledText(std::string_view(text)) {}

    [[nodiscard]] std::string_view view() const { return TextPool::shared().text(handle_); }
    // Both, so that a record's pooled field reads where an owned text did before.
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] bool empty() const { return handle_ == TextPool::kEmpty; }
    [[nodiscard]] std::size_t size() const { return view().size(); }
    [[nodiscard]] const char* data() const { return view().data(); }
    [[nodiscard]] bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    [[nodiscard]] bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    [[nodiscard]] TextPool::Handle handle() const { return handle_; }

    // Equal texts have equal handles in one pool, so the handle is the whole comparison.
    friend bool operator==(const PooledText&, const PooledText&) = default;
    friend bool operator==(const PooledText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const PooledText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const PooledText& a, const char* b) { return a.view() == b; }
    // Order is the texts' order, as names are listed; handles come in interning order.
    friend auto operator<=>(const PooledText& a, const PooledText& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const PooledText& a, std::string_view b) { return a.view() <=> b; }
    friend auto operator<=>(const PooledText& a, const std::string& b) { return a.view() <=> std::string_view(b); }
    friend auto operator<=>(const PooledText& a, const char* b) { return a.view() <=> std::string_view(b); }

    friend std::string operator+(std::string a, const PooledText& b) { return a.append(b.view()); }
    friend std::string operator+(const PooledText& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(const PooledText& a, const std::string& b) { return a.str().append(b); }
    friend std::string operator+(const PooledText& a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const char* a, const PooledText& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(char a, const PooledText& b) { return std::string(1, a).append(b.view()); }
    friend std::string operator+(const PooledText& a, char b) { return a.str() + b; }

private:
    TextPool::Handle handle_ = TextPool::kEmpty;
};

} // namespace quav::core::model

// A pooled text and an owned one meet as views, so that `std::ranges::find(columns, name,
// &Column::name)` compares them.
template <template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<quav::core::model::PooledText, std::string, TQual, UQual> {
    using type = std::string_view;
};
template <template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<std::string, quav::core::model::PooledText, TQual, UQual> {
    using type = std::string_view;
};
template <template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<quav::core::model::PooledText, std::string_view, TQual, UQual> {
    using type = std::string_view;
};
template <template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<std::string_view, quav::core::model::PooledText, TQual, UQual> {
    using type = std::string_view;
};

template <>
struct std::hash<quav::core::model::PooledText> {
    std::size_t operator()(const quav::core::model::PooledText& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};
