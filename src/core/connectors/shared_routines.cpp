#include "core/connectors/shared_routines.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::connectors {
namespace {

using base::replace_all;

JsonIndex index_by_string_member(const std::vector<base::json::Value>& records, std::string_view key) {
    JsonIndex index;
    for (const base::json::Value& record : records)
        index.insert_or_assign(base::json::json_text_or_empty(record, key), &record);
    return index;
}

} // namespace

std::optional<std::string> json_id_to_name(const base::json::Value& value, const IdNames& names) {
    std::int64_t id = 0;
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        id = value.get<std::int64_t>();
    } else if (value.is_number_unsigned()) {
        const auto unsigned_id = value.get<std::uint64_t>();
        if (unsigned_id > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        id = static_cast<std::int64_t>(unsigned_id);
    } else {
        return std::nullopt;
    }
    const auto found = names.find(id);
    return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

JsonIndex index_json_by_guid(const std::vector<base::json::Value>& records) {
    return index_by_string_member(records, "guid");
}

JsonIndex index_json_by_id(const std::vector<base::json::Value>& records) {
    return index_by_string_member(records, "id");
}

void index_by_id_text(const std::vector<base::json::Value>& items, JsonIndex& index) {
    for (const base::json::Value& item : items)
        index.insert_or_assign(base::json::json_value_text(base::json::member_or_null(item, "id")), &item);
}

void index_by_lower_name(const std::vector<base::json::Value>& items, JsonIndex& index) {
    for (const base::json::Value& item : items)
        index.insert_or_assign(base::to_lower(base::json::json_text_or_empty(item, "name")), &item);
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::vector<std::string> normalize_header_names(const std::vector<std::optional<std::string>>& row) {
    std::vector<std::string> names;
    names.reserve(row.size());
    for (const auto& cell : row) {
        std::string name = base::to_upper(cell.value_or(std::string()));
        std::ranges::replace(name, ' ', '_');
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> normalize_result_cells(const std::vector<std::string>& row) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (const std::string& cell : row) {
        const std::string_view trimmed = base::trim_white_space(cell);
        cells.emplace_back(base::ascii_lower(trimmed) == "null" ? std::string_view() : trimmed);
    }
    return cells;
}

std::vector<std::optional<std::string>> optional_result_cells(const std::vector<std::string>& row) {
    std::vector<std::optional<std::string>> cells;
    cells.reserve(row.size());
    for (const std::string& cell : row) {
        const std::string_view trimmed = base::trim_white_space(cell);
        if (trimmed.empty() || trimmed == "NULL") cells.emplace_back();
        else cells.emplace_back(std::string(trimmed));
    }
    return cells;
}

std::optional<std::string> looker_explore_id(const base::json::Value& element) {
    if (!element.is_object()) return std::nullopt;
    const base::json::Value* query = nullptr;
    if (const auto direct = element.find("query"); direct != element.end() && direct->is_object()) {
        query = &*direct;
    } else if (const auto maker = element.find("result_maker"); maker != element.end() && maker->is_object()) {
        if (const auto nested = maker->find("query"); nested != maker->end()) query = &*nested;
    }
    if (query == nullptr) return std::nullopt;
    const std::string model = base::json::json_text_or_empty(*query, "model");
    const std::string view = base::json::json_text_or_empty(*query, "view");
    if (model.empty() || view.empty()) return std::nullopt;
    return "looker:explore:" + model + "/" + view;
}

std::string unescape_m_text(std::string_view text) {
    std::string out(text);
    replace_all(out, "\"\"", "\"");
    replace_all(out, "#(lf)", "\n");
    replace_all(out, "#(cr)", "");
    replace_all(out, "#(tab)", "\t");
    return out;
}

std::optional<std::string> relationship_end_text(const model::Model& model, std::string_view element_id,
                                                 const model::Relationship& relationship) {
    std::string_view word;
    std::string_view other;
    if (relationship.source == element_id) {
        word = "to";
        other = relationship.target;
    } else if (relationship.target == element_id) {
        word = "from";
        other = relationship.source;
    } else {
        return std::nullopt;
    }
    const model::Element* found = model::find_element(model, other);
    if (found == nullptr) return std::nullopt;
    return fmt::format("{} {}", word, found->name);
}

} // namespace quav::core::connectors
