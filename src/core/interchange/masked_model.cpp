#include "core/interchange/masked_model.hpp"

#include "core/model/shared_record.hpp"

namespace quav::core::interchange {

namespace {

// Masks `text` in place; true when it changed.
bool mask_in_place(std::string& text, TextMask mask) {
    std::string masked = mask(text);
    if (masked == text) return false;
    text = std::move(masked);
    return true;
}

bool mask_values(base::json::TextMap& map, TextMask mask) {
    bool changed = false;
    for (auto& [key, value] : map) changed |= mask_in_place(value, mask);
    return changed;
}

bool mask_values(model::BoxedTextMap& map, TextMask mask) {
    base::json::TextMap plain = map.map();
    if (!mask_values(plain, mask)) return false;
    map = plain;
    return true;
}

// Masks a copy of the record and keeps it only when something changed, so untouched records
// stay the model's own.
template <class T, class MaskFields>
void mask_record(model::Shared<T>& slot, MaskFields mask_fields) {
    T copy = *slot;
    if (mask_fields(copy)) slot = model::share(std::move(copy));
}

} // namespace

model::Model masked_model(const model::Model& source, TextMask mask) {
    model::Model out = source;
    mask_in_place(out.name, mask);
    mask_in_place(out.description, mask);
    mask_values(out.properties, mask);
    for (auto& element : out.elements) {
        mask_record(element, [mask](model::Element& record) {
            bool changed = mask_in_place(record.name, mask);
            changed |= mask_in_place(record.description, mask);
            changed |= mask_in_place(record.technology, mask);
            changed |= mask_values(record.properties, mask);
            for (auto& column : record.columns) {
                if (std::string description = column.description; mask_in_place(description, mask)) {
                    column.description = description;
                    changed = true;
                }
                changed |= mask_values(column.details, mask);
            }
            return changed;
        });
    }
    for (auto& relationship : out.relationships) {
        mask_record(relationship, [mask](model::Relationship& record) {
            bool changed = mask_in_place(record.label, mask);
            changed |= mask_in_place(record.technology, mask);
            changed |= mask_values(record.properties, mask);
            return changed;
        });
    }
    for (auto& view : out.views) {
        mask_record(view, [mask](model::View& record) {
            bool changed = mask_in_place(record.name, mask);
            changed |= mask_in_place(record.description, mask);
            changed |= mask_values(record.properties, mask);
            return changed;
        });
    }
    return out;
}

} // namespace quav::core::interchange
