// A text map behind one pointer, for records that mostly hold none (a column's details): 8 bytes
// when empty instead of a map's 24. It reads and changes as a text map does.
#pragma once

#include "base/json/record.hpp"
#include "base/json/text_map.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::model {

class BoxedTextMap {
public:
    using TextMap = base::json::TextMap;
    using value_type = TextMap::value_type;
    using key_type = TextMap::key_type;
    using mapped_type = TextMap::mapped_type;
    using size_type = TextMap::size_type;
    using iterator = TextMap::iterator;
    using const_iterator = TextMap::const_iterator;

    BoxedTextMap() = default;
    BoxedTextMap(TextMap map) { *this = std::move(map); }
    BoxedTextMap(std::initializer_list<value_type> entries) : BoxedTextMap(TextMap(entries)) {}
    BoxedTextMap(const BoxedTextMap& other) : BoxedTextMap(other.map()) {}
    BoxedTextMap(BoxedTextMap&&) noexcept = default;
    BoxedTextMap& operator=(const BoxedTextMap& other) {
        if (this != &other) *this = other.map();
        return *this;
    }
    BoxedTextMap& operator=(BoxedTextMap&&) noexcept = default;
    BoxedTextMap& operator=(TextMap map) {
        if (map.empty()) map_.reset();
        else map_ = std::make_unique<TextMap>(std::move(map));
        return *this;
    }
    BoxedTextMap& operator=(std::initializer_list<value_type> entries) { return *this = TextMap(entries); }
    ~BoxedTextMap() = default;

    // The map to read; an empty one when none is held.
    [[nodiscard]] const TextMap& map() const { return map_ ? *map_ : empty_map(); }
    operator const TextMap&() const { return map(); }
    // The map to change, made when first needed.
    [[nodiscard]] TextMap& edit() {
        if (!map_) map_ = std::make_unique<TextMap>();
        return *map_;
    }

    [[nodiscard]] const_iterator begin() const { return map().begin(); }
    [[nodiscard]] const_iterator end() const { return map().end(); }
    // An empty box hands out an empty range without making a map.
    [[nodiscard]] iterator begin() { return map_ ? map_->begin() : no_entries().begin(); }
    [[nodiscard]] iterator end() { return map_ ? map_->end() : no_entries().end(); }
    [[nodiscard]] bool empty() const { return map().empty(); }
    [[nodiscard]] size_type size() const { return map().size(); }
    [[nodiscard]] const_iterator find(std::string_view key) const { return map().find(key); }
    [[nodiscard]] iterator find(std::string_view key) { return map_ ? map_->find(key) : end(); }
    [[nodiscard]] bool contains(std::string_view key) const { return map().contains(key); }
    [[nodiscard]] size_type count(std::string_view key) const { return map().count(key); }
    [[nodiscard]] const std::string& at(std::string_view key) const { return map().at(key); }
    [[nodiscard]] std::string& at(std::string_view key) { return edit().at(key); }
    template <class K>
    std::string& operator[](K&& key) {
        return edit()[std::forward<K>(key)];
    }
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        return edit().try_emplace(std::forward<K>(key), std::forward<Args>(args)...);
    }
    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        return edit().insert_or_assign(std::forward<K>(key), std::forward<V>(value));
    }
    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return edit().emplace(std::forward<K>(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(value_type entry) { return edit().insert(std::move(entry)); }
    size_type erase(std::string_view key) { return map_ ? map_->erase(key) : 0; }
    iterator erase(const_iterator at) { return edit().erase(at); }
    void clear() { map_.reset(); }

    friend bool operator==(const BoxedTextMap& a, const BoxedTextMap& b) { return a.map() == b.map(); }
    friend bool operator==(const BoxedTextMap& a, const TextMap& b) { return a.map() == b; }

private:
    [[nodiscard]] static const TextMap& empty_map();
    // Never given an entry: only its empty range is handed out.
    [[nodiscard]] static TextMap& no_entries();

    std::unique_ptr<TextMap> map_;
};

} // namespace quav::core::model

namespace quav::base::json {

template <>
struct Codec<core::model::BoxedTextMap> {
    static Result<core::model::BoxedTextMap> read(Source& s) { return core::model::BoxedTextMap(TRY(read_text_map(s))); }
    static void write(Writer& w, const core::model::BoxedTextMap& v) { Codec<TextMap>::write(w, v.map()); }
    static bool empty(const core::model::BoxedTextMap& v) { return v.empty(); }
};

} // namespace quav::base::json
