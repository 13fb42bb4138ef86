/*
 * Tests the readers from the inside out: JSON shapes and CSV records from texts in memory, then
 * classification and appending on hand-built Rows, and last whole sets of files on disk. The disk
 * tests share a fixture that creates a temporary folder before each test and removes it
 * afterwards. Cases are mostly tables, and the expected error texts are compared in full wherever
 * this code or its JSON and UTF-8 readers word them.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/exported_files.hpp"

#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace quav::core::databricks {
namespace {

namespace fs = std::filesystem;
using Columns = std::vector<std::string>;
using None = std::nullopt_t;
// Short name for a null cell in the expected rows, which sets it apart from an empty text.
constexpr None none = std::nullopt;

TEST(ExportedFiles, JsonInItsThreeShapes) {
    struct Case {
        const char* name;
        const char* json;
        Columns columns;
        std::vector<OptionalCells> rows;
    };
    // The first row shows the column order: b and a of the first object are sorted, then c is
    // added when first seen. Numbers and booleans arrive as text, so 2.5 is expected as "2.5". In
    // the rows form, keys may come in either order and an unknown one is ignored.
    const Case cases[] = {
        {"objects, names sorted then first seen", R"([{"b": 1, "a": "x"}, {"c": null, "a": true}])",
         {"a", "b", "c"},
         {{"x", "1", none}, {"true", none, none}}},
        {"letter case makes two columns", R"([{"Name": "A", "name": "a"}])", {"Name", "name"}, {{"A", "a"}}},
        {"an array of numbers has rows without cells", "[1, 2]", {}, {{}, {}}},
        {"a statement reply drops a column without a text name",
         R"({"manifest": {"schema": {"columns": [{"name": "id"}, {"name": 3}, {"name": "v"}]}},
             "result": {"data_array": [["1", null, 2.5], "x"]}})",
         {"id", "v"},
         {{"1", none, "2.5"}, {}}},
        {"the rows form", R"({"rows": [["1", null]], "columns": ["id", "name"], "extra": 1})",
         {"id", "name"},
         {{"1", none}}},
        {"byte-order marks before the value", "\xEF\xBB\xBF\xEF\xBB\xBF [{\"a\": 1}]", {"a"}, {{"1"}}},
    };
    for (const Case& c : cases) {
        auto rows = read_json_rows(c.json);
        ASSERT_TRUE(rows) << c.name << ": " << rows.error().text();
        EXPECT_EQ(rows->columns, c.columns) << c.name;
        EXPECT_EQ(rows->rows, c.rows) << c.name;
    }
}

TEST(ExportedFiles, JsonShapesItCannotUse) {
    // Each text is valid JSON but fits none of the shapes. The two with columns ["a"] fail over
    // one bad item, a number as a cell and a text as a row, which shows that the rows form is
    // refused whole. The last has both statement parts, but its columns are an object where an
    // array is needed.
    const char* unrecognised[] = {"42", R"("text")", R"({"a": 1})", R"({"columns": ["a"], "rows": [[1]]})",
                                  R"({"columns": ["a"], "rows": ["x"]})", R"({"columns": [1], "rows": []})",
                                  R"({"manifest": {"schema": {"columns": {}}}, "result": {"data_array": []}})"};
    for (const char* json : unrecognised) {
        auto rows = read_json_rows(json);
        ASSERT_FALSE(rows) << json;
        EXPECT_EQ(rows.error().text(), kUnrecognisedJson) << json;
    }
    auto broken = read_json_rows("[{\"a\": ");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text().starts_with("not valid JSON (")) << broken.error().text();
}

TEST(ExportedFiles, CsvQuotingLineBreaksAndRaggedRecords) {
    // One text mixes the three line breaks: CR LF after the header, a lone CR after the first
    // record and LF after the others. The CR LF inside the quoted comment belongs to the cell.
    const std::string text = "\xEF\xBB\xBF\xEF\xBB\xBF"
                             " table_name ,Table_Schema,comment\r\n"
                             "t1, s ,\"a, \"\"quoted\"\"\r\nnote\"\r"
                             "t2,s\n"
                             "\n"
                             "t3,s,,extra\n";
    auto rows = read_csv_rows(text);
    ASSERT_TRUE(rows) << rows.error().text();
    EXPECT_EQ(rows->columns, (Columns{"table_name", "Table_Schema", "comment"}));
    // Five line breaks outside quotes, but three records: one ends the header and one is the blank
    // line, which gives no row.
    ASSERT_EQ(rows->rows.size(), 3u);
    // The cell " s " keeps its spaces although the header names lost theirs.
    EXPECT_EQ(rows->rows[0], (OptionalCells{"t1", " s ", "a, \"quoted\"\r\nnote"}));
    EXPECT_EQ(rows->rows[1], (OptionalCells{"t2", "s"}));
    EXPECT_EQ(rows->rows[2], (OptionalCells{"t3", "s", "", "extra"}));
    // row_text finds the column without regard to case and trims what it returns, so the cell
    // itself can stay as read.
    EXPECT_EQ(connectors::row_text(rows->columns, rows->rows[0], "table_schema"), "s");
    EXPECT_EQ(classify_rows(*rows), ExportKind::Tables);

    auto empty = read_csv_rows("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->columns.empty());

    // The text is checked as a whole before it is split into records, so the message gives the
    // line and column of the byte and not the start of a record.
    auto invalid = read_csv_rows("table_name,table_schema\nt\xFF,s\n");
    ASSERT_FALSE(invalid);
    EXPECT_TRUE(invalid.error().text().starts_with("the exported file is not UTF-8: the byte 0xFF at line 2, column 2 "))
        << invalid.error().text();
}

TEST(ExportedFiles, KindsFromColumnNamesMostSpecificFirst) {
    struct Case {
        Columns columns;
        std::optional<ExportKind> kind;
    };
    // Most rows with a kind carry extra names that a later test would also accept, which pins the
    // order of the tests: the first has detail and value too, yet it is Health. One lineage column
    // is enough for Lineage, while table_name or source_column_name alone gives none.
    const Case cases[] = {
        {{"subject_type", "metric", "detail", "value"}, ExportKind::Health},
        {{"detail", "value", "table_name", "column_name"}, ExportKind::ColumnDetails},
        {{"source_column_name", "target_column_name", "source_table_full_name"}, ExportKind::ColumnLineage},
        {{"source_table_full_name", "constraint_type"}, ExportKind::Lineage},
        {{"TARGET_TABLE_FULL_NAME"}, ExportKind::Lineage},
        {{"constraint_type", "column_name", "table_name"}, ExportKind::Keys},
        {{"column_name", "table_name", "table_schema"}, ExportKind::Columns},
        {{"TABLE_NAME", "Table_Schema"}, ExportKind::Tables},
        {{"entity_id", "name"}, ExportKind::Names},
        {{"table_name"}, std::nullopt},
        {{"source_column_name"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_rows(Rows{c.columns, {}}), c.kind) << fmt::format("{}", c.columns.size());
}

TEST(ExportedFiles, AppendLaysLaterFilesUnderTheFirstFilesColumns) {
    Rows first;
    append_rows(first, Rows{{"a", "b"}, {{"1", "2", "ragged"}}});
    EXPECT_EQ(first.rows[0].size(), 3u) << "the first file of a kind is kept as read";

    Rows accumulated{{"NAME", "id"}, {{"n1", "1"}}};
    // name matches NAME and extra becomes the third column, so "dropped" has no column left. The
    // second row ends after its first cell and the rest stays null.
    append_rows(accumulated, Rows{{"name", "extra"}, {{"n2", "x", "dropped"}, {"n3"}}});
    EXPECT_EQ(accumulated.columns, (Columns{"NAME", "id", "extra"}));
    ASSERT_EQ(accumulated.rows.size(), 3u);
    EXPECT_EQ(accumulated.rows[0], (OptionalCells{"n1", "1", none}));
    EXPECT_EQ(accumulated.rows[1], (OptionalCells{"n2", none, "x"}));
    EXPECT_EQ(accumulated.rows[2], (OptionalCells{"n3", none, none}));

    Rows twice{{"a"}, {}};
    append_rows(twice, Rows{{"A", "a"}, {{"first", "second"}}});
    EXPECT_EQ(twice.rows[0], (OptionalCells{"second"})) << "the later of two columns of one name wins";
}

// A job id may be a number or a text, and both are kept as text. The single warning shows that all
// jobs write into one list, while both records are still returned.
TEST(ExportedFiles, CollectJobsReadsEveryJobInOrder) {
    const auto jobs = *base::json::parse(R"([
        {"job_id": 7, "settings": {"name": "nightly", "tasks": [{"notebook_task": {"notebook_path": "/a"}}]}},
        {"job_id": "8", "settings": {"name": "git", "git_source": {"git_url": "u"},
                                     "tasks": [{"notebook_task": {"notebook_path": "b"}}]}}])");
    std::vector<std::string> warnings;
    const auto records = collect_jobs(std::vector<base::json::Value>(jobs.begin(), jobs.end()), warnings);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, "7");
    EXPECT_EQ(records[0].code_paths, (std::vector<std::string>{"/a"}));
    EXPECT_EQ(records[1].id, "8");
    EXPECT_EQ(warnings.size(), 1u);
}

// The process id in the folder name keeps test processes that run at the same time apart. Tests
// within one process use the same name one after another, which works because each removes the
// folder when it ends.
class ExportedFilesOnDisk : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / fmt::format("ruvek-dbx-exports-{}", ::getpid());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode writes line breaks and bytes such as 0xFF unchanged. The stream is a temporary,
    // so the file is flushed and closed by the end of that statement, before the path is handed
    // out.
    fs::path write(std::string_view name, std::string_view text) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path folder_;
};

TEST_F(ExportedFilesOnDisk, SortsFilesIntoTheirKinds) {
    const auto tables = write("tables.csv", "table_catalog,table_schema,table_name\nmain,s,t1\n");
    const auto more = write("More.JSON", R"([{"TABLE_NAME": "t2", "table_schema": "s", "table_catalog": "main"}])");
    // With an extension other than json the file is read as CSV, so .txt will do; "More.JSON"
    // above shows that the case of the extension does not matter.
    const auto columns = write("columns.txt", "table_name,column_name\nt1,c\n");
    auto read = read_exported_files({tables, more, columns});
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->rows.table_rows.rows.size(), 2u);
    // The second tables file has the same columns in another case and order, so the header stays
    // that of the first file and gains nothing.
    EXPECT_EQ(read->rows.table_rows.columns, (Columns{"table_catalog", "table_schema", "table_name"}));
    EXPECT_EQ(read->rows.column_rows.rows.size(), 1u);
    EXPECT_FALSE(read->rows.jobs_data);
    ASSERT_EQ(read->files.size(), 3u);
    EXPECT_EQ(read->files[1], (std::pair<std::string, ExportKind>{"More.JSON", ExportKind::Tables}));
    EXPECT_EQ(read->files[2].second, ExportKind::Columns);

    // One lineage row is enough to pass the check at the end, with no tables file in the set.
    auto lineage_only = read_exported_files({write("l.csv", "source_table_full_name\na.b.c\n")});
    EXPECT_TRUE(lineage_only) << "lineage without tables still maps";
}

TEST_F(ExportedFilesOnDisk, RefusesSetsItCannotMap) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files;
        std::string error;
    };
    // The second set has a tables file with a header but no records, so its kind is recognised and
    // the set is still refused. In the third the good tables file does not help, since the first
    // failure ends the read. An empty file fails at classification, with nothing between the
    // brackets.
    const Case cases[] = {
        {{{"columns.csv", "table_name,column_name\nt,c\n"}}, "include at least a tables or a lineage export"},
        {{{"tables.csv", "table_name,table_schema\n"}}, "include at least a tables or a lineage export"},
        {{{"tables.csv", "table_name,table_schema\nt,s\n"}, {"x.csv", "a,b\n1,2\n"}},
         "x.csv: columns not recognised (a, b)"},
        {{{"empty.csv", ""}}, "empty.csv: columns not recognised ()"},
        {{{"odd.json", "{}"}}, "odd.json: " + std::string(kUnrecognisedJson)},
        // A local file: no "unexpected response", as if a service had answered.
        {{{"broken.json", "{\"manifest\": "}},
         "broken.json: not valid JSON (EOF while parsing a value at line 1 column 13)"},
        {{{"bad.csv", "table_name\nt\xFF\n"}}, "bad.csv: the exported file is not UTF-8: the byte 0xFF at line 2, column 2 is no UTF-8 character (a "
         "Latin-1 or Windows-1252 text?); save it as UTF-8 and try again"},
    };
    for (const Case& c : cases) {
        std::vector<fs::path> paths;
        for (const auto& [name, text] : c.files) paths.push_back(write(name, text));
        auto read = read_exported_files(paths);
        ASSERT_FALSE(read) << c.error;
        EXPECT_EQ(read.error().text(), c.error);
    }
    // The text for a file that cannot be opened is not fixed here; the test asks only that there
    // is one.
    auto missing = read_exported_files({folder_ / "gone.csv"});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().text().empty());
}

} // namespace
} // namespace quav::core::databricks
