// ServiceNow configuration items as model elements: one element per CMDB row, keyed "snow:" and
// its sys_id, with ownership, status, criticality, lifecycle and host identity as properties;
// the CMDB's relationships between them; and one application-landscape view. Owners and groups
// stay display texts: they make no person or team elements.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {
class Source;
} // namespace quav::base::json

namespace quav::core::sources {

// What the mapping reads of one CMDB row. A field read with display values is
// {"display_value", "value"}; some instances send the plain value instead, which is then both.
// Identities are the field's value, the rest its display text (its value when it has none).
struct CmdbRow {
    std::string sys_id;         // value
    std::string sys_class_name; // value
    std::string name;
    std::string short_description;
    std::string owned_by;
    std::string managed_by;
    std::string support_group;
    std::string operational_status;
    std::string business_criticality;
    std::string version;
    std::string life_cycle_stage;
    std::string install_status;
    std::string fqdn;
    std::string host_name;

    friend bool operator==(const CmdbRow&, const CmdbRow&) = default;
};

struct CmdbRelationship {
    std::string parent; // value
    std::string child;  // value
    std::string type;

    friend bool operator==(const CmdbRelationship&, const CmdbRelationship&) = default;
};

// One row or relationship of a Table API answer; a member of another kind reads as "" and a
// row that is no object as an empty one.
[[nodiscard]] base::json::Result<CmdbRow> read_cmdb_row(base::json::Source& source);
[[nodiscard]] base::json::Result<CmdbRelationship> read_cmdb_relationship(base::json::Source& source);

// The mapping in steps, so that the reader hands over each page as it arrives instead of
// holding every row: a large CMDB's rows held as JSON trees filled memory before the first was
// mapped.
// All item pages come first, then the relationship pages: a relationship counts only between
// items already added. Never fails.
class CmdbMapping {
public:
    explicit CmdbMapping(std::string_view address);
    ~CmdbMapping();
    CmdbMapping(CmdbMapping&&) noexcept;
    CmdbMapping& operator=(CmdbMapping&&) noexcept;

    void add_items(const std::vector<CmdbRow>& rows);
    void add_relationships(const std::vector<CmdbRelationship>& relationships);
    // The same over rows as the Table API answers them.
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
