#include "app/commands/model_file_refusal.hpp"

#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::app::commands {
namespace {

// Each file a user might pick by mistake, as the document reader refuses it, and the words Open
// answers with: what the file is, where it broke, and what to open instead.
TEST(ModelFileRefusal, SaysWhatTheFileIsWhereItBrokeAndWhatToOpen) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string open = "open a model saved by Ruvek (a .quav.json file)";
    const std::string data_model = "bring it in with File \u25B8 Import \u25B8 Data model, or " + open;
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "this is not a Ruvek model: it is a PNG image; " + open},
        // The same image as a browser reads a file into text.
        {"\xEF\xBF\xBDPNG\r\n\x1a\n", "this is not a Ruvek model: it is a PNG image; " + open},
        {"%PDF-1.5\n", "this is not a Ruvek model: it is a PDF document; " + open},
        {"<mxfile><diagram/></mxfile>",
         "this is not a Ruvek model: it is a draw.io diagram; bring it in with File \u25B8 Import \u25B8 Diagram, or "
         "open a model saved by Ruvek (a .quav.json file)"},
        {"  \n", "this file is empty: there is no model in it; " + open},
        {"nothing to see here\n", "this is not a Ruvek model: it is not JSON (expected ident at line 1 column 2); " + open},
        // What the imports read goes in through them, whatever the case of its first word.
        {"name,kind\nx,table\n", "this is not a Ruvek model: it is a CSV table; " + data_model},
        {"CREATE TABLE orders (id int);\n", "this is not a Ruvek model: it is an SQL script; " + data_model},
        {"create table orders (id int);\n", "this is not a Ruvek model: it is an SQL script; " + data_model},
        {"-- orders\nCREATE TABLE orders (id int);", "this is not a Ruvek model: it is an SQL script; " + data_model},
        {"Table orders {\n  id int [pk]\n}", "this is not a Ruvek model: it is a DBML schema; " + data_model},
        {"version: 2\nmodels:\n  - name: orders\n", "this is not a Ruvek model: it is a YAML file; " + data_model},
        {"from django.db import models\n", "this is not a Ruvek model: it is a Python file; " + data_model},
        {"erDiagram\n  ORDER ||--o{ LINE : has\n",
         "this is not a Ruvek model: it is a Mermaid diagram; bring it in with File \u25B8 Import \u25B8 Mermaid diagram, "
         "or " + open},
        {R"({"format_version": 1, "name": "Cut", "elements": [{"id": "a")",
         "this model file is cut short (EOF while parsing an object at line 1 column 60): it was not written to the "
         "end; open the recovery copy or an earlier save"},
        {R"({"dependencies": {"left-pad": "1.3.0"}})",
         "this is not a Ruvek model: it is JSON without a model's fields (missing field `name` at line 1 column 39); " +
             open},
        {"null", "this is not a Ruvek model: it is JSON without a model's fields (invalid type: null, expected "
                 "struct Model at line 1 column 4); " + open},
        {"42", "this is not a Ruvek model: it is JSON without a model's fields (invalid type: integer `42`, expected "
               "struct Model at line 1 column 2); " + open},
        {"{\"format_version\": 1, \"name\": \"Caf\xE9 au lait\", \"elements\": []}",
         "this model file is not in UTF-8 (invalid unicode code point at line 1 column 36): it looks saved as Latin-1 "
         "or another one-byte encoding; save it as UTF-8 and open it again"},
    };
    for (const auto& c : cases) {
        const auto read = core::model::read_model_json(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(model_file_refusal(c.text, read.error()), c.message) << c.text;
    }
}

TEST(ModelFileRefusal, OtherErrorsPassUnchanged) {
    const auto newer = core::model::read_model_json(R"({"format_version": 2, "name": "Future", "next_id": 0})");
    ASSERT_FALSE(newer);
    EXPECT_EQ(model_file_refusal("{", newer.error()), core::model::fmt_core_error(newer.error()));
}

} // namespace
} // namespace quav::app::commands
