/*
 * Reads a model's naming properties into one settings record and derives names from it. Each
 * property is looked up as text and parsed on its own, so a bad value switches off its own rule
 * and leaves the others alone. The key-name template first strips the table prefix and then
 * applies the columns' case style. Both strip functions return views into the caller's name, which
 * must outlive the result.
 */
#include "core/naming/naming_settings.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <charconv>

namespace quav::core::naming {
namespace {

// Absent and empty properties look the same to the parsers. The view points into the model, so it
// holds only while that property is unchanged.
std::string_view property(const model::Model& model, std::string_view key) {
    const auto it = model.properties.find(key);
    return it == model.properties.end() ? std::string_view{} : std::string_view(it->second);
}

// Comma-separated pieces, each trimmed; empty pieces are dropped.
std::vector<std::string> split_comma_list(std::string_view text) {
    const auto pieces = model::comma_list(text);
    return {pieces.begin(), pieces.end()};
}

// A decimal count with an optional "+"; anything else, or a value past 64 bits, is no limit.
std::uint64_t parse_max_length(std::string_view text) {
    text = base::trim_white_space(text);
    // Only one sign is dropped: from_chars takes no plus, so "++5" gives 0, and "-5" is refused
    // for an unsigned value.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "30 chars" parses as 30 but stops early, so it sets no
    // limit.
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

// Exact match without trimming: "TRUE" and " 1" are off.
bool parse_flag(std::string_view text) { return text == "true" || text == "1"; }

} // namespace

NamingSettings read_naming_settings(const model::Model& model) {
    NamingSettings settings;
    settings.tables = parse_case_style(property(model, model::kNamingTables));
    settings.columns = parse_case_style(property(model, model::kNamingColumns));
    settings.entities = parse_case_style(property(model, model::kNamingEntities));
    settings.prefixes = split_comma_list(property(model, model::kNamingPrefixes));
    settings.max_length = parse_max_length(property(model, model::kNamingMaxLength));
    settings.pk = std::string(base::trim_white_space(property(model, model::kNamingPrimaryKey)));
    settings.fk_suffix = split_comma_list(property(model, model::kNamingForeignKeySuffix));
    settings.reserved = parse_flag(property(model, model::kNamingReserved));
    settings.imported = parse_flag(property(model, model::kNamingImported));
    return settings;
}

std::string_view strip_table_prefix(const NamingSettings& settings, std::string_view name) {
    const std::string lowered = base::ascii_lower(name);
    auto wins = [&](std::string_view candidate) {
        // Requiring a shorter prefix keeps the result from being empty; a table named just dim_
        // stays whole.
        if (candidate.empty() || candidate.size() >= lowered.size()) return false;
        return std::string_view(lowered).starts_with(base::ascii_lower(candidate));
    };
    // The first match wins, not the longest, and only one prefix goes. With stg_ listed before
    // stg_crm_, stg_crm_orders gives crm_orders.
    for (const std::string& prefix : settings.prefixes) {
        if (wins(prefix)) return name.substr(prefix.size());
    }
    for (std::string_view prefix : kBuiltinTablePrefixes) {
        if (wins(prefix)) return name.substr(prefix.size());
    }
    return name;
}

std::optional<std::string> key_name_template(const NamingSettings& settings, std::string_view table_name) {
    if (settings.pk.empty()) return std::nullopt;
    constexpr std::string_view kPlaceholder = "{table}";
    const std::string_view table = strip_table_prefix(settings, table_name);
    std::string name;
    std::string_view rest = settings.pk;
    // For {table}_id and dim_customer this appends customer, then _id is left for the tail.
    // Inserted text is not searched again, so a table name containing the placeholder cannot loop.
    for (std::size_t at = rest.find(kPlaceholder); at != std::string_view::npos; at = rest.find(kPlaceholder)) {
        name.append(rest.substr(0, at));
        name.append(table);
        rest.remove_prefix(at + kPlaceholder.size());
    }
    name.append(rest);
    if (settings.columns == CaseStyle::keep) return name;
    // Restyles the whole name, template text included: customer_id becomes CustomerId under
    // pascal.
    return apply_case_style(name, settings.columns);
}

std::string_view strip_key_suffix(std::string_view name) {
    struct Rule {
        std::string_view suffix;
        std::size_t shortest; // the name's length in bytes from which the rule applies
    };
    // Each minimum is one byte more than its suffix, so order_hk gives order while a bare id
    // matches no rule.
    static constexpr Rule kRules[] = {{"_id", 4}, {"_key", 5}, {"_hk", 4}, {"_sk", 4}, {"id", 3}, {"key", 4}};
    const std::string lowered = base::ascii_lower(name);
    for (const Rule& rule : kRules) {
        if (name.size() < rule.shortest || !std::string_view(lowered).ends_with(rule.suffix)) continue;
        std::string_view head = name.substr(0, name.size() - rule.suffix.size());
        while (head.ends_with('_')) head.remove_suffix(1);
        return head;
    }
    return name;
}

} // namespace quav::core::naming
