/*
 * Turns a schema text into an import: a text of unstated format is detected first, then read by
 * one reader, its references are tied to the tables found, and the result is built into elements.
 * import_schema_text is the main path and goes through read_schema, except for Mermaid C4 diagrams
 * and flowcharts, which leave for their own readers earlier, and for Mermaid diagrams it refuses.
 * Notes and unresolved references travel beside the import in an optional aside. The compiled
 * detection patterns are the one state shared between calls.
 */
#include "core/schema/schema_import.hpp"

#include "core/model/column_constraints.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/parallel_lines.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/mermaid_c4_import.hpp"
#include "core/schema/csv_reader.hpp"
#include "core/schema/dbml_reader.hpp"
#include "base/regex.hpp"
#include "core/schema/json_reader.hpp"
#include "core/schema/mermaid_reader.hpp"
#include "core/schema/python_reader.hpp"
#include "core/schema/schema_text.hpp"
#include "core/schema/sql_reader.hpp"
#include "core/schema/yaml_value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <optional>

namespace quav::core::schema {
namespace {

// Position is the Format value, here and in kDisplayNames: Format::dbml is 2, so "dbml" and "Dbml"
// stand third. A new format needs its entry at the same place in the enum and both arrays.
constexpr std::array<std::string_view, 8> kWireNames{"auto", "sql", "dbml", "json", "yaml", "csv", "python", "mermaid"};
constexpr std::array<std::string_view, 8> kDisplayNames{"Auto", "Sql", "Dbml", "Json", "Yaml", "Csv", "Python", "Mermaid"};

struct DetectionPatterns {
    // The keyword must open a line, after white space at most. "graph" counts only with a
    // direction after it, as in "graph LR", and "flowchart" only with white space after it.
    base::Regex mermaid = base::Regex::must_compile(
        R"((?m)^\s*(erDiagram|flowchart\s|graph\s+(TD|TB|LR|RL|BT)|C4(Context|Container|Component|Dynamic|Deployment)\b))");
    base::Regex sql = base::Regex::must_compile(kCreateTablePattern);
    // The DBML reader's own header test, so that what is detected as DBML is what it reads.
    base::Regex dbml = base::Regex::must_compile(R"((?mi)^[ \t]*Table\s+(?:"[^"\n]+"|`[^`\n]+`|[\w.])+[^{\n]*\{)");
    base::Regex python = base::Regex::must_compile(R"(__tablename__|(?m)^class\s+\w+\s*(\(|:)|^@dataclass)");
};

// Compiled on the first call and kept for the life of the program, so later detections only run
// the patterns.
const DetectionPatterns& detection() {
    static const DetectionPatterns compiled;
    return compiled;
}

// The result is a view into the same text, so it lives no longer than that text does.
std::string_view without_bom(std::string_view text) {
    if (text.starts_with(base::kUtf8ByteOrderMark)) text.remove_prefix(base::kUtf8ByteOrderMark.size());
    return text;
}

std::string fmt_no_tables(Format format) {
    return "no tables found (read as " + std::string(kDisplayNames[static_cast<std::size_t>(format)]) + ")";
}

// Without a line feed the whole text is the line. From "a,b\r\n1,2" it gives "a,b", the carriage
// return dropped with the feed.
std::string_view first_line(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Mermaid's other diagram types draw no architecture this import could keep: read as a
// flowchart, their lines would come in as nodes named after their statements.
constexpr auto kUnreadMermaidDiagrams = std::to_array<std::string_view>({
    "sequenceDiagram", "classDiagram",  "classDiagram-v2", "stateDiagram", "stateDiagram-v2", "gantt",
    "pie",             "journey",       "gitGraph",        "mindmap",      "timeline",        "quadrantChart",
    "requirementDiagram", "sankey-beta", "xychart-beta",   "block-beta",   "packet-beta",     "kanban",
    "architecture-beta",  "zenuml",      "radar-beta",     "treemap-beta", "sankey",
});

// The whole keyword is compared, which is why variants such as "stateDiagram" and
// "stateDiagram-v2" are listed separately.
bool unread_mermaid_keyword(std::string_view keyword) {
    return std::ranges::find(kUnreadMermaidDiagrams, keyword) != kUnreadMermaidDiagrams.end();
}

std::optional<std::string> unread_mermaid_diagram(std::string_view text) {
    const std::string_view keyword = interchange::mermaid_diagram_keyword(text);
    if (!unread_mermaid_keyword(keyword)) return std::nullopt;
    return fmt::format("Mermaid {} diagrams are not read: only flowcharts (flowchart, graph), ER diagrams "
                       "(erDiagram) and C4 diagrams (C4Context, C4Container, C4Component, C4Dynamic, C4Deployment)",
                       keyword);
}

// A C4 diagram is read with the C4 macros, as a C4-PlantUML file is, and comes in as a diagram
// import does: its elements, boundaries, relationships and one view of the diagram's level.
model::CoreResult<merge::ImportResult> import_mermaid_c4(std::string_view text, std::string_view name,
                                                         SchemaTextAside* aside) {
    auto diagram = TRY(interchange::import_mermaid_c4(std::string(name), text));
    // The plan is made while the diagram is still whole; its warnings are moved out only
    // afterwards.
    auto plan = interchange::diagram_to_import(diagram);
    if (aside != nullptr) {
        // The reader's warnings come before the plan's notes. Without an aside both are dropped
        // and the import is the same.
        std::ranges::move(diagram.warnings, std::back_inserter(aside->notes));
        std::ranges::move(plan.notes, std::back_inserter(aside->notes));
    }
    return std::move(plan.import);
}

} // namespace

// The pointer only picks the overload by its type and is not read, so it may be null.
std::span<const std::string_view> json_variant_names(const Format*) {
    return kWireNames;
}

std::string_view display_name(Format format) {
    return kDisplayNames[static_cast<std::size_t>(format)];
}

// The first test that matches decides, so the order of the tests is part of the result. YAML has
// no test of its own: it is what remains when the others fail.
Format detect_schema_format(std::string_view source) {
    const std::string_view text = without_bom(source);
    const auto& patterns = detection();
    if (patterns.mermaid.matches_somewhere(text)) return Format::mermaid;
    // Then the import can say which Mermaid diagram it does not read, not that it found no tables.
    if (unread_mermaid_keyword(interchange::mermaid_diagram_keyword(text))) return Format::mermaid;
    if (patterns.sql.matches_somewhere(text)) return Format::sql;
    if (patterns.dbml.matches_somewhere(text)) return Format::dbml;
    const std::string_view stripped = base::trim_white_space(text);
    // One opening bracket is enough and nothing is parsed here, so broken JSON is still read as
    // JSON and answered with the JSON parser's message.
    if (!stripped.empty() && (stripped.front() == '{' || stripped.front() == '[')) return Format::json;
    if (patterns.python.matches_somewhere(text)) return Format::python;
    if (text.empty()) return Format::yaml;
    const std::string_view line = first_line(text);
    const auto feed = text.find('\n');
    // A separator alone does not make a CSV; something must follow the first line feed. "a,b\n"
    // has its feed at 3 and size 4, and 4 < 4 fails, so it is YAML, while "a,b\n1" is CSV.
    const bool two_lines = feed != std::string_view::npos && feed + 1 < text.size();
    if ((line.find(',') != std::string_view::npos || line.find('\t') != std::string_view::npos) && two_lines) {
        return Format::csv;
    }
    return Format::yaml;
}

// The name is tried as given, then cleaned. The answer is the found table's key, which may be
// spelled differently from the name asked for.
std::optional<std::string> resolve_table_name(const std::vector<SchemaTable>& tables, std::string_view name) {
    const SchemaTable* table = find_table(tables, name);
    if (table == nullptr) table = find_table(tables, clean_ident(name));
    if (table == nullptr) return std::nullopt;
    return table_key(*table);
}

namespace {

// The index gives positions in tables, so tables must not be added, removed or reordered while it
// is in use. Only column keys change here, which lets read_schema use one index for all its
// references.
bool tidy_reference(std::vector<SchemaTable>& tables, const TableIndex& index, SchemaRef& ref) {
    // A name the reader cleaned already, a"b read from "a""b" among them, is found as it stands;
    // cleaning it again would find the table ab.
    const auto find = [&](std::string_view name) {
        const auto found = index.find(name);
        return found ? found : index.find(clean_ident(name));
    };
    const auto from = find(ref.from_table);
    const auto to = find(ref.to_table);
    // Both ends are looked up before anything is written, so a refused reference keeps the names
    // the text gave it.
    if (!from || !to) return false;
    ref.from_table = table_key(tables[*from]);
    ref.to_table = table_key(tables[*to]);
    if (ref.to_columns.empty()) {
        // A key of several columns named by as many referencing ones (FOREIGN KEY (a, b)
        // REFERENCES t) is that whole key, in its own order: its first column alone would make a
        // constraint no server takes.
        const auto& target = tables[*to].columns;
        // Holds positions in target, not names: a key order of 1, 0 over columns x, y fills
        // to_columns with y, x.
        const auto key = model::key_column_order(target);
        if (ref.from_columns.size() > 1 && key.size() == ref.from_columns.size()) {
            for (const std::size_t at : key) ref.to_columns.push_back(target[at].name);
        } else {
            // Reached for a single referencing column or when the counts differ, such as two
            // columns against a key of three. A target without a primary column leaves to_columns
            // empty, and the reference is still kept.
            for (const auto& column : target) {
                if (column.key != model::ColumnKey::primary) continue;
                ref.to_columns = {column.name};
                break;
            }
        }
    }
    for (auto& column : tables[*from].columns) {
        // A column that already has a key keeps it, so a primary key column that also references
        // another table stays primary.
        if (!column.key.empty()) continue;
        for (const auto& name : ref.from_columns) {
            if (same_column_name(column.name, name)) {
                column.key = model::ColumnKey::foreign;
                break;
            }
        }
    }
    if (ref.cardinality.empty()) ref.cardinality = "n:1";
    return true;
}

} // namespace

// Builds an index on each call, which suits a single reference; for many, the overload taking an
// index avoids the repeated work.
bool tidy_reference(std::vector<SchemaTable>& tables, SchemaRef& ref) {
    return tidy_reference(tables, TableIndex(tables), ref);
}

model::CoreResult<SchemaImport> read_schema(std::string_view source, Format format) {
    const std::string_view text = TRY(base::utf8_text(source, "the schema text"));
    if (format == Format::automatic) format = detect_schema_format(text);
    SchemaImport result;
    switch (format) {
    // Detection has replaced automatic by now and does not return it; the label shares the SQL
    // case so that the switch names each format.
    case Format::automatic:
    case Format::sql:
        result = read_sql_ddl(text);
        break;
    case Format::dbml:
        result = read_dbml(text);
        break;
    case Format::json: {
        auto value = base::json::parse(text);
        if (!value) return std::unexpected(model::CoreError::invalid("not valid JSON: " + value.error().text()));
        result = read_json_schema(*value);
        break;
    }
    // YAML is parsed into the same kind of value as JSON, so one reader serves both and only the
    // parse message differs.
    case Format::yaml: {
        auto value = parse_yaml_value(text);
        if (!value) return std::unexpected(model::CoreError::invalid("not valid YAML: " + value.error().text()));
        result = read_json_schema(*value);
        break;
    }
    case Format::csv:
        result = read_csv_schema(text);
        break;
    case Format::python:
        result = read_python_models(text);
        break;
    case Format::mermaid:
        result = read_mermaid_er(text);
        break;
    }
    std::vector<SchemaRef> kept;
    // Built once the reader is done, since it must cover the final table list.
    const TableIndex index(result.tables);
    for (auto& ref : result.refs) {
        // Each reference is moved only after it has been tidied, and text order holds within both
        // lists. The loose list may already have entries from the reader; these are added after
        // them.
        if (tidy_reference(result.tables, index, ref)) kept.push_back(std::move(ref));
        else result.loose.refs.push_back(std::move(ref));
    }
    result.refs = std::move(kept);
    // The message names the format used, detected or given, and then the reader's notes, which
    // would otherwise be lost with the result: "no tables found (read as Sql). first note. second
    // note".
    if (result.tables.empty()) {
        std::string message = fmt_no_tables(format);
        for (const std::string& note : result.notes) message += ". " + note;
        return std::unexpected(model::CoreError::invalid(std::move(message)));
    }
    return result;
}

model::CoreResult<merge::ImportResult> import_schema_text(std::string_view source, Format format,
                                                          std::string_view name, SchemaTextAside* aside) {
    const std::string_view text = TRY(base::utf8_text(source, name.empty() ? "the schema text" : name));
    // Settled here because the Mermaid branches below depend on it; read_schema then gets a
    // definite format and does not detect again.
    if (format == Format::automatic) format = detect_schema_format(text);
    // Must come before the flowchart branch, which takes any Mermaid text without "erDiagram" and
    // so would take a C4 diagram too.
    if (format == Format::mermaid && interchange::is_mermaid_c4(text)) return import_mermaid_c4(text, name, aside);
    // Also ahead of the flowchart branch: a "sequenceDiagram" text lacks "erDiagram" and would be
    // read there as nodes.
    if (format == Format::mermaid)
        if (auto refusal = unread_mermaid_diagram(text)) return std::unexpected(model::CoreError::invalid(*refusal));
    if (format == Format::mermaid && text.find("erDiagram") == std::string_view::npos) {
        return read_mermaid_flowchart(text, name, aside != nullptr ? &aside->notes : nullptr);
    }
    auto schema = TRY(read_schema(text, format));
    if (aside != nullptr) {
        // Loose keys replace what the aside held, while notes are added to those already in it. A
        // failed read returns before this and leaves both alone.
        aside->loose = std::move(schema.loose);
        std::ranges::move(schema.notes, std::back_inserter(aside->notes));
    }
    auto import = build_schema_import(schema, name);
    // An entity diagram names each relationship it draws; two between one pair are two.
    if (format == Format::mermaid) {
        // Takes the notes when the caller gave no aside, as the call needs a list to write to; it
        // is then discarded.
        std::vector<std::string> unread;
        merge::keep_parallel_lines_apart(import, aside != nullptr ? aside->notes : unread);
    }
    return import;
}

model::CoreResult<SchemaTextImport> import_schema_text_with_notes(std::string_view source, Format format,
                                                                  std::string_view name) {
    // Of the aside only the notes are passed on. A caller that needs the loose keys has to call
    // import_schema_text with an aside of its own.
    SchemaTextAside aside;
    auto import = TRY(import_schema_text(source, format, name, &aside));
    return SchemaTextImport{.import = std::move(import), .notes = std::move(aside.notes)};
}

} // namespace quav::core::schema
