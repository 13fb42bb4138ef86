// Query results the user exported from the workspace's SQL editor (CSV or JSON downloads of the
// sync's own queries), read back into rows so that a workspace the desktop cannot reach is still
// mapped: each file read, recognised from its column names, and joined with the other files of
// its kind into the one input the live sync also fills.
//
// Readers keep nothing on failure; their error texts are those the pages show.
#pragma once

#include "base/json/value.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/lineage_readers.hpp"
#include "core/model/core_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::databricks {

// What one exported file holds, in the order of the row fields of CatalogRows.
enum class ExportKind : std::uint8_t {
    Tables,
    Columns,
    Lineage,
    Names,
    Keys,
    ColumnLineage,
    ColumnDetails,
    Health,
};
inline constexpr std::size_t kExportKindCount = 8;

// "Tables", "Columns", ..., as the import reply lists each file.
[[nodiscard]] std::string_view export_kind_name(ExportKind kind);

// The most one exported file may hold. Without a cap a file reporting 64 GiB had its room asked
// for at once and the command ended in an allocation failure instead of naming the file.
inline constexpr std::uint64_t kMaxExportedFileBytes = std::uint64_t{1} << 30;

inline constexpr std::string_view kUnrecognisedJson = "unrecognised JSON: expected an array of rows";

// `Rows` in its own JSON form: {"columns": [texts], "rows": [[text or null, ...], ...]}. Any
// other shape fails as a whole; the failure carries no text because its one caller words its own.
[[nodiscard]] std::optional<Rows> rows_from_json(const base::json::Value& value);

// An array of row objects, a statement reply (manifest columns and data array) or the `Rows`
// form; byte-order marks at the start are skipped. The failure is the text the user reads.
[[nodiscard]] model::CoreResult<Rows> read_json_rows(std::string_view bytes);
// RFC 4180 with a header record: quoted fields may hold commas, line breaks and doubled quotes;
// records of any length are kept as they are; header names trimmed, cells never.
[[nodiscard]] model::CoreResult<Rows> read_csv_rows(std::string_view bytes);

// The kind the column names say, the more specific tests first; none when nothing fits.
[[nodiscard]] std::optional<ExportKind> classify_rows(const Rows& rows);
// Lays `added` out under the columns of `into` (matched without ASCII case), new columns at the
// end; the first file of a kind is taken as read.
void append_rows(Rows& into, Rows added);

// `read_job` over every job object of a listing, in order.
[[nodiscard]] std::vector<DbxJob> collect_jobs(const std::vector<base::json::Value>& jobs,
                                               std::vector<std::string>& warnings);

struct ExportedFiles {
    CatalogRows rows; // no jobs, no usage window
    std::vector<std::pair<std::string, ExportKind>> files;
};

// Each path read whole (JSON by a "json" extension in any case, CSV otherwise), recognised and
// appended to its kind; the first failure ends the whole read. A set without a table or lineage
// row is refused, since nothing could be mapped from it.
[[nodiscard]] model::CoreResult<ExportedFiles> read_exported_files(const std::vector<std::filesystem::path>& paths);
inline model::CoreResult<ExportedFiles> sort_databricks_exports(const std::vector<std::filesystem::path>& paths) {
    return read_exported_files(paths);
}

} // namespace quav::core::databricks
