/*
 * Pins the model document's text form from both sides: the exact bytes written for a model, and
 * the model or the error message that a given text yields. Texts go through read_model_json, which
 * checks encoding and format version, except in the record table test, which calls the JSON reader
 * directly for one record type at a time. The round-trip tests compare whole models as well as
 * texts, so a field lost on either side shows up. Expected messages carry line and column, so a
 * change in where the reader stops counts as a change in behaviour.
 */
#include "core/model/document.hpp"

#include "base/try.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::model {
namespace {

// Opened in binary mode because the bytes are compared exactly and a line-ending conversion would
// alter them. A missing fixture records a failure and yields an empty text, so the calling test
// still runs on.
std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/model/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The failure is recorded here with the core error's text, and the caller goes on with a default
// model instead of stopping.
Model read_or_fail(std::string_view text) {
    auto model = read_model_json(text);
    EXPECT_TRUE(model) << (model ? "" : debug_core_error(model.error()));
    return model ? std::move(*model) : Model{};
}

TEST(ModelDocument, EmptyModelWritesTheExactPrettyText) {
    // Elements and relationships are written although empty, while the empty description,
    // properties, versions, drafts and assessments leave no key. The text ends at the closing
    // brace, with no newline after it.
    EXPECT_EQ(model_to_json(empty_model()), R"({
  "format_version": 1,
  "name": "Untitled architecture",
  "elements": [],
  "relationships": [],
  "views": [
    {
      "id": "view-1",
      "name": "Overview",
      "viewpoint": "custom",
      "nodes": []
    }
  ],
  "next_id": 1
})");
    EXPECT_EQ(model_to_compact_json(empty_model()),
              R"({"format_version":1,"name":"Untitled architecture","elements":[],"relationships":[],)"
              R"("views":[{"id":"view-1","name":"Overview","viewpoint":"custom","nodes":[]}],"next_id":1})");
}

// The rich fixture holds every optional field in both forms (object and array), keys out of
// order, unknown keys, nulls where they mean none, an empty-text parent, control characters,
// escaped and raw non-ASCII text, and map keys out of byte order.
TEST(ModelDocument, RichDocumentReadsWritesAndReadsBackEqual) {
    // The fixture is deliberately untidy, so its own text cannot be the expected output. The first
    // write must give the tidy text of the second fixture.
    const Model first = read_or_fail(read_fixture("rich.json"));
    const std::string written = model_to_json(first);
    EXPECT_EQ(written, read_fixture("rich.expected.json"));

    // From here on the text must be stable: reading what was written gives an equal model, and
    // writing that again gives the same bytes.
    const Model second = read_or_fail(written);
    EXPECT_EQ(first, second);
    EXPECT_EQ(model_to_json(second), written);

    // The compact form carries the same model.
    const Model from_compact = read_or_fail(model_to_compact_json(first));
    EXPECT_EQ(from_compact, first);
}

TEST(ModelDocument, RichDocumentKeepsWhatItRead) {
    const Model model = read_or_fail(read_fixture("rich.json"));
    const Element* table = find_element(model, "tbl-3");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, ElementKind::table);
    // Tags are a list, not a set: the repeated "pii" and the order both survive reading.
    EXPECT_EQ(table->tags, (std::vector<std::string>{"pii", "gold", "pii"}));
    ASSERT_EQ(table->columns.size(), 4U);
    EXPECT_FALSE(table->columns[0].nullable);
    EXPECT_TRUE(table->columns[1].nullable);
    EXPECT_EQ(table->columns[2].description, "in €");

    // An empty parent and no parent are different values, so neither may be folded into the other.
    EXPECT_EQ(find_element(model, "schema-2")->parent, std::optional<std::string>(""));
    EXPECT_EQ(find_element(model, "db-9")->parent, std::nullopt);
    // The name must arrive as UTF-8: two bytes for U+00C9, four for U+1F600, which lies outside
    // the 16-bit range.
    EXPECT_EQ(find_element(model, "db-9")->name, "\xC3\x89tat \xF0\x9F\x98\x80");
    // The spaces after \x01 and \x07 also end those escapes; a hex escape takes every hex digit
    // that follows, so the "be" of "bell" would otherwise join it.
    EXPECT_EQ(model.description, "Line one\nline two\ttabbed \x01 bell\x07 and a backslash \\ end");

    const View& flow = *model.views[0];
    EXPECT_FALSE(flow.show_fields);
    ASSERT_EQ(flow.nodes.size(), 4U);
    // Width and height are independent optionals: the last node has a width and no height.
    EXPECT_EQ(flow.nodes[0].w, 240.0);
    EXPECT_EQ(flow.nodes[1].w, std::nullopt);
    EXPECT_EQ(flow.nodes[3].w, 100.0);
    EXPECT_EQ(flow.nodes[3].h, std::nullopt);

    ASSERT_EQ(model.drafts.size(), 2U);
    EXPECT_EQ(model.drafts[0]->target, std::optional<std::string>("2024-12-31"));
    EXPECT_EQ(model.drafts[1]->target, std::nullopt);
    EXPECT_EQ(model.versions[1]->elements, 5U);

    ASSERT_EQ(model.assessments.runs.size(), 3U);
    EXPECT_EQ(model.assessments.runs[1]->previous, std::optional<std::string>("assess-40"));
    ASSERT_EQ(model.assessments.decisions.size(), 2U);
    EXPECT_EQ(model.assessments.decisions[1].by, "J\xC3\xBCrgen");
}

TEST(ModelDocument, OmitsDefaultsAndWritesWhatDiffersFromThem) {
    // Starts from a default model, not empty_model(), so there is no ready-made view and next_id
    // is 0.
    Model model;
    model.name = "m";
    Element table = new_element("tbl-1", ElementKind::table, "t");
    // Set to an empty text on purpose: the optional holds a value, so the key is written as
    // "parent":"", while the application element below has no parent and no such key.
    table.parent = "";
    Column id;
    id.name = "id";
    // Nullable defaults to true, so the key appears for this column and is left out for the note
    // column.
    id.nullable = false;
    Column note;
    note.name = "note";
    table.columns = {id, note};
    model.elements.push_back(share(table));
    model.elements.push_back(share(new_element("app-2", ElementKind::application, "a")));
    View view;
    view.id = "view-3";
    view.name = "v";
    // Shown fields are the default, so the view writes this key because the value is false.
    view.show_fields = false;
    // The whole-number coordinates come out as 10.0 and 20.0, and the two absent sizes leave no
    // key.
    view.nodes.push_back(Node{"tbl-1", 10, 20, std::nullopt, std::nullopt});
    model.views.push_back(share(view));
    // Given out of order to show that keys are written in byte order: "B" (0x42) comes before "a"
    // (0x61) and "b" (0x62).
    model.properties = {{"b", "1"}, {"a", "2"}, {"B", "3"}};

    EXPECT_EQ(model_to_compact_json(model),
              R"({"format_version":1,"name":"m","elements":[)"
              R"({"id":"tbl-1","kind":"table","name":"t","parent":"","columns":[{"name":"id","nullable":false},{"name":"note"}]},)"
              R"({"id":"app-2","kind":"application","name":"a"}],"relationships":[],)"
              R"("views":[{"id":"view-3","name":"v","viewpoint":"custom","nodes":[{"element":"tbl-1","x":10.0,"y":20.0}],"show_fields":false}],)"
              R"("next_id":0,"properties":{"B":"3","a":"2","b":"1"}})");
}

TEST(ModelDocument, DocumentWithOnlyANameTakesEveryDefault) {
    // The name is the one required key, and required means present: an empty text is enough.
    const Model model = read_or_fail(R"({"name": ""})");
    Model expected;
    EXPECT_EQ(model, expected);
    EXPECT_EQ(model.format_version, 1U);
    EXPECT_EQ(model.next_id, 0U);
    EXPECT_TRUE(model.views.empty());
}

TEST(ModelDocument, AcceptsOlderAndUnversionedDocumentsAndKeepsTheirVersion) {
    EXPECT_EQ(read_or_fail(R"({"name":"m","format_version":0})").format_version, 0U);
    EXPECT_EQ(read_or_fail(R"({"name":"m","format_version":1})").format_version, 1U);
    // A missing version reads as 1, the default, while an explicit 0 is kept as 0.
    EXPECT_EQ(read_or_fail(R"({"name":"m"})").format_version, 1U);
    // A record may also be an array with its fields by position, here the format version and then
    // the name, the rest taking their defaults. White space around the value is passed over.
    EXPECT_EQ(read_or_fail("  \t\r\n[1, \"m\"] \n").name, "m");
    // The largest 64-bit unsigned value must come through exactly; a detour through a double would
    // round it up to 2^64.
    EXPECT_EQ(read_or_fail(R"({"name":"m","next_id":18446744073709551615})").next_id, 18446744073709551615ULL);
}

TEST(ModelDocument, NewerDocumentIsRefusedAsInvalid) {
    // The first version past the supported one, and the largest that 32 bits hold.
    for (std::uint32_t version : {2U, 4294967295U}) {
        // The doubled braces are fmt's way to write a literal brace; the single pair takes the
        // version.
        auto model = read_model_json(fmt::format(R"({{"name":"m","format_version":{}}})", version));
        ASSERT_FALSE(model);
        // The text itself reads well, so the refusal is Invalid and not a Json error.
        EXPECT_EQ(model.error().kind, CoreError::Kind::Invalid);
        EXPECT_EQ(fmt_core_error(model.error()),
                  fmt::format("this file uses format version {}, but this Ruvek only understands up to 1", version));
    }
}

TEST(ModelDocument, UnknownKeysAreSkippedAndNotWrittenBack) {
    // One unknown key sits in the model and holds nested values, which must be skipped whole; the
    // other sits inside an element.
    const Model model = read_or_fail(
        R"({"name":"m","extra":{"a":[1,{"b":null}]},"elements":[{"id":"x","kind":"note","name":"n","colour":"red"}]})");
    EXPECT_EQ(model_to_compact_json(model),
              R"({"format_version":1,"name":"m","elements":[{"id":"x","kind":"note","name":"n"}],)"
              R"("relationships":[],"views":[],"next_id":0})");
}

// Every refusal is a Json error shown as "invalid model file: " and the reader's message with
// the place where reading stopped.
TEST(ModelDocument, RefusedDocumentsNameTheirFault) {
    // The message for an unknown kind lists every accepted one in order, so adding, renaming or
    // moving a kind changes the message and this text has to follow.
    const std::string kinds =
        "`person`, `capability`, `process`, `team`, `group`, `software_system`, `container`, `component`, "
        "`application`, `service`, `api`, `user_interface`, `catalog`, `schema`, `database`, `data_warehouse`, "
        "`data_lake`, `dataset`, `table`, `entity`, `pipeline`, `report`, `data_product`, `ml_model`, "
        "`model_version`, `model_endpoint`, `queue`, `event_stream`, `api_gateway`, `file_transfer`, "
        "`cloud_region`, `environment`, `network`, `server`, `virtual_machine`, `cluster`, `load_balancer`, "
        "`storage`, `firewall`, `identity_provider`, `key_vault`, `secret`, `policy`, `control`, `decision`, "
        "`glossary_term`, `code_package`, `code_module`, `code_class`, `code_function`, `code_variable`, "
        "`note`, `text_label`";
    struct Case {
        std::string text;
        std::string message;
    };
    // The column is that of the last character read when the fault was found. A duplicate key is
    // caught at its closing quote (column 18 in the first case), before its value; a missing field
    // is known at the closing brace. In the array form the length named is the position of the
    // first required field without a value: "[]" gives 1 because the format version, at position
    // 0, has a default, and the version ["v","t"] gives 3 because the field at position 2 has one.
    const std::vector<Case> cases = {
        {R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":"m","views":[{"id":"v","name":"n","viewpoint":"custom","show_fields":null}]})",
         "invalid type: null, expected a boolean at line 1 column 81"},
        {R"({"name":"m"} {"name":"n"})", "trailing characters at line 1 column 14"},
        {R"({"name":"m","elements":[{"id":"x","kind":"Table","name":"t"}]})",
         "unknown variant `Table`, expected one of " + kinds + " at line 1 column 48"},
        {R"({"name":"m","next_id":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 24"},
        {R"({"name":"m","next_id":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 25"},
        {R"({"format_version":1})", "missing field `name` at line 1 column 20"},
        {R"({})", "missing field `name` at line 1 column 2"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n ", "EOF while parsing a value at line 2 column 1"},
        {"null", "invalid type: null, expected struct Model at line 1 column 4"},
        {"[]", "invalid length 1, expected struct Model with 11 elements at line 1 column 2"},
        {R"({"name":"m","description":null})", "invalid type: null, expected a string at line 1 column 30"},
        {R"({"name":"m","elements":null})", "invalid type: null, expected a sequence at line 1 column 27"},
        {R"({"name":"m","elements":[["x","note"]]})",
         "invalid length 2, expected struct Element with 10 elements at line 1 column 36"},
        {R"({"name":"m","relationships":[{"id":"r","kind":"calls","source":"a"}]})",
         "missing field `target` at line 1 column 67"},
        {R"({"name":"m","views":[{"id":"v","name":"n","viewpoint":"custom","nodes":[["e",1]]}]})",
         "invalid length 2, expected struct Node with 5 elements at line 1 column 79"},
        {R"({"name":"m","views":[{"id":"v","name":"n","viewpoint":"custom","nodes":[{"element":"e","x":null,"y":1}]}]})",
         "invalid type: null, expected f64 at line 1 column 95"},
        {R"({"name":"m","versions":[["v","t"]]})",
         "invalid length 3, expected struct Version with 7 elements at line 1 column 33"},
        {R"({"name":"m","versions":[{"name":"v","saved_at":"t","elements":3.0,"relationships":0,"views":0,"snapshot":""}]})",
         "invalid type: floating point `3.0`, expected u64 at line 1 column 65"},
        {R"({"name":"m","drafts":[{"name":"d","created_at":"t","base":null}]})",
         "invalid type: null, expected a string at line 1 column 62"},
        {R"({"name":"m","drafts":[{"name":"d","created_at":"t","target":null,"target":"x"}]})",
         "duplicate field `target` at line 1 column 73"},
    };
    for (const Case& c : cases) {
        auto model = read_model_json(c.text);
        ASSERT_FALSE(model) << c.text;
        EXPECT_EQ(model.error().kind, CoreError::Kind::Json) << c.text;
        EXPECT_EQ(fmt_core_error(model.error()), "invalid model file: " + c.message) << c.text;
    }
}

// An editor's UTF-8 byte order mark is passed over; a file saved as UTF-16 or UTF-32 is refused
// with its encoding named, with or without a mark, where the reader found no value at line 1
// column 1.
TEST(ModelDocument, AByteOrderMarkIsPassedOverAndOtherEncodingsAreNamed) {
    const std::string plain = R"({"name":"m"})";
    // Spreads each ASCII byte over a unit of the given width, zero-filled, with the character last
    // for big-endian and first for little-endian. With width 2, "{" becomes 00 7B or 7B 00. This
    // is valid only while the plain text stays ASCII.
    const auto widened = [&](bool big_endian, int width) {
        std::string text;
        for (const char c : plain) {
            std::string unit(static_cast<std::size_t>(width), '\0');
            unit[big_endian ? unit.size() - 1 : 0] = c;
            text += unit;
        }
        return text;
    };
    auto marked = read_model_json("\xEF\xBB\xBF" + plain);
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(marked->name, "m");

    struct Case {
        std::string text;
        std::string encoding;
    };
    // The UTF-32 marks are built with an explicit length, since a plain literal would end at its
    // first zero byte. The little-endian one, FF FE 00 00, begins with the UTF-16 mark FF FE, so
    // detection has to tell the longer mark apart. The cases without a mark are told by where the
    // zeros lie around the first character: 7B 00 22 00 against 7B 00 00 00.
    const std::vector<Case> cases{
        {"\xFF\xFE" + widened(false, 2), "UTF-16 (little-endian)"},
        {"\xFE\xFF" + widened(true, 2), "UTF-16 (big-endian)"},
        {widened(false, 2), "UTF-16 (little-endian)"},
        {widened(true, 2), "UTF-16 (big-endian)"},
        {std::string("\xFF\xFE\0\0", 4) + widened(false, 4), "UTF-32 (little-endian)"},
        {std::string("\0\0\xFE\xFF", 4) + widened(true, 4), "UTF-32 (big-endian)"},
        {widened(false, 4), "UTF-32 (little-endian)"},
        {widened(true, 4), "UTF-32 (big-endian)"},
    };
    for (const Case& c : cases) {
        auto model = read_model_json(c.text);
        ASSERT_FALSE(model) << c.encoding;
        EXPECT_EQ(fmt_core_error(model.error()),
                  "invalid model file: the text is " + c.encoding +
                      ", and Ruvek reads model files in UTF-8; save it as UTF-8 and open it again");
    }
    // A lone mark is an empty document, refused by the reader as ever.
    auto empty = read_model_json("\xEF\xBB\xBF");
    ASSERT_FALSE(empty);
    // Column 0 shows that the mark is taken off before columns are counted.
    EXPECT_EQ(fmt_core_error(empty.error()), "invalid model file: EOF while parsing a value at line 1 column 0");
}

// Reads one record type and drops the value, keeping the error. The result type is the same for
// every record, so the instances fit one function pointer type and can share a table.
template <class T>
base::json::Result<void> read_as(std::string_view text) {
    TRY(base::json::from_text<T>(text));
    return {};
}

// Each record's table decides which keys are required and in what order they are missed;
// the array form takes the same keys by position.
TEST(ModelDocument, RecordTablesRefuseWhatTheyDoNotAccept) {
    struct Case {
        std::string_view text;
        std::string_view message;
        base::json::Result<void> (*read)(std::string_view);
    };
    // When several required fields are missing, the one that comes first in the record's table is
    // named, whatever the order of the keys in the text: the version case lacks both elements and
    // snapshot, and elements is reported. An array with too many values is refused at the first
    // extra one, such as the eighth value of the relationship at column 31.
    const Case cases[] = {
        {R"({"name":"n"})", "missing field `id` at line 1 column 12", &read_as<Element>},
        {R"({"id":"e"})", "missing field `kind` at line 1 column 10", &read_as<Element>},
        {R"({"id":"e","kind":"note"})", "missing field `name` at line 1 column 24", &read_as<Element>},
        {R"({"id":"e","kind":{"note":true},"name":"n"})", "invalid type: boolean `true`, expected unit at line 1 column 29", &read_as<Element>},
        {R"({"id":"e","kind":"note","name":"n","tags":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 48", &read_as<Element>},
        {R"([])", "invalid length 0, expected struct Column with 6 elements at line 1 column 2", &read_as<Column>},
        {R"({"name":"c","nullable":0})", "invalid type: integer `0`, expected a boolean at line 1 column 24", &read_as<Column>},
        {R"({"id":"r","kind":"calls"})", "missing field `source` at line 1 column 25", &read_as<Relationship>},
        {R"(["r","calls","a"])", "invalid length 3, expected struct Relationship with 7 elements at line 1 column 17", &read_as<Relationship>},
        {R"(["r","calls","a","b","","",{},1])", "trailing characters at line 1 column 31", &read_as<Relationship>},
        {R"({"id":"r","kind":"calls","source":"a","target":"b","label":null})", "invalid type: null, expected a string at line 1 column 63", &read_as<Relationship>},
        {R"({"id":"r","kind":"calls","source":"a","target":"b","properties":{"k":1}})", "invalid type: integer `1`, expected a string at line 1 column 70", &read_as<Relationship>},
        {R"({})", "missing field `id` at line 1 column 2", &read_as<View>},
        {R"({"id":"v","name":"n","viewpoint":"custom","nodes":null})", "invalid type: null, expected a sequence at line 1 column 54", &read_as<View>},
        {R"({"name":"v","saved_at":"t","views":0,"relationships":0})", "missing field `elements` at line 1 column 55", &read_as<Version>},
        {R"({"name":"v","saved_at":"t","elements":-1,"relationships":0,"views":0,"snapshot":""})", "invalid value: integer `-1`, expected u64 at line 1 column 40", &read_as<Version>},
        {R"({"name":"v","saved_at":"t","elements":0,"relationships":0,"views":0,"snapshot":{}})", "invalid type: map, expected a string at line 1 column 78", &read_as<Version>},
        {R"({"created_at":"t"})", "missing field `name` at line 1 column 18", &read_as<Draft>},
        {R"({"name":"d","created_at":"t","target":5})", "invalid type: integer `5`, expected a string at line 1 column 39", &read_as<Draft>},
        {R"([1,2])", "invalid type: integer `2`, expected a string at line 1 column 4", &read_as<Model>},
        {R"([1,"m","",[],[],[],0,{},[],[],{},null])", "trailing characters at line 1 column 37", &read_as<Model>},
    };
    for (const Case& c : cases) {
        auto result = c.read(c.text);
        ASSERT_FALSE(result) << c.text;
        // The reader is called directly here, so its message comes without the "invalid model
        // file: " prefix.
        EXPECT_EQ(result.error().text(), c.message) << c.text;
    }
}

TEST(ModelDocument, NullMeansNoneOnlyForTheOptionalFields) {
    // The viewpoint is given as an object with its name as the key and null as the value, which
    // reads like the plain name. A value other than null there is refused, as the {"note":true}
    // case above shows.
    const Model model = read_or_fail(
        R"({"name":"m","elements":[{"id":"a","kind":"note","name":"n","parent":null}],)"
        R"("views":[{"id":"v","name":"n","viewpoint":{"data_model":null},"nodes":[{"element":"a","x":1,"y":2,"w":null,"h":null}]}],)"
        R"("drafts":[{"name":"d","created_at":"t","target":null}]})");
    EXPECT_EQ(model.elements[0]->parent, std::nullopt);
    EXPECT_EQ(model.views[0]->viewpoint, Viewpoint::data_model);
    EXPECT_EQ(model.views[0]->nodes[0], (Node{"a", 1, 2, std::nullopt, std::nullopt}));
    EXPECT_EQ(model.drafts[0]->target, std::nullopt);
}

TEST(ModelDocument, RecordsNameThemselvesInErrors) {
    struct Case {
        // Held by reference, so the descriptor must outlive the table; Draft's is a function-local
        // static and does.
        const base::json::RecordDesc& desc;
        std::string_view expecting;
        std::string_view array_form;
    };
    // The typed null pointer serves to pick the json_record overload. The number in the array form
    // is the record's field count, so adding a field to a record changes its line here and the
    // length messages above.
    const Case cases[] = {
        {json_record(static_cast<const Model*>(nullptr)), "struct Model", "struct Model with 11 elements"},
        {json_record(static_cast<const Element*>(nullptr)), "struct Element", "struct Element with 10 elements"},
        {json_record(static_cast<const Column*>(nullptr)), "struct Column", "struct Column with 6 elements"},
        {json_record(static_cast<const Relationship*>(nullptr)), "struct Relationship",
         "struct Relationship with 7 elements"},
        {json_record(static_cast<const View*>(nullptr)), "struct View", "struct View with 7 elements"},
        {json_record(static_cast<const Node*>(nullptr)), "struct Node", "struct Node with 5 elements"},
        {json_record(static_cast<const Version*>(nullptr)), "struct Version", "struct Version with 7 elements"},
        {json_record(static_cast<const Draft*>(nullptr)), "struct Draft", "struct Draft with 7 elements"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.desc.expecting, c.expecting);
        EXPECT_EQ(c.desc.array_form, c.array_form);
    }
}

} // namespace
} // namespace quav::core::model
