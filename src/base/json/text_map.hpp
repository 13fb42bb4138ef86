// A map from text to text held as one sorted vector of pairs, in ascending byte order of its keys.
//
// Every element, relationship, view and column carries one of these (properties, details), and
// most hold a handful of entries or none: a tree map spends a 96-112 byte node on each entry and
// 48 bytes on an empty map, a vector 24 bytes empty and one pair per entry, next to its
// neighbours. The calls are those of the standard map the code was written against (`find`,
// `at`, `[]`, `contains`, `erase`, `insert_or_assign`, iteration in key order), with the one
// difference of a vector: an insertion or erasure moves the entries after it, so it invalidates
// iterators and references into the map.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::base::json {

class TextMap {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using size_type = std::size_t;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using reverse_iterator = std::vector<value_type>::reverse_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    TextMap() = default;
    // A key given twice keeps its first value, as a standard map's list constructor does.
    TextMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <std::input_iterator It>
    TextMap(It first, It last) {
        insert(first, last);
    }

    // The entries in any order; of a key given more than once the last value stands, as a reader
    // that assigns key by key would leave it. Sorting once keeps a large unordered input from
    // moving the vector's tail on every entry.
    [[nodiscard]] static TextMap from_entries(std::vector<value_type> entries) {
        TextMap map;
        const auto by_key = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        if (!std::ranges::is_sorted(entries, by_key)) std::ranges::stable_sort(entries, by_key);
        map.entries_.reserve(entries.size());
        for (auto& entry : entries) {
            if (!map.entries_.empty() && map.entries_.back().first == entry.first) {
                map.entries_.back().second = std::move(entry.second);
                continue;
            }
            map.entries_.push_back(std::move(entry));
        }
        return map;
    }

    [[nodiscard]] iterator begin() { return entries_.begin(); }
    [[nodiscard]] iterator end() { return entries_.end(); }
    [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const { return entries_.end(); }
    [[nodiscard]] const_iterator cbegin() const { return entries_.cbegin(); }
    [[nodiscard]] const_iterator cend() const { return entries_.cend(); }
    [[nodiscard]] reverse_iterator rbegin() { return entries_.rbegin(); }
    [[nodiscard]] reverse_iterator rend() { return entries_.rend(); }
    [[nodiscard]] const_reverse_iterator rbegin() const { return entries_.rbegin(); }
    [[nodiscard]] const_reverse_iterator rend() const { return entries_.rend(); }

    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] size_type size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    void reserve(size_type count) { entries_.reserve(count); }

    [[nodiscard]] iterator lower_bound(std::string_view key) {
        return std::ranges::lower_bound(entries_, key, {}, &value_type::first);
    }
    [[nodiscard]] const_iterator lower_bound(std::string_view key) const {
        return std::ranges::lower_bound(entries_, key, {}, &value_type::first);
    }
    [[nodiscard]] iterator upper_bound(std::string_view key) {
        return std::ranges::upper_bound(entries_, key, {}, &value_type::first);
    }
    [[nodiscard]] const_iterator upper_bound(std::string_view key) const {
        return std::ranges::upper_bound(entries_, key, {}, &value_type::first);
    }
    [[nodiscard]] std::pair<iterator, iterator> equal_range(std::string_view key) {
        const auto at = lower_bound(key);
        return {at, at != end() && at->first == key ? std::next(at) : at};
    }
    [[nodiscard]] std::pair<const_iterator, const_iterator> equal_range(std::string_view key) const {
        const auto at = lower_bound(key);
        return {at, at != end() && at->first == key ? std::next(at) : at};
    }

    [[nodiscard]] iterator find(std::string_view key) {
        const auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    [[nodiscard]] const_iterator find(std::string_view key) const {
        const auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != end(); }
    [[nodiscard]] size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }

    [[nodiscard]] std::string& at(std::string_view key) {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("TextMap::at");
        return found->second;
    }
    [[nodiscard]] const std::string& at(std::string_view key) const {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("TextMap::at");
        return found->second;
    }

    template <class K>
    std::string& operator[](K&& key) {
        return try_emplace(std::forward<K>(key)).first->second;
    }

    // Adds the key with a value made from `args` unless the key is there; the entry and whether
    // it was added.
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        const std::string_view wanted(key);
        // Readers and builders mostly add keys in order: the end is the place, found in one step.
        if (entries_.empty() || entries_.back().first < wanted) {
            entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                  std::forward_as_tuple(std::forward<Args>(args)...));
            return {std::prev(end()), true};
        }
        const auto at = lower_bound(wanted);
        if (at != end() && at->first == wanted) return {at, false};
        const auto added = entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                            std::forward_as_tuple(std::forward<Args>(args)...));
        return {added, true};
    }
    template <class K, class... Args>
    iterator try_emplace(const_iterator /*hint*/, K&& key, Args&&... args) {
        return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
    }

    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        auto [at, added] = try_emplace(std::forward<K>(key));
        at->second = std::forward<V>(value);
        return {at, added};
    }
    template <class K, class V>
    iterator insert_or_assign(const_iterator /*hint*/, K&& key, V&& value) {
        return insert_or_assign(std::forward<K>(key), std::forward<V>(value)).first;
    }

    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    template <class K, class V>
    iterator emplace_hint(const_iterator /*hint*/, K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value)).first;
    }

    std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
    std::pair<iterator, bool> insert(value_type&& entry) {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first) try_emplace(first->first, first->second);
    }

    iterator erase(const_iterator at) { return entries_.erase(at); }
    iterator erase(iterator at) { return entries_.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return entries_.erase(first, last); }
    size_type erase(std::string_view key) {
        const auto found = find(key);
        if (found == end()) return 0;
        entries_.erase(found);
        return 1;
    }

    void swap(TextMap& other) noexcept { entries_.swap(other.entries_); }

    template <class Predicate>
    friend size_type erase_if(TextMap& map, Predicate predicate) {
        return std::erase_if(map.entries_, [&](const value_type& entry) { return predicate(entry); });
    }

    friend bool operator==(const TextMap&, const TextMap&) = default;
    friend auto operator<=>(const TextMap& a, const TextMap& b) { return a.entries_ <=> b.entries_; }

private:
    std::vector<value_type> entries_;
};

} // namespace quav::base::json
