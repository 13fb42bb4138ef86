#include "core/databricks/known_tables.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::databricks {

base::json::TextMap known_uc_tables(const model::Model& model) {
    base::json::TextMap known;
    for (const auto& element : model.elements) {
        if (element->columns.empty()) continue;
        const auto name = element->properties.find("uc.full_name");
        const auto altered = element->properties.find("uc.last_altered");
        if (name == element->properties.end() || altered == element->properties.end()) continue;
        known[base::to_lower(name->second)] = altered->second;
    }
    return known;
}

} // namespace quav::core::databricks
