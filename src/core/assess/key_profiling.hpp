// Key profiling without the warehouse: which key pairs of an assessment run are tested, where
// each table lives and under which name, the one sampling statement per pair, how its single
// result row is read, and what the counts say about the key. The statements themselves are run
// by the command `assessment_profile`, which hands the outcomes to `apply_profile_results`.
//
// Only Databricks (Unity Catalog) and Snowflake tables are profiled; a pair with a table
// anywhere else, or with its two tables on different platforms, is counted as skipped.
#pragma once

#include "core/assess/key_check.hpp"
#include "core/assess/records.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assess {

// The most child rows one statement reads, whatever the sample.
inline constexpr std::uint64_t kProfileRowLimit = 200000;

// The checks to run, in order, and the pairs left out for their platform or over the maximum.
struct ProfileChecks {
    std::vector<Check> checks;
    std::uint64_t skipped = 0;
    // Why the run's declared relationships were not looked at: its scope is gone or holds no
    // table. Empty when they were. Widening such a scope to every relationship of the model
    // would profile keys the run never covered, and send statements the user did not ask for.
    std::string scope_problem;
};

// Fails only with NotFound "assessment run {id}" when no run has exactly that id.
[[nodiscard]] model::CoreResult<ProfileChecks> collect_profile_checks(const model::Model& model, std::string_view run,
                                                                      double sample_pct, std::uint64_t max_checks);

struct TableRef {
    ProfilePlatform platform = ProfilePlatform::databricks;
    // The table's name part by part (catalog or database, schema, table), each in its own case.
    std::vector<std::string> name;

    friend bool operator==(const TableRef&, const TableRef&) = default;
};

// "uc:catalog.schema.table" names a Unity Catalog table without looking at the model; another id
// is a Snowflake table when it or an ancestor says so and it carries "sql.full_name". A full name
// that quotes a part or holds a capital is taken part by part as it is written (a dot inside
// quotes stays in its part). A scan keeps the name lower-cased, as a key: then the table's own,
// schema and database elements must give the same name, and the parts are theirs, in their own
// case; when one is missing or renamed there is no reference, as a lower-cased part would name
// another object or none.
[[nodiscard]] std::optional<TableRef> profile_table_ref(const model::Model& model, std::string_view id);

// A dotted table name, each part quoted for the platform.
[[nodiscard]] std::string quote_qualified_name(ProfilePlatform platform, std::string_view name);
// A table name given part by part, each part quoted for the platform, joined by dots.
[[nodiscard]] std::string quote_name_parts(ProfilePlatform platform, std::span<const std::string> parts);
// One identifier, quoted whole: a column name may hold dots, and splitting it there would name
// a table's column path that does not exist. Every part is quoted on both platforms: a bare
// Snowflake name is read upper-cased (the wrong object, or none), and "$$" in it opens a string
// that a later name can close, running what lies between as SQL.
[[nodiscard]] std::string quote_identifier_part(ProfilePlatform platform, std::string_view name);

// The sample percentage the statements use: 0.01 to 100 (anything not a number becomes 0.01).
[[nodiscard]] double clamp_sample_pct(double sample_pct);
// A percentage written plainly, no exponent and no trailing zeros: 10, 12.5, 0.01.
[[nodiscard]] std::string plain_percent(double value);

[[nodiscard]] std::string profile_check_sql(ProfilePlatform platform, std::span<const std::string> child_table,
                                            std::string_view child_column, std::span<const std::string> parent_table,
                                            std::string_view parent_column, double sample_pct);

// The six counts from the statement's first row, found by column name without regard to ASCII
// case; a missing, null or unreadable cell counts 0. Never fails.
[[nodiscard]] Outcome read_key_profile_row(std::span<const std::string> columns,
                                       std::span<const std::optional<std::string>> row);

struct ProfileEvidence {
    Evidence evidence;
    bool violated = false; // the data contradicts the key
};

[[nodiscard]] ProfileEvidence profile_evidence(const Outcome& outcome, double sample_pct);

} // namespace quav::core::assess
