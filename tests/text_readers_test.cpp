// Every reader of a text file from another tool, given the file as an editor may have saved it:
// UTF-8 behind a byte order mark is read as without it, and UTF-16 or UTF-32 (with its mark, or
// told by the zero bytes around its first character) is refused with the encoding named, never
// as "no elements found" or an XML or JSON error at its first bytes.
#include "base/core_error.hpp"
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

TEST(TextReaders, PassOverAUtf8MarkAndNameUtf16AndUtf32) {
    struct Case {
        const char* reader;
        std::string text; // a text the reader reads
        Reader read;
    };
    const std::string dbt_manifest =
        R"({"metadata":{"adapter_type":"duckdb"},"nodes":{"model.p.orders":{"resource_type":"model",)"
        R"("name":"orders","schema":"main","database":"db","columns":{},"depends_on":{"nodes":[]}}}})";
    const std::vector<Case> cases{
        {"Structurizr DSL",
         "workspace {\n  model {\n    shop = softwareSystem \"Shop\"\n  }\n}\n",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("shop.dsl", text)); }},
        {"PlantUML", "@startuml\nPerson(a, \"A\")\n@enduml\n",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("a.puml", text)); }},
        {"draw.io",
         R"(<mxfile><diagram name="P"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
         R"(<mxCell id="2" value="Shop" vertex="1" parent="1"><mxGeometry x="0" y="0" width="80" height="40" )"
         R"(as="geometry"/></mxCell></root></mxGraphModel></diagram></mxfile>)",
         [](std::string_view text) { return failure_of(core::interchange::sniff_diagram_format("a.drawio", text)); }},
        {"model document", core::model::model_to_json(core::model::empty_model()),
         [](std::string_view text) { return failure_of(core::model::read_model_json(text)); }},
        {"dbt manifest", dbt_manifest,
         [](std::string_view text) {
             core::dbt::DbtOptions options;
             options.path = "manifest.json";
             options.manifest = std::string(text);
             return failure_of(core::dbt::load_dbt_artifacts(options));
         }},
        {"schema text", "CREATE TABLE orders (id INT PRIMARY KEY);",
         [](std::string_view text) {
             return failure_of(core::schema::import_schema_text(text, core::schema::Format::automatic, "orders.sql"));
         }},
        {"schedule file", "job,name\nA,B\n",
         [](std::string_view text) { return failure_of(core::schedulers::parse_schedule_file(text, "jobs.csv", "")); }},
        {"Databricks export, JSON", R"([{"a":"1"}])",
         [](std::string_view text) { return failure_of(core::databricks::read_json_rows(text)); }},
        {"Databricks export, CSV", "a,b\n1,2\n",
         [](std::string_view text) { return failure_of(core::databricks::read_csv_rows(text)); }},
        {"Power BI scan result", R"({"workspaces":[]})",
         [](std::string_view text) { return failure_of(core::powerbi::parse_powerbi_scan_text(text)); }},
        {"Snowflake results", "Table Catalog\tTable Schema\tTable Name\tTable Type\nSALES\tETL\tT\tBASE TABLE\n",
         [](std::string_view text) { return failure_of(core::snowflake::parse_snowflake_results_text(text, "")); }},
    };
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
    for (const Case& c : cases) {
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
