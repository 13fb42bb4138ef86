#include "core/interchange/masked_model.hpp"

#include "core/secrets/mask_secrets.hpp"
#include "core/model/shared_record.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::interchange {

namespace {

// The key as any text, the value by its key too: a writer may set them apart ("db_password"
// "hunter2" in a block of properties) where the text rules never see them side by side. None
// when the mask leaves every entry as it is.
std::optional<base::json::TextMap> masked_entries(const auto& map) {
    std::vector<base::json::TextMap::value_type> entries;
    bool changed = false;
    std::size_t index = 0;
    for (const auto& [key, value] : map) {
        std::string masked_key = secrets::mask_secrets(key);
        std::string masked_value = secrets::mask_entry_value(key, value);
        if (!changed && (masked_key != key || masked_value != value)) {
            // The entries before this one were left alone; they are copied as they stand.
            changed = true;
            entries.reserve(map.size());
            for (const auto& [earlier, kept] : map) {
                if (entries.size() == index) break;
                entries.emplace_back(std::string(earlier), std::string(kept));
            }
        }
        if (changed) entries.emplace_back(std::move(masked_key), std::move(masked_value));
        ++index;
    }
    if (!changed) return std::nullopt;
    return base::json::TextMap::from_entries(std::move(entries));
}

// Two passes over each record's texts: the first only asks whether the mask changes any, so a
// record without secrets is neither copied nor written; the second masks a copy in place.
struct Asks {
    // Pooled texts (column names and types) repeat across a model: each is asked about once.
    std::unordered_map<model::TextPool::Handle, bool>* pooled;

    bool operator()(std::string_view text) const { return secrets::mask_secrets(text) != text; }
    template <class Text>
        requires std::is_same_v<Text, model::PooledText>
    bool operator()(const Text& text) const {
        const auto [entry, fresh] = pooled->try_emplace(text.handle(), false);
        if (fresh) entry->second = (*this)(text.view());
        return entry->second;
    }
    bool operator()(const std::vector<std::string>& texts) const {
        return std::ranges::any_of(texts, [this](const std::string& text) { return (*this)(text); });
    }
    bool operator()(const auto& map) const
        requires requires { map.begin()->second; }
    {
        return masked_entries(map).has_value();
    }
};

struct Masks {
    template <class Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    bool operator()(Text& field) const {
        const std::string_view text = field;
        std::string masked = secrets::mask_secrets(text);
        if (masked == text) return false;
        field = masked;
        return true;
    }
    bool operator()(std::vector<std::string>& texts) const {
        bool changed = false;
        for (auto& text : texts) changed |= (*this)(text);
        return changed;
    }
    template <class Map>
        requires requires(const Map& map) { map.begin()->second; }
    bool operator()(Map& map) const {
        auto masked = masked_entries(map);
        if (!masked) return false;
        map = std::move(*masked);
        return true;
    }
};

// Each text a person wrote in an element, a relationship or a view: one walk for every kind of
// record and for the asking pass and the masking pass alike, so a text field the kinds share is
// masked in each kind that has it and no kind's list can fall behind another's.
template <class Record, class Visit>
bool each_text(Record& record, Visit visit)
    requires requires { record.properties; }
{
    bool changed = false;
    if constexpr (requires { record.name; }) changed |= visit(record.name);
    if constexpr (requires { record.label; }) changed |= visit(record.label);
    if constexpr (requires { record.description; }) changed |= visit(record.description);
    if constexpr (requires { record.technology; }) changed |= visit(record.technology);
    if constexpr (requires { record.tags; }) changed |= visit(record.tags);
    changed |= visit(record.properties);
    if constexpr (requires { record.columns; }) {
        // Only a pass that writes walks the block for changing, which unshares it.
        for (auto& column : record.columns) {
            changed |= visit(column.name);
            changed |= visit(column.data_type);
            changed |= visit(column.description);
            changed |= visit(column.details);
        }
    }
    return changed;
}

template <class T>
void mask_record(model::Shared<T>& slot, const Asks& asks) {
    if (!each_text(std::as_const(*slot), asks)) return;
    T copy = *slot;
    each_text(copy, Masks{});
    slot = model::share(std::move(copy));
}

} // namespace

model::Model masked_model(const model::Model& source) {
    model::Model out = source;
    Masks{}(out.name);
    Masks{}(out.description);
    Masks{}(out.properties);
    std::unordered_map<model::TextPool::Handle, bool> pooled;
    const Asks asks{.pooled = &pooled};
    for (auto& element : out.elements) mask_record(element, asks);
    for (auto& relationship : out.relationships) mask_record(relationship, asks);
    for (auto& view : out.views) mask_record(view, asks);
    return out;
}

} // namespace quav::core::interchange
