// The code and notebook scanner: which data one source file, configuration file or notebook
// touches (endpoints, tables and storage paths read and written by Spark, Delta and JDBC calls,
// SQL in string literals, notebook runs, topics, Entity Framework tables) and the first line of
// each name. Pure; the patterns are compiled once per process.
#pragma once

#include "core/scan/endpoint_scanner.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/vocabulary/source_language.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::scan {

// What a file is scanned as: the scan's own two kinds of text, SQL and configuration, or a family
// of source languages that share its patterns (`code_scan_language` says which). The codes are
// kept as they are: a notebook's language reaches the scan by its number.
enum class ScanLanguage : std::uint8_t { sql, python, scala, csharp, java, javascript, go, rust, configuration };

// The one place that says which source languages the scan has patterns for, and under which
// code; none for a language it has none for (C, Ruby, Swift …), whose files are not scanned.
[[nodiscard]] std::optional<ScanLanguage> code_scan_language(vocabulary::Language language);

struct EndpointTable {
    std::string host;
    std::string database;
    std::string table; // lower-cased
    bool write = false;

    friend auto operator<=>(const EndpointTable&, const EndpointTable&) = default;
};

struct SourceScan {
    std::vector<EndpointFinding> endpoints;
    SqlLineage lineage;
    std::set<std::string> path_reads;
    std::set<std::string> path_writes;
    std::set<EndpointTable> endpoint_tables;
    std::set<std::string> notebook_runs;
    std::set<std::string> topics;
    std::set<std::string> entity_tables;
    std::map<std::string, std::uint64_t> lines;
    // Cells of a Jupyter notebook passed over for a shape no notebook has (a "cell_type" that is
    // no text, a "source" that is an object): the caller says so, as nothing else would show it.
    std::size_t unreadable_cells = 0;

    // Whether the file is worth keeping: anything but joins, topics and lines found.
    [[nodiscard]] bool has_findings() const;
};

using ScanVariables = std::unordered_map<std::string, std::string>;

// None for a file that is not scanned.
[[nodiscard]] std::optional<ScanLanguage> language_of_path(std::string_view path);

// `path` only tells a Jupyter notebook (".ipynb"), whose code cells are scanned one by one
// instead of its JSON text; callers without a file pass "".
[[nodiscard]] SourceScan scan_source(std::string_view path, std::string_view text, ScanLanguage language);

// Every "${name}", "{name}" and "$name" of a known variable replaced by its value.
[[nodiscard]] std::string resolve_name(std::string_view text, const ScanVariables& variables);

// A notebook piece's lines, MAGIC prefixes removed and the header line left empty.
[[nodiscard]] std::vector<std::string> notebook_cell_lines(std::string_view piece);

} // namespace quav::core::scan
