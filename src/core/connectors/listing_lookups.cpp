/*
 * Builds lookup indexes from workspace listings, and orders or filters other listings. The index
 * functions add to a map the caller owns, so several listings can be merged by repeated calls,
 * with a later entry replacing an earlier one under the same key. All of them read members through
 * json_member, so an item lacking a field is passed over or ranks as version 0.
 */
#include "core/connectors/listing_lookups.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"

namespace quav::core::connectors {

using base::json::Value;

// Keys are stored in lower case, so a lookup must lower its id as well.
void index_workspace_customer_ids(TextIndex& index, const std::vector<Value>& workspaces) {
    for (const Value& workspace : workspaces) {
        const Value& id = json_member(workspace, "id");
        const Value& customer = json_member(json_member(workspace, "properties"), "customerId");
        if (!id.is_string() || !customer.is_string()) continue;
        // Components name their workspace in another letter case than the workspace itself.
        index.insert_or_assign(base::to_lower(id.get_ref<const std::string&>()), customer.get<std::string>());
    }
}

void index_workspace_names(TextIndex& index, const std::vector<Value>& workspaces) {
    for (const Value& workspace : workspaces) {
        const Value& id = json_member(workspace, "id");
        const Value& name = json_member(workspace, "name");
        if (id.is_string() && name.is_string()) index.insert_or_assign(id.get<std::string>(), name.get<std::string>());
    }
}

std::uint64_t version_key(const Value& item) {
    const Value& version = json_member(item, "version");
    // Tried first so that values beyond the signed 64-bit range are read whole.
    if (version.is_number_unsigned()) return version.get<std::uint64_t>();
    // A non-negative whole number may arrive as a signed one; a fraction never counts.
    if (version.is_number_integer() && version.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(version.get<std::int64_t>());
    return 0;
}

// The strict comparison gives false for equal versions, as a sort requires, and a stable sort then
// keeps their listing order. Items without a usable version count as 0 and go last.
bool order_versions_newest_first(const Value& a, const Value& b) { return version_key(a) > version_key(b); }

std::vector<Value> select_rows_by_type(const std::vector<Value>& rows, std::string_view type) {
    // Lowered once, ahead of the loop; each row's type is lowered the same way before comparing.
    const std::string wanted = base::ascii_lower(type);
    std::vector<Value> out;
    for (const Value& row : rows) {
        const Value& row_type = json_member(row, "type");
        if (row_type.is_string() && base::ascii_lower(row_type.get_ref<const std::string&>()) == wanted)
            out.push_back(row);
    }
    return out;
}

} // namespace quav::core::connectors
