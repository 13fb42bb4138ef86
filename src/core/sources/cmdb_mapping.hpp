// ServiceNow configuration items as model elements: one element per CMDB row, keyed "snow:" and
// its sys_id, with ownership, status, criticality, lifecycle and host identity as properties;
// the CMDB's relationships between them; and one application-landscape view. Owners and groups
// stay display texts: they make no person or team elements.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// The mapping in steps, so that the reader hands over each page as it arrives instead of
// holding every row: 80,000 rows held as JSON trees took 600 MB before the first was mapped.
// All item pages come first, then the relationship pages: a relationship counts only between
// items already added. Never fails.
class CmdbMapping {
public:
    explicit CmdbMapping(std::string_view address);
    ~CmdbMapping();
    CmdbMapping(CmdbMapping&&) noexcept;
    CmdbMapping& operator=(CmdbMapping&&) noexcept;

    void add_items(const std::vector<base::json::Value>& rows);
    void add_relationships(const std::vector<base::json::Value>& relationships);
    [[nodiscard]] merge::ImportResult finish() &&;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The steps over rows held whole. Rows of all tables and cmdb_rel_ci rows as the Table API answers them with display
// values; `address` is the checked instance address. Never fails: missing fields read as "".
[[nodiscard]] merge::ImportResult map_cmdb_items(const std::vector<base::json::Value>& rows,
                                                 const std::vector<base::json::Value>& relationships,
                                                 std::string_view address);

} // namespace quav::core::sources
