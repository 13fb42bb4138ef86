// Every reader of a text file from another tool, given the file as an editor may have saved it:
// UTF-8 behind a byte order mark is read as without it, and UTF-16 or UTF-32 (with its mark, or
// told by the zero bytes around its first character) is refused with the encoding named, never
// as "no elements found" or an XML or JSON error at its first bytes.
#include "base/core_error.hpp"
#include "base/text_encoding.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/dbt/dbt_artifacts.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"
#include "core/powerbi/scan_mapping.hpp"
#include "core/schedulers/schedule_file.hpp"
#include "core/schema/schema_import.hpp"
#include "core/snowflake/snowflake_paste.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
