// Every reader of a text file from another tool, given the file as an editor may have saved it:
// UTF-8 behind a byte order mark is read as without it, and UTF-16 or UTF-32 (with its mark, or
// told by the zero bytes around its first character) is refused with the encoding named, never
// as "no elements found" or an XML or JSON error at its first bytes.
#include "base/core_error.hpp"
#include "base/text_encoding.hpp"
#include "core/code/scan_preparation.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/iac/iac_files.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"
#include "core/powerbi/scan_mapping.hpp"
#include "core/repo/repository_walk.hpp"
#include "core/schedulers/schedule_file.hpp"
#include "core/schema/schema_import.hpp"
#include "core/snowflake/snowflake_paste.hpp"
#include "core/sources/atlas_mapping.hpp"
#include "core/sources/cloud_outputs.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {
namespace {

// The reader's failure in words, or none when it read the text.
using Reader = std::function<std::optional<std::string>(std::string_view)>;

template <class Result>
std::optional<std::string> failure_of(const Result& result) {
    if (result) return std::nullopt;
    return base::fmt_core_error(result.error());
}

// `text` (ASCII) in UTF-16 or UTF-32, in the byte order named, behind that encoding's mark.
std::string encoded(std::string_view text, int width, bool big_endian, bool marked) {
    std::string bytes;
    const auto put = [&](char32_t code) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (big_endian ? width - 1 - i : i);
            bytes += static_cast<char>((code >> shift) & 0xFF);
        }
    };
    if (marked) put(0xFEFF);
    for (const char c : text) put(static_cast<unsigned char>(c));
    return bytes;
}

struct ReaderCase {
    const char* reader;
    std::string text; // a text the reader reads
    const char* name; // how its refusals name it
    Reader read;
};

// The schema reader in one of its formats, named as the file it came from.
ReaderCase schema_row(const char* reader, std::string text, core::schema::Format format, const char* name) {
    return {reader, std::move(text), name, [format, name](std::string_view read) {
                return failure_of(core::schema::import_schema_text(read, format, name));
            }};
}

// `text` written to a file of that name in a folder of the test's own; its path.
std::string in_file(const char* name, std::string_view text) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quav-text-readers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
}

// Every reader of another tool's text file, with a text it reads.
std::vector<ReaderCase> text_readers() {
    const std::string dbt_manifest =
        R"({"metadata":{"adapter_type":"duckdb"},"nodes":{"model.p.orders":{"resource_type":"model",)"
        R"("name":"orders","schema":"main","database":"db","columns":{},"depends_on":{"nodes":[]}}}})";
    return {
        {"Structurizr DSL",
         "workspace {\n  model {\n    shop = softwareSystem \"Shop\"\n  }\n}\n", "shop.dsl",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("shop.dsl", text)); }},
        {"PlantUML", "@startuml\nPerson(a, \"A\")\n@enduml\n", "a.puml",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("a.puml", text)); }},
        {"draw.io",
         R"(<mxfile><diagram name="P"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
         R"(<mxCell id="2" value="Shop" vertex="1" parent="1"><mxGeometry x="0" y="0" width="80" height="40" )"
         R"(as="geometry"/></mxCell></root></mxGraphModel></diagram></mxfile>)",
         "a.drawio",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("a.drawio", text)); }},
        {"model document", core::model::model_to_json(core::model::empty_model()), "the model document",
         [](std::string_view text) { return failure_of(core::model::read_model_json(text)); }},
        {"dbt manifest", dbt_manifest, "manifest.json",
         [](std::string_view text) {
             core::dbt::DbtOptions options;
             options.path = "manifest.json";
             options.manifest = std::string(text);
             return failure_of(core::dbt::load_dbt_artifacts(options));
         }},
        {"schema text", "CREATE TABLE orders (id INT PRIMARY KEY);", "orders.sql",
         [](std::string_view text) {
             return failure_of(core::schema::import_schema_text(text, core::schema::Format::automatic, "orders.sql"));
         }},
        {"Mermaid C4", "C4Context\n  Person(a, \"A\")\n", "a.mmd",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("a.mmd", text)); }},
        schema_row("DBML schema", "Table orders {\n  id int [pk]\n}\n", core::schema::Format::dbml, "orders.dbml"),
        schema_row("JSON Schema", R"({"title":"Order","type":"object","properties":{"id":{"type":"integer"}}})",
                   core::schema::Format::json, "order.json"),
        schema_row("YAML schema", "tables:\n  orders:\n    columns:\n      id: int\n", core::schema::Format::yaml,
                   "orders.yaml"),
        schema_row("CSV schema", "table,column,type\norders,id,int\n", core::schema::Format::csv, "columns.csv"),
        schema_row("Python models",
                   "class Order(Base):\n    __tablename__ = 'orders'\n    id = Column(Integer, primary_key=True)\n",
                   core::schema::Format::python, "models.py"),
        schema_row("Mermaid ER", "erDiagram\n  ORDERS {\n    int id\n  }\n", core::schema::Format::mermaid, "er.mmd"),
        {"saved cloud listing", "[{\"name\":\"orders\"}]", "assets.json",
         [](std::string_view text) {
             return failure_of(core::sources::read_saved_files(in_file("assets.json", text), core::sources::saved_asset_values));
         }},
        {"Atlas export", "{\"entities\":[]}", "atlas.json",
         [](std::string_view text) { return failure_of(core::sources::read_export_text(in_file("atlas.json", text))); }},
        {"schedule file", "job,name\nA,B\n", "jobs.csv",
         [](std::string_view text) { return failure_of(core::schedulers::parse_schedule_file(text, "jobs.csv", "")); }},
        {"Databricks export, JSON", R"([{"a":"1"}])", "the exported file",
         [](std::string_view text) { return failure_of(core::databricks::read_json_rows(text)); }},
        {"Databricks export, CSV", "a,b\n1,2\n", "the exported file",
         [](std::string_view text) { return failure_of(core::databricks::read_csv_rows(text)); }},
        {"Power BI scan result", R"({"workspaces":[]})", "the scan result",
         [](std::string_view text) { return failure_of(core::powerbi::parse_powerbi_scan_text(text)); }},
        {"Snowflake results", "Table Catalog\tTable Schema\tTable Name\tTable Type\nSALES\tETL\tT\tBASE TABLE\n",
         "the pasted text",
         [](std::string_view text) { return failure_of(core::snowflake::parse_snowflake_results_text(text, "")); }},
    };
}

TEST(TextReaders, PassOverAUtf8MarkAndNameUtf16AndUtf32) {
    const std::vector<ReaderCase> cases = text_readers();
    struct Encoding {
        const char* name;
        int width;
        bool big_endian;
        bool marked;
    };
    const Encoding encodings[] = {
        {"UTF-16 (little-endian)", 2, false, true}, {"UTF-16 (big-endian)", 2, true, true},
        {"UTF-16 (little-endian)", 2, false, false}, {"UTF-32 (little-endian)", 4, false, true},
        {"UTF-32 (big-endian)", 4, true, true},
    };
    for (const ReaderCase& c : cases) {
        ASSERT_EQ(c.read(c.text), std::nullopt) << c.reader << " does not read its own sample";
        EXPECT_EQ(c.read("\xEF\xBB\xBF" + c.text), std::nullopt) << c.reader << " behind a UTF-8 mark";
        for (const Encoding& encoding : encodings) {
            const auto failure = c.read(encoded(c.text, encoding.width, encoding.big_endian, encoding.marked));
            ASSERT_TRUE(failure.has_value()) << c.reader << " read " << encoding.name;
            EXPECT_NE(failure->find(encoding.name), std::string::npos)
                << c.reader << (encoding.marked ? "" : " (no mark)") << ": " << *failure;
        }
    }
}

// A byte of another encoding (a Latin-1 "é" in a file that says UTF-8) is refused with the file
// and the place named, as the dbt reader refused it; read as U+FFFD it came in as "Caf\uFFFD"
// without a word. The byte goes on the second line, after the first two characters, and once at
// the very end where a cut sequence stands.
TEST(TextReaders, RefuseAByteThatIsNoUtf8NamingTheFileAndThePlace) {
    for (const ReaderCase& c : text_readers()) {
        SCOPED_TRACE(c.reader);
        const std::size_t second_line = c.text.find('\n');
        const std::size_t at = second_line == std::string::npos ? 2 : second_line + 3;
        std::string latin1 = c.text;
        latin1.insert(std::min(at, latin1.size()), "\xE9");
        const auto failure = c.read(latin1);
        ASSERT_TRUE(failure.has_value()) << "read the Latin-1 byte";
        const std::string place = second_line == std::string::npos ? "line 1, column 3" : "line 2, column 3";
        // The program's own documents are refused at the open door in words of their own (a
        // model file "not in UTF-8" with the reader's place; model_file_refusal).
        if (std::string_view(c.reader) == "model document") continue;
        EXPECT_NE(failure->find(std::string(c.name) + " is not UTF-8: the byte 0xE9 at " + place +
                                " is no UTF-8 character (a Latin-1 or Windows-1252 text?); save it as UTF-8 and try "
                                "again"),
                  std::string::npos)
            << *failure;
        const auto cut = c.read(c.text + "\xC3");
        ASSERT_TRUE(cut.has_value()) << "read a cut UTF-8 sequence";
        EXPECT_NE(cut->find(" is not UTF-8: the byte 0xC3 at line "), std::string::npos) << *cut;
    }
}

// UTF-16 without its mark is told by the zero bytes of its first two characters: one stray zero
// byte in a text of another kind was called UTF-16 and the paste refused in those words.
TEST(TextReaders, OneStrayZeroByteIsNoUtf16) {
    using namespace std::string_view_literals;
    EXPECT_EQ(base::other_encoding("A\0BC\tD\n"sv), std::nullopt);
    EXPECT_EQ(base::other_encoding("\0ABC"sv), std::nullopt);
    EXPECT_EQ(base::other_encoding("A\0B\0"sv), "UTF-16 (little-endian)");
    EXPECT_EQ(base::other_encoding("\0A\0B"sv), "UTF-16 (big-endian)");
    EXPECT_EQ(base::other_encoding("A\0"sv), "UTF-16 (little-endian)");
    // Read as the text it is: its header names a block of tables.
    const auto pasted = core::snowflake::parse_snowflake_results_text("A\0BC\tTABLE_TYPE\nx\ty\n"sv, "");
    ASSERT_TRUE(pasted) << pasted.error().detail;
    EXPECT_EQ(pasted->tables.size(), 1u);
}

// The scans read many files of a folder and pass over one that holds a byte of another encoding,
// naming it and the byte's place among their notes: the repository scan left such a file out
// without a word, and its tables and endpoints with it.
TEST(TextReaders, ScansNameTheFileTheyPassOverAsNotUtf8) {
    namespace fs = std::filesystem;
    using Notes = std::function<std::vector<std::string>(const fs::path& folder)>;
    struct Case {
        const char* scan;
        const char* file;
        std::string text; // holds a Latin-1 "é" on its second line, after one character
        const char* named; // how the note names the file
        Notes notes;
    };
    // The repository scan's notes, or its refusal.
    const Notes repository_notes = [](const fs::path& folder) {
        auto scan = core::repo::walk_repository({.path = folder.string()}, [](const std::string&) {});
        return scan ? scan->notes : std::vector<std::string>{base::fmt_core_error(scan.error())};
    };
    const Case cases[] = {
        {"code scan", "app.py", "import os\nx\xE9 = 1\n", "app.py",
         [](const fs::path& folder) {
             auto scan = core::code::prepare_code_scan({.path = folder.string()}, [](const std::string&) {});
             return scan ? scan->skipped : std::vector<std::string>{base::fmt_core_error(scan.error())};
         }},
        {"repository scan, source file", "load.py", "import os\nx\xE9 = spark.read.table('main.sales.orders')\n",
         "load.py", repository_notes},
        {"repository scan, manifest", "requirements.txt", "pyspark\nd\xE9lta\n", "requirements.txt", repository_notes},
        // A manifest the scan also reads as a source is named once.
        {"repository scan, manifest read as a source", "package.json", "{\n\"\xE9\": 1}\n", "package.json",
         repository_notes},
        {"Terraform files", "main.tf", "# s\nr\xE9 = 1\n", "main.tf",
         [](const fs::path& folder) {
             std::vector<std::string> notes;
             auto read = core::iac::read_iac_text(folder / "main.tf", notes);
             if (!read) notes.push_back(base::fmt_core_error(read.error()));
             return notes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        const fs::path folder = fs::temp_directory_path() / ("quav-not-utf8-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / c.file, std::ios::binary) << c.text;
        // A readable file beside it, so the scan itself has something to read.
        std::ofstream(folder / "ok.py", std::ios::binary) << "import os\n";
        const std::vector<std::string> notes = c.notes(folder);
        const auto named = std::ranges::count_if(notes, [&](const std::string& note) {
            return note.find(c.named) != std::string::npos &&
                   note.find("the byte 0xE9 at line 2, column 2 is no UTF-8 character") != std::string::npos;
        });
        EXPECT_EQ(named, 1) << ::testing::PrintToString(notes);
        fs::remove_all(folder);
    }
}

// A manifest past what the diagram readers take is refused from its size, with the file named.
TEST(TextReaders, ADbtManifestOverOneHundredMegabytesIsRefusedUnread) {
    core::dbt::DbtOptions options;
    options.path = "manifest.json";
    options.manifest = std::string((std::size_t{100} << 20) + 1, ' ');
    const auto read = core::dbt::load_dbt_artifacts(options);
    ASSERT_FALSE(read);
    EXPECT_EQ(base::fmt_core_error(read.error()), "could not read manifest.json: that file is over 100 MB");
}

} // namespace
} // namespace quav
