#include "core/scan/source_scan.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/scan/fixed_pattern.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quav::core::scan {
namespace {

#define QUAV_PATTERN(function, text)                                                                                   \
    const base::Regex& function() {                                                                                    \
        static const base::Regex& regex = fixed_pattern(text);                                                         \
        return regex;                                                                                                  \
    }

QUAV_PATTERN(
    spark_io_pattern,
    R"re(\.(table|toTable|saveAsTable|insertInto|load|save|parquet|csv|json|orc|text|delta|start)\(\s*([fs]?)["']([^"']+)["'])re")
QUAV_PATTERN(delta_table_pattern, R"re(DeltaTable\.(forName|forPath)\(\s*\w+\s*,\s*([fs]?)["']([^"']+)["'])re")
QUAV_PATTERN(notebook_run_pattern, R"re(dbutils\.notebook\.run\(\s*f?["']([^"']+)["'])re")
QUAV_PATTERN(assignment_pattern,
             R"re((?m)^\s*(?:val\s+|var\s+|const\s+|let\s+)?(\w+)\s*(?::\s*\w+\s*)?=\s*["']([^"'{}]+)["']\s*;?\s*$)re")
QUAV_PATTERN(option_pattern,
             R"re(\.option\(\s*["'](dbtable|query|subscribe|topic|path)["']\s*,\s*f?["']([^"']+)["'])re")
QUAV_PATTERN(string_literal_pattern,
             R"re((?s)([fFrRbB@$]{0,2})(?:"""(.*?)"""|'''(.*?)'''|"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)'))re")
QUAV_PATTERN(widget_pattern, R"re(dbutils\.widgets\.\w+\(\s*["'](\w+)["']\s*,\s*["']([^"']*)["'])re")
QUAV_PATTERN(dbset_pattern, R"re(DbSet<\s*([\w.]+)\s*>\s+(\w+))re")
QUAV_PATTERN(ef_table_pattern, R"re((?:\[Table\(|ToTable\()\s*"(\w+)"(?:\s*,\s*(?:Schema\s*=\s*)?"(\w+)")?)re")
QUAV_PATTERN(jdbc_call_pattern,
             R"re(\.jdbc\(\s*(?:url\s*=\s*)?[\w"'.:/;=\-]+\s*,\s*(?:table\s*=\s*)?f?["']([^"']+)["'])re")

#undef QUAV_PATTERN

using vocabulary::Language;

// The scan's own kinds of text, beside code.
struct TextRow {
    std::string_view extension;
    ScanLanguage language;
};

constexpr TextRow kTextExtensions[] = {
    {"sql", ScanLanguage::sql},          {"tf", ScanLanguage::configuration},    {"yml", ScanLanguage::configuration},
    {"env", ScanLanguage::configuration}, {"xml", ScanLanguage::configuration},   {"ini", ScanLanguage::configuration},
    {"cfg", ScanLanguage::configuration}, {"json", ScanLanguage::configuration},  {"yaml", ScanLanguage::configuration},
    {"toml", ScanLanguage::configuration}, {"conf", ScanLanguage::configuration}, {"bicep", ScanLanguage::configuration},
    {"config", ScanLanguage::configuration}, {"properties", ScanLanguage::configuration},
};

// The extensions of code the scan reads, fewer than the code room's (no .pyi, .mts, .cts or
// .kts) and with Jupyter's notebooks, each as the source language it is written in.
struct CodeRow {
    std::string_view extension;
    Language language;
};

constexpr CodeRow kCodeExtensions[] = {
    {"py", Language::python},      {"ipynb", Language::python},   {"sc", Language::scala},
    {"scala", Language::scala},    {"cs", Language::c_sharp},     {"kt", Language::kotlin},
    {"java", Language::java},      {"js", Language::javascript},  {"ts", Language::typescript},
    {"mjs", Language::javascript}, {"cjs", Language::javascript}, {"jsx", Language::javascript},
    {"tsx", Language::tsx},        {"go", Language::go},          {"rs", Language::rust},
};

struct Cell {
    std::string text;
    ScanLanguage language;
    std::uint64_t line;
};

// Lines split at "\n" with one "\r" before it removed; no empty line after a final "\n".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == text.npos ? text.npos : newline - at);
        if (newline != text.npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (newline == text.npos) break;
        at = newline + 1;
    }
    return lines;
}

std::string_view trim_start(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = base::decode_char(text, at);
        if (c.code == base::kInvalidByte || !base::is_white_space(c.code)) break;
        at += c.length;
    }
    return text.substr(at);
}

std::string_view trim_both(std::string_view text) { return base::trim_white_space(text); }

std::size_t count_newlines(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

void note_line(SourceScan& result, std::string_view cell, std::uint64_t start_line, const std::string& name,
               std::size_t offset) {
    if (result.lines.contains(name)) return;
    result.lines.emplace(name, start_line + count_newlines(cell.substr(0, std::min(offset, cell.size()))));
}

void run_pass(SourceScan& result, std::string_view text) {
    std::uint64_t number = 0;
    for (const auto raw : split_lines(text)) {
        ++number;
        std::string_view line = trim_start(raw);
        // Notebooks exported from SQL and Scala carry their magic words behind "--" and "//".
        while (true) {
            if (line.starts_with("# MAGIC")) line.remove_prefix(7);
            else if (line.starts_with("-- MAGIC") || line.starts_with("// MAGIC")) line.remove_prefix(8);
            else break;
        }
        line = trim_start(line);
        if (!line.starts_with("%run ")) continue;
        std::string_view rest = trim_start(line.substr(5));
        std::size_t end = 0;
        while (end < rest.size()) {
            const auto c = base::decode_char(rest, end);
            if (c.code != base::kInvalidByte && base::is_white_space(c.code)) break;
            end += c.length;
        }
        std::string_view target = rest.substr(0, end);
        while (!target.empty() && (target.front() == '"' || target.front() == '\'')) target.remove_prefix(1);
        while (!target.empty() && (target.back() == '"' || target.back() == '\'')) target.remove_suffix(1);
        const std::string name(target);
        result.notebook_runs.insert(name);
        result.lines.try_emplace(name, number);
    }
}

ScanVariables build_variables(std::string_view text) {
    ScanVariables variables;
    assignment_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        variables[std::string(*match.group(1))] = std::string(*match.group(2));
    });
    widget_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        if (match.group(2)->empty()) return;
        variables.try_emplace(std::string(*match.group(1)), std::string(*match.group(2)));
    });
    return variables;
}

bool is_notebook(std::string_view text) {
    return text.starts_with("# Databricks notebook source") || text.starts_with("-- Databricks notebook source") ||
           text.starts_with("// Databricks notebook source");
}

std::vector<Cell> split_cells(std::string_view text, ScanLanguage language) {
    std::vector<Cell> cells;
    if (!is_notebook(text)) {
        cells.push_back({std::string(text), language, 1});
        return cells;
    }
    constexpr std::string_view kSeparator = "COMMAND ----------";
    std::uint64_t counter = 1;
    std::size_t at = 0;
    while (true) {
        const auto next = text.find(kSeparator, at);
        const std::string_view piece = text.substr(at, next == text.npos ? text.npos : next - at);
        const std::uint64_t newlines = count_newlines(piece);
        std::string joined;
        const auto lines = notebook_cell_lines(piece);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined.push_back('\n');
            joined.append(lines[i]);
        }
        const std::string_view t = trim_start(joined);
        // A magic cell starts on its magic word's line, below any blank lines the trim passed.
        const std::uint64_t magic_line =
            counter + count_newlines(std::string_view(joined).substr(0, joined.size() - t.size()));
        std::optional<Cell> cell;
        if (t.starts_with("%sql")) cell = Cell{std::string(t.substr(4)), ScanLanguage::sql, magic_line};
        else if (t.starts_with("%python")) cell = Cell{std::string(t.substr(7)), ScanLanguage::python, magic_line};
        else if (t.starts_with("%scala")) cell = Cell{std::string(t.substr(6)), ScanLanguage::scala, magic_line};
        else if (t.starts_with("%md") || t.starts_with("%pip") || t.starts_with("%sh")) cell = std::nullopt;
        else cell = Cell{std::move(joined), language, counter};
        if (cell) cells.push_back(std::move(*cell));
        counter += newlines;
        if (next == text.npos) break;
        at = next + kSeparator.size();
    }
    return cells;
}

// The context window of a Spark call starts this many bytes before its statement.
constexpr std::size_t kContextWindow = 400;

bool is_storage_path(std::string_view name) {
    return name.find("://") != std::string_view::npos || name.starts_with('/') || name.starts_with("dbfs:") ||
           name.starts_with("s3");
}

bool spark_call_writes(std::string_view cell, std::string_view method, std::size_t m) {
    if (method == "save" || method == "start" || method == "toTable" || method == "insertInto" ||
        method == "saveAsTable")
        return true;
    const std::string_view before = cell.substr(0, m);
    const auto statement_break = before.find_last_of("\n;");
    const std::size_t s = statement_break == std::string_view::npos ? 0 : statement_break + 1;
    std::size_t c = s < kContextWindow ? 0 : s - kContextWindow;
    if (const auto paragraph = cell.substr(0, s).rfind("\n\n"); paragraph != std::string_view::npos)
        c = std::max(c, paragraph);
    // A window start inside a multi-byte character moves forward to the next character.
    while (c < cell.size() && (static_cast<unsigned char>(cell[c]) & 0xC0) == 0x80) ++c;
    const std::size_t from = std::min(c, m);
    const std::string_view context = cell.substr(from, m - from);
    return context.find(".write") != std::string_view::npos || context.find("writeStream") != std::string_view::npos;
}

std::vector<std::pair<std::string, std::string>> database_endpoints(const std::vector<EndpointFinding>& endpoints) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& finding : endpoints) {
        if (names_database(finding.kind)) pairs.emplace_back(finding.host, finding.database.value_or(""));
    }
    return pairs;
}

void note_lineage(SourceScan& result, const SqlLineage& lineage, std::string_view cell, std::uint64_t start_line,
                  std::size_t offset) {
    for (const auto* names : {&lineage.sources, &lineage.targets, &lineage.calls}) {
        for (const auto& name : *names) note_line(result, cell, start_line, name, offset);
    }
}

void scan_sql_cell(const Cell& cell, SourceScan& result) {
    PlacedSqlLineage placed = scan_sql_placed(cell.text);
    // The statement that reads, writes or calls a name gives its line; a string or a comment that
    // mentions it earlier does not.
    const std::string_view text = cell.text;
    for (const auto& [name, offset] : placed.offsets) {
        if (result.lines.contains(name)) continue;
        result.lines.emplace(name, cell.line + count_newlines(text.substr(0, std::min(offset, text.size()))));
    }
    merge_sql_scan(result.lineage, std::move(placed.lineage));
}

void scan_code_cell(const Cell& cell, const ScanVariables& variables, SourceScan& result) {
    const std::string_view text = cell.text;
    const std::uint64_t line = cell.line;

    string_literal_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        std::optional<std::string_view> body;
        for (std::size_t g = 2; g <= 5 && !body; ++g) body = match.group(g);
        if (!body || body->size() < 12 || !looks_like_sql(*body)) return;
        const std::string resolved = resolve_name(*body, variables);
        PlacedSqlLineage placed = scan_sql_placed(resolved);
        // A query over several lines of a literal cites the line of its own statement; one whose
        // variables were filled in no longer lines up with the text, and cites the literal's start.
        const std::size_t body_at = static_cast<std::size_t>(body->data() - text.data());
        if (resolved == *body) {
            for (const auto& [name, offset] : placed.offsets) note_line(result, text, line, name, body_at + offset);
        }
        note_lineage(result, placed.lineage, text, line, match.start);
        merge_sql_scan(result.lineage, std::move(placed.lineage));
    });

    const auto pairs = database_endpoints(result.endpoints);
    const bool one_database = pairs.size() == 1;

    spark_io_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const std::string_view method = *match.group(1);
        const std::string name = resolve_name(*match.group(3), variables);
        const std::size_t m = match.start;
        const bool writes = spark_call_writes(text, method, m);
        const bool path = is_storage_path(name);
        if (method == "start" && !path) return;
        const std::string lowered = base::to_lower(name);
        if (path) {
            (writes ? result.path_writes : result.path_reads).insert(name);
        } else if (writes) {
            result.lineage.targets.insert(lowered);
        } else if (method == "table") {
            result.lineage.sources.insert(lowered);
        }
        note_line(result, text, line, lowered, m);
    });

    delta_table_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const std::string name = resolve_name(*match.group(3), variables);
        const std::string lowered = base::to_lower(name);
        if (*match.group(1) == "forName") result.lineage.targets.insert(lowered);
        else result.path_writes.insert(name);
        note_line(result, text, line, lowered, match.start);
    });

    notebook_run_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const std::string name(*match.group(1));
        result.notebook_runs.insert(name);
        note_line(result, text, line, name, match.start);
    });

    option_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const std::string_view key = *match.group(1);
        const std::string value = resolve_name(*match.group(2), variables);
        const std::size_t m = match.start;
        if (key == "subscribe" || key == "topic") {
            std::size_t at = 0;
            while (true) {
                const auto comma = value.find(',', at);
                result.topics.insert(std::string(trim_both(
                    std::string_view(value).substr(at, comma == std::string::npos ? std::string::npos : comma - at))));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            return;
        }
        if (key == "path") return;
        const std::string_view before = text.substr(0, m);
        const auto paragraph = before.rfind("\n\n");
        const bool writes =
            before.substr(paragraph == std::string_view::npos ? 0 : paragraph).find(".write") != std::string_view::npos;
        std::vector<std::string> names;
        if (key == "dbtable") {
            names.push_back(base::to_lower(value));
        } else {
            const auto lineage = scan_sql(value);
            names.assign(lineage.sources.begin(), lineage.sources.end());
        }
        for (auto& name : names) {
            if (one_database) {
                result.endpoint_tables.insert({pairs[0].first, pairs[0].second, name, writes});
            } else {
                (writes ? result.lineage.targets : result.lineage.sources).insert(name);
            }
            note_line(result, text, line, name, m);
        }
    });

    if (one_database) {
        jdbc_call_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
            result.endpoint_tables.insert({pairs[0].first, pairs[0].second, base::to_lower(*match.group(1)), false});
        });
    }

    if (cell.language != ScanLanguage::csharp) return;
    dbset_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const std::string name = base::to_lower(*match.group(2));
        result.entity_tables.insert(name);
        note_line(result, text, line, name, match.start);
    });
    ef_table_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        const auto schema = match.group(2);
        const std::string name =
            schema ? std::string(*schema) + "." + std::string(*match.group(1)) : std::string(*match.group(1));
        result.entity_tables.insert(base::to_lower(name));
    });
}

// A Jupyter notebook's code cells, in order, and the number of cells passed over because a
// member had a shape no notebook writer gives it (a "cell_type" that is a list or a number, a
// "source" that is an object): each member's type is asked before it is read, as a typed read
// of another shape throws and a scan thread that throws ends the program. None when the text is
// no notebook JSON.
struct JupyterCells {
    std::vector<std::string> code;
    std::size_t unreadable = 0;
};

std::optional<JupyterCells> jupyter_code_cells(std::string_view text) {
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto cells = document.find("cells");
    if (cells == document.end() || !cells->is_array()) return std::nullopt;
    JupyterCells out;
    for (const auto& cell : *cells) {
        if (!cell.is_object()) {
            ++out.unreadable;
            continue;
        }
        const auto type = cell.find("cell_type");
        if (type == cell.end() || !type->is_string()) {
            ++out.unreadable;
            continue;
        }
        if (type->get_ref<const std::string&>() != "code") continue;
        const auto source = cell.find("source");
        if (source == cell.end()) continue;
        std::string body;
        if (source->is_string()) body = source->get_ref<const std::string&>();
        else if (source->is_array()) {
            for (const auto& piece : *source) {
                if (piece.is_string()) body += piece.get_ref<const std::string&>();
            }
        } else if (!source->is_null()) {
            ++out.unreadable;
            continue;
        }
        out.code.push_back(std::move(body));
    }
    return out;
}

SourceScan scan_cells(std::string_view whole, std::vector<Cell> cells, ScanLanguage language) {
    SourceScan result;
    result.endpoints = scan_endpoints(whole);
    run_pass(result, whole);
    if (language == ScanLanguage::configuration) return result;
    const ScanVariables variables = build_variables(whole);
    for (const auto& cell : cells) {
        if (cell.language == ScanLanguage::sql) scan_sql_cell(cell, result);
        else scan_code_cell(cell, variables, result);
    }
    return result;
}

bool ends_with_lower(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() && base::ascii_lower(path.substr(path.size() - suffix.size())) == suffix;
}

} // namespace

bool SourceScan::has_findings() const {
    return !endpoints.empty() || !lineage.sources.empty() || !lineage.targets.empty() || !lineage.calls.empty() ||
           !path_reads.empty() || !path_writes.empty() || !endpoint_tables.empty() || !notebook_runs.empty() ||
           !entity_tables.empty();
}

std::optional<ScanLanguage> code_scan_language(vocabulary::Language language) {
    switch (language) {
    case Language::python: return ScanLanguage::python;
    case Language::scala: return ScanLanguage::scala;
    case Language::c_sharp: return ScanLanguage::csharp;
    // Kotlin calls Spark and JDBC as Java does, and TypeScript as JavaScript does.
    case Language::java:
    case Language::kotlin: return ScanLanguage::java;
    case Language::javascript:
    case Language::typescript:
    case Language::tsx: return ScanLanguage::javascript;
    case Language::go: return ScanLanguage::go;
    case Language::rust: return ScanLanguage::rust;
    default: return std::nullopt;
    }
}

std::optional<ScanLanguage> language_of_path(std::string_view path) {
    const std::string lowered = base::to_lower(path);
    const auto dot = lowered.rfind('.');
    const std::string_view extension =
        dot == std::string::npos ? std::string_view(lowered) : std::string_view(lowered).substr(dot + 1);
    if (extension.size() >= 2 && extension.size() <= 10) {
        for (const auto& row : kTextExtensions) {
            if (row.extension == extension) return row.language;
        }
        for (const auto& row : kCodeExtensions) {
            if (row.extension == extension) return code_scan_language(row.language);
        }
    }
    if (lowered.ends_with(".env") || lowered.find("/.env") != std::string::npos || lowered.ends_with("dockerfile"))
        return ScanLanguage::configuration;
    return std::nullopt;
}

std::vector<std::string> notebook_cell_lines(std::string_view piece) {
    std::vector<std::string> out;
    for (const auto line : split_lines(piece)) {
        const std::string_view t = trim_start(line);
        std::string_view kept = line;
        if (t.starts_with("# MAGIC ")) kept = t.substr(8);
        else if (t.size() > 8 && (t.starts_with("-- MAGIC ") || t.starts_with("// MAGIC "))) kept = t.substr(9);
        else if (t.starts_with("# MAGIC")) kept = t.substr(7);
        else if (t.starts_with("-- MAGIC") || t.starts_with("// MAGIC")) kept = t.substr(8);
        const std::string_view rest = trim_start(kept);
        // The header says nothing, yet keeps its line: the cell's lines are counted from it.
        if (rest.starts_with("# Databricks notebook source") || rest.starts_with("-- Databricks notebook source") ||
            rest.starts_with("// Databricks notebook source")) {
            out.emplace_back();
            continue;
        }
        out.emplace_back(kept);
    }
    return out;
}

std::string resolve_name(std::string_view text, const ScanVariables& variables) {
    std::string out(text);
    auto replace_all = [&out](const std::string& from, const std::string& to) {
        if (from.empty() || out.find(from) == std::string::npos) return;
        std::string next;
        std::size_t at = 0;
        while (true) {
            const auto found = out.find(from, at);
            if (found == std::string::npos) break;
            next.append(out, at, found - at);
            next.append(to);
            at = found + from.size();
        }
        next.append(out, at);
        out = std::move(next);
    };
    for (const auto& [name, value] : variables) {
        if (out.find(name) == std::string::npos) continue;
        replace_all("${" + name + "}", value);
        replace_all("{" + name + "}", value);
        replace_all("$" + name, value);
    }
    return out;
}

SourceScan scan_source(std::string_view path, std::string_view text, ScanLanguage language) {
    if (ends_with_lower(path, ".ipynb")) {
        if (auto notebook = jupyter_code_cells(text)) {
            // The cells are scanned as the lines of one text, so that line numbers count lines
            // of code and a name keeps the line of the first cell that mentions it.
            std::string joined;
            std::vector<Cell> cells;
            std::uint64_t line = 1;
            for (auto& body : notebook->code) {
                if (!joined.empty()) joined.push_back('\n');
                joined.append(body);
                const std::uint64_t lines = count_newlines(body) + 1;
                const std::string_view t = trim_start(body);
                if (t.starts_with("%sql")) cells.push_back({std::string(t.substr(4)), ScanLanguage::sql, line});
                else if (!(t.starts_with("%md") || t.starts_with("%pip") || t.starts_with("%sh")))
                    cells.push_back({std::move(body), language, line});
                line += lines;
            }
            SourceScan result = scan_cells(joined, std::move(cells), language);
            result.unreadable_cells = notebook->unreadable;
            return result;
        }
    }
    return scan_cells(text, split_cells(text, language), language);
}

} // namespace quav::core::scan
