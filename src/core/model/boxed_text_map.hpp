// A text map packed into one allocation behind one pointer, for records held by the million that
// mostly carry none or one or two entries (a column's details): 8 bytes when empty, and one small
// block when not, instead of a map, its vector and a pair of strings. The keys repeat across the
// model (stable_id, transform, tag.pii) and are pooled; the values are stored side by side.
//
// A small block, the kind that repeats with the same entries across a model, is held once in
// the text pool and shared by every map that holds those entries, once it has been met again on
// the thread that made it; it is never freed, so a view read from it outlives the map.
//
// It reads as a text map does (find, at, contains, iteration in ascending byte order of the keys,
// size, ==), handing out views of its texts; a change packs the block anew, so like a text map it
// invalidates iterators and the views read from it.
#pragma once

#include "base/json/record.hpp"
#include "base/json/text_map.hpp"
#include "core/model/text_pool.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::model {

// A view of one of the map's texts that reads wherever an owned text did (`std::string value =
// found->second`, a `const std::string&` parameter), copying only there; everywhere else it is a
// plain view, invalidated by a change of the map as a reference into a text map is.
class TextView : public std::string_view {
public:
    TextView() = default;
    TextView(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(view()); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] std::string_view view() const { return *this; }

    friend std::string operator+(std::string a, TextView b) { return a.append(b); }
    friend std::string operator+(TextView a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(TextView a, const std::string& b) { return a.str().append(b); }
    friend std::string operator+(TextView a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const char* a, TextView b) { return std::string(a).append(b); }
    friend std::string operator+(TextView a, char b) { return a.str() + b; }
    friend std::string operator+(char a, TextView b) { return std::string(1, a).append(b); }
};

class BoxedTextMap {
public:
    using TextMap = base::json::TextMap;
    using key_type = TextView;
    using mapped_type = TextView;
    using value_type = std::pair<TextView, TextView>;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = BoxedTextMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct Arrow {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };
        using pointer = Arrow;

        const_iterator() = default;
        [[nodiscard]] value_type operator*() const { return map_->entry(at_); }
        [[nodiscard]] Arrow operator->() const { return {**this}; }
        [[nodiscard]] value_type operator[](difference_type n) const { return map_->entry(at_ + static_cast<std::size_t>(n)); }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {map_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {map_, at_--}; }
        const_iterator& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= static_cast<std::size_t>(n), *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        friend class BoxedTextMap;
        const_iterator(const BoxedTextMap* map, std::size_t at) : map_(map), at_(at) {}
        const BoxedTextMap* map_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = const_iterator;

    // What `details[key]` hands back: the value to read, or to set with `=`.
    class Slot {
    public:
        Slot& operator=(std::string_view value) {
            map_->insert_or_assign(key_, value);
            return *this;
        }
        // Sets this key to the other slot's value, as assigning one map entry to another does.
        Slot& operator=(const Slot& other) { return *this = other.view(); }
        Slot(const Slot&) = default;
        Slot& operator=(const char* value) { return *this = std::string_view(value); }
        Slot& operator+=(std::string_view more) { return *this = str().append(more); }
        [[nodiscard]] TextView view() const { return map_->value_of(key_); }
        operator std::string_view() const { return view(); }
        operator std::string() const { return str(); }
        [[nodiscard]] std::string str() const { return std::string(view()); }
        [[nodiscard]] bool empty() const { return view().empty(); }
        friend bool operator==(const Slot& a, std::string_view b) { return a.view() == b; }

    private:
        friend class BoxedTextMap;
        Slot(BoxedTextMap* map, std::string key) : map_(map), key_(std::move(key)) {}
        BoxedTextMap* map_;
        std::string key_;
    };

    BoxedTextMap() = default;
    BoxedTextMap(const TextMap& map) { assign(map); }
    BoxedTextMap(std::initializer_list<TextMap::value_type> entries) : BoxedTextMap(TextMap(entries)) {}
    BoxedTextMap(const BoxedTextMap& other);
    BoxedTextMap(BoxedTextMap&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    BoxedTextMap& operator=(const BoxedTextMap& other);
    BoxedTextMap& operator=(BoxedTextMap&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    BoxedTextMap& operator=(const TextMap& map) {
        assign(map);
        return *this;
    }
    BoxedTextMap& operator=(std::initializer_list<TextMap::value_type> entries) { return *this = TextMap(entries); }
    ~BoxedTextMap() { release(); }

    // The entries of `map` with `key` set to `value`, packed in one block: adding the entry to the
    // text map first grew its list only for the list to be dropped once packed.
    [[nodiscard]] static BoxedTextMap with_entry(const TextMap& map, std::string_view key, std::string_view value);

    // The entries as an ordinary text map, for callers that keep or change them elsewhere.
    [[nodiscard]] TextMap map() const;
    explicit operator TextMap() const { return map(); }

    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }
    [[nodiscard]] bool empty() const { return block_ == nullptr; }
    // Whether its block is the pool's, shared with every map of the same entries.
    [[nodiscard]] bool pooled() const;
    [[nodiscard]] size_type size() const;
    [[nodiscard]] const_iterator find(std::string_view key) const;
    // The first entry whose key is not before `key`.
    [[nodiscard]] const_iterator lower_bound(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != end(); }
    [[nodiscard]] size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }
    // The value of a key that is there; throws std::out_of_range otherwise, as a map's `at` does.
    [[nodiscard]] TextView at(std::string_view key) const;
    [[nodiscard]] Slot operator[](std::string_view key) { return {this, std::string(key)}; }

    std::pair<const_iterator, bool> insert_or_assign(std::string_view key, std::string_view value);
    // Leaves a key already there as it is.
    std::pair<const_iterator, bool> try_emplace(std::string_view key, std::string_view value = {});
    std::pair<const_iterator, bool> emplace(std::string_view key, std::string_view value) {
        return try_emplace(key, value);
    }
    std::pair<const_iterator, bool> insert(const TextMap::value_type& entry) {
        return try_emplace(entry.first, entry.second);
    }
    size_type erase(std::string_view key);
    const_iterator erase(const_iterator at);
    void clear() { release(); }

    friend bool operator==(const BoxedTextMap& a, const BoxedTextMap& b);
    friend bool operator==(const BoxedTextMap& a, const TextMap& b);

private:
    friend base::json::Result<BoxedTextMap> read_boxed_text_map(base::json::Source& source);

    [[nodiscard]] value_type entry(std::size_t at) const;
    // The value of a key, empty when it is not there.
    [[nodiscard]] std::string_view value_of(std::string_view key) const;
    void assign(const TextMap& map);
    void release();

    // The count, then per entry its pooled key and where its value ends, then the values' bytes;
    // null for the empty map.
    const std::byte* block_ = nullptr;
};

// A JSON object of texts, read as a text map is (the same refusals; of a key given twice the later
// value stands), packed straight from the reader's texts.
[[nodiscard]] base::json::Result<BoxedTextMap> read_boxed_text_map(base::json::Source& source);

} // namespace quav::core::model

namespace quav::base::json {

template <>
struct Codec<core::model::BoxedTextMap> {
    static Result<core::model::BoxedTextMap> read(Source& s) { return core::model::read_boxed_text_map(s); }
    static void write(Writer& w, const core::model::BoxedTextMap& v) {
        w.begin_object();
        for (const auto& [k, value] : v) {
            w.key(k);
            w.string(value);
        }
        w.end_object();
    }
    static bool empty(const core::model::BoxedTextMap& v) { return v.empty(); }
};

} // namespace quav::base::json
