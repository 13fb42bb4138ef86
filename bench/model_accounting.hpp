// What a model's records take from the heap, by record kind, worked out from the records as they
// are held: each shared record's block (the record and its control block), then what its fields
// hold beyond it (strings past the inline buffer, lists, maps, the columns' blocks). Set beside
// the heap counter's figure it tells which records a model's memory goes to.
#pragma once

#include "core/model/model.hpp"
#include "import_accounting.hpp"

#include <fmt/format.h>

#include <map>
#include <string>
#include <string_view>

namespace quav::bench {

// The block `std::make_shared` takes for a record: the record beside its two counts and vtable.
template <class T>
constexpr long long shared_record_block() {
    return usable_block(sizeof(T) + 16);
}

struct RecordKindAccount {
    long long count = 0;
    long long properties = 0; // entries
    long long record = 0;     // the shared record's block
    long long texts = 0;      // id, name and the other texts, tags
    long long property_bytes = 0;
    long long columns = 0; // the columns' shared blocks and what each column holds
};

// One property key across the elements: how often it is set and its values' bytes.
struct PropertyKeyAccount {
    long long count = 0;
    long long value_bytes = 0;
};

struct ModelAccount {
    std::map<std::string, RecordKindAccount> elements, relationships;
    std::map<std::string, PropertyKeyAccount> element_keys;
    RecordKindAccount views;
    long long lists = 0; // the model's own lists of shared pointers
};

inline long long property_heap(const base::json::TextMap& map) { return text_map_bytes(map).held; }
inline long long property_heap(const core::model::BoxedTextMap& map) { return boxed_map_bytes(map).held; }

template <class Text>
long long text_heap(const Text& text) {
    if constexpr (requires { string_bytes(text); }) return string_bytes(text).held;
    else if constexpr (requires { text.handle(); }) return 0; // pooled
    else return text.empty() ? 0 : usable_block(sizeof(std::size_t) + text.size());
}

inline long long columns_heap(const core::model::ColumnBlock& columns) {
    if (columns.empty()) return 0;
    long long bytes = vector_block(columns.list()).held +
                      usable_block(sizeof(core::model::ColumnBlock::List) + 2 * sizeof(long));
    for (const core::model::Column& column : columns) {
        bytes += text_heap(column.description);
        bytes += property_heap(column.details);
    }
    return bytes;
}

inline ModelAccount account_model(const core::model::Model& model) {
    ModelAccount account;
    account.lists = vector_block(model.elements).held + vector_block(model.relationships).held +
                    vector_block(model.views).held;
    for (const auto& shared : model.elements) {
        const core::model::Element& element = *shared;
        RecordKindAccount& kind = account.elements[std::string(core::vocabulary::name(element.kind))];
        kind.count += 1;
        kind.properties += static_cast<long long>(element.properties.size());
        kind.record += shared_record_block<core::model::Element>();
        kind.texts += text_heap(element.id) + text_heap(element.name) + text_heap(element.description) +
                      text_heap(element.technology) + text_heap(element.icon);
        if (element.parent) kind.texts += text_heap(*element.parent);
        kind.texts += vector_block(element.tags).held;
        for (const auto& tag : element.tags) kind.texts += text_heap(tag);
        kind.property_bytes += property_heap(element.properties);
        for (const auto& [key, value] : element.properties) {
            PropertyKeyAccount& entry = account.element_keys[std::string(key)];
            entry.count += 1;
            entry.value_bytes += static_cast<long long>(value.size());
        }
        kind.columns += columns_heap(element.columns);
    }
    for (const auto& shared : model.relationships) {
        const core::model::Relationship& relationship = *shared;
        RecordKindAccount& kind =
            account.relationships[std::string(core::vocabulary::name(relationship.kind))];
        kind.count += 1;
        kind.properties += static_cast<long long>(relationship.properties.size());
        kind.record += shared_record_block<core::model::Relationship>();
        kind.texts += text_heap(relationship.id) + text_heap(relationship.source) + text_heap(relationship.target) +
                      text_heap(relationship.label) + text_heap(relationship.technology);
        kind.property_bytes += property_heap(relationship.properties);
    }
    for (const auto& shared : model.views) {
        const core::model::View& view = *shared;
        account.views.count += 1;
        account.views.properties += static_cast<long long>(view.properties.size());
        account.views.record += shared_record_block<core::model::View>();
        account.views.texts += text_heap(view.id) + text_heap(view.name) + text_heap(view.description) +
                               vector_block(view.nodes).held;
        for (const auto& node : view.nodes) account.views.texts += text_heap(node.element);
        account.views.property_bytes += property_heap(view.properties);
    }
    return account;
}

// One line per record kind, in bytes per column of the model.
inline std::string model_account_lines(const ModelAccount& account, std::size_t columns) {
    const auto per = [&](long long bytes) { return static_cast<double>(bytes) / static_cast<double>(columns); };
    std::string text = fmt::format("  {:<26}{:>9}{:>11}{:>9}{:>9}{:>11}{:>9}{:>9}\n", "record (B per column)", "count",
                                   "properties", "record", "texts", "properties", "columns", "all");
    long long all = account.lists;
    const auto line = [&](std::string_view name, const RecordKindAccount& kind) {
        const long long sum = kind.record + kind.texts + kind.property_bytes + kind.columns;
        all += sum;
        text += fmt::format("  {:<26}{:>9}{:>11}{:>9.1f}{:>9.1f}{:>11.1f}{:>9.1f}{:>9.1f}\n", name, kind.count,
                            kind.properties, per(kind.record), per(kind.texts), per(kind.property_bytes),
                            per(kind.columns), per(sum));
    };
    for (const auto& [name, kind] : account.elements) line(fmt::format("element {}", name), kind);
    for (const auto& [name, kind] : account.relationships) line(fmt::format("relationship {}", name), kind);
    line("views", account.views);
    text += fmt::format("  {:<26}{:>77.1f}\n  {:<26}{:>77.1f}\n", "the model's lists", per(account.lists), "all",
                        per(all));
    text += "  element properties set on more than a tenth of the elements (key: count, mean value length):\n   ";
    long long elements = 0;
    for (const auto& [name, kind] : account.elements) elements += kind.count;
    for (const auto& [key, entry] : account.element_keys)
        if (entry.count * 10 > elements)
            text += fmt::format(" {}: {}, {:.1f};", key, entry.count,
                                static_cast<double>(entry.value_bytes) / static_cast<double>(entry.count));
    text += "\n";
    return text;
}

} // namespace quav::bench
