// What a finished import's records take from the heap, worked out from the records themselves:
// once as they hold it (each string's and vector's capacity) and once as the least the same
// records need (each string and vector at its size). The first, set beside what the heap counter
// saw, tells whether anything besides the records is kept; the gap between the first and the
// second is spare capacity the import could give back; the second is the floor the record types
// themselves set, which no change to the import's code can go below.
//
// Blocks are counted as main_thread_heap.hpp counts them: glibc's usable size of the block a
// request gets, its chunk less the eight-byte size word.
#pragma once

#include "core/merge/import_result.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace quav::bench {

// glibc's chunk for a request: the request and its size word, rounded up to 16, at least 32.
constexpr long long malloc_chunk(std::size_t request) {
    const std::size_t chunk = (request + 8 + 15) & ~std::size_t{15};
    return static_cast<long long>(chunk < 32 ? 32 : chunk);
}
constexpr long long usable_block(std::size_t request) { return request == 0 ? 0 : malloc_chunk(request) - 8; }

struct HeapBytes {
    long long held = 0;  // by capacity, as the records stand
    long long least = 0; // by size, as the records need

    HeapBytes& operator+=(const HeapBytes& other) {
        held += other.held;
        least += other.least;
        return *this;
    }
};

// A string's own block: none while it fits libstdc++'s fifteen-byte inline buffer.
inline HeapBytes string_bytes(const std::string& text) {
    constexpr std::size_t kInline = 15;
    return {.held = text.capacity() > kInline ? usable_block(text.capacity() + 1) : 0,
            .least = text.size() > kInline ? usable_block(text.size() + 1) : 0};
}

// A shared text's one block (its count and length, then the bytes), counted for the first holder
// only: the lines of an import name the same few ids and labels over and over.
class SharedTextBlocks {
public:
    HeapBytes operator()(const core::model::SharedText& text) {
        if (text.empty() || !seen_.insert(text.data()).second) return {};
        const long long block = usable_block(2 * sizeof(std::uint32_t) + text.size());
        return {.held = block, .least = block};
    }

private:
    std::unordered_set<const char*> seen_;
};

template <class T>
HeapBytes vector_block(const std::vector<T>& items) {
    return {.held = usable_block(items.capacity() * sizeof(T)), .least = usable_block(items.size() * sizeof(T))};
}

inline HeapBytes strings_bytes(const std::vector<std::string>& texts) {
    HeapBytes bytes = vector_block(texts);
    for (const std::string& text : texts) bytes += string_bytes(text);
    return bytes;
}

// The pairs sit in one sorted block. Its spare capacity is not shown, so both figures count the
// pairs held.
inline HeapBytes text_map_bytes(const base::json::TextMap& map) {
    const long long block = usable_block(map.size() * sizeof(base::json::TextMap::value_type));
    HeapBytes bytes{.held = block, .least = block};
    for (const auto& [key, value] : map) {
        bytes += string_bytes(key);
        bytes += string_bytes(value);
    }
    return bytes;
}

// A packed map's one block: a count, a pooled key and an end per entry, then the values side by side.
inline HeapBytes boxed_map_bytes(const core::model::BoxedTextMap& map) {
    // A pooled block is shared by every map of the same entries: the map holds none of its own.
    if (map.empty() || map.pooled()) return {};
    std::size_t packed = sizeof(std::uint32_t) * (1 + 2 * map.size());
    for (const auto& [key, value] : map) packed += value.size();
    const long long block = usable_block(packed);
    return {.held = block, .least = block};
}

// The parts of an import, each with what its records hold outside the vector that lists them.
struct ImportAccount {
    HeapBytes elements, columns, column_details, relationships, relationship_properties, views, lists;

    [[nodiscard]] HeapBytes total() const {
        HeapBytes sum;
        for (const HeapBytes* part :
             {&elements, &columns, &column_details, &relationships, &relationship_properties, &views, &lists})
            sum += *part;
        return sum;
    }
};

inline ImportAccount account_import(const core::merge::ImportResult& result) {
    ImportAccount account;
    account.lists += string_bytes(result.source);
    account.lists += strings_bytes(result.scope_ids);
    account.lists += strings_bytes(result.property_families);
    account.elements += vector_block(result.elements);
    for (const core::model::Element& element : result.elements) {
        for (const std::string* text :
             {&element.id, &element.name, &element.description, &element.technology, &element.icon})
            account.elements += string_bytes(*text);
        if (element.parent) account.elements += string_bytes(*element.parent);
        account.elements += strings_bytes(element.tags);
        account.elements += boxed_map_bytes(element.properties);
        if (!element.columns.empty()) {
            // One shared block: the vector and its count and pointer, in one block with the list.
            const HeapBytes list = vector_block(element.columns.list());
            const long long shared = usable_block(sizeof(core::model::ColumnBlock::List) + 2 * sizeof(long));
            account.columns += HeapBytes{.held = list.held + shared, .least = list.least + shared};
        }
        for (const core::model::Column& column : element.columns) {
            // The name, data type and key are handles into the shared pool; the description
            // holds its length and bytes in one block, the details theirs in one more: a count,
            // a pooled key and an end per entry, then the values side by side.
            if (!column.description.empty()) {
                const long long text = usable_block(sizeof(std::size_t) + column.description.size());
                account.columns += HeapBytes{.held = text, .least = text};
            }
            account.column_details += boxed_map_bytes(column.details);
        }
    }
    account.relationships += vector_block(result.relationships);
    SharedTextBlocks shared_blocks;
    for (const core::merge::ImportRelationship& relationship : result.relationships) {
        for (const core::model::SharedText* text :
             {&relationship.source, &relationship.target, &relationship.label, &relationship.technology})
            account.relationships += shared_blocks(*text);
        account.relationship_properties += text_map_bytes(relationship.properties);
    }
    account.views += vector_block(result.views);
    for (const core::merge::ImportViewSpec& view : result.views) {
        for (const std::string* text : {&view.id, &view.name, &view.description}) account.views += string_bytes(*text);
        account.views += strings_bytes(view.element_ids);
    }
    return account;
}

// One line per part, in megabytes: held by capacity, least by size.
inline std::string import_account_lines(const ImportAccount& account) {
    const auto mb = [](long long bytes) { return static_cast<double>(bytes) / 1e6; };
    std::string text;
    const auto line = [&](std::string_view part, const HeapBytes& bytes) {
        text += fmt::format("  {:<24} {:6.2f} MB held, {:6.2f} MB least\n", part, mb(bytes.held), mb(bytes.least));
    };
    line("elements", account.elements);
    line("columns", account.columns);
    line("column details", account.column_details);
    line("relationships", account.relationships);
    line("relationship properties", account.relationship_properties);
    line("views", account.views);
    line("scope and families", account.lists);
    return text;
}

} // namespace quav::bench
