#include "base/json/full_value.hpp"
#include "core/sources/message_schema_fields.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quav::core::sources {
namespace {

using model::Column;

struct Field {
    std::string name;
    std::string data_type;
    bool nullable;
    std::string description;
    friend bool operator==(const Field&, const Field&) = default;
};

std::vector<Field> fields(const std::vector<Column>& columns) {
    std::vector<Field> out;
    for (const Column& column : columns) {
        EXPECT_TRUE(column.key.empty()) << column.name.view();
        out.push_back({column.name, column.data_type, column.nullable, column.description});
    }
    return out;
}

void PrintTo(const Field& field, std::ostream* out) {
    *out << field.name << ":" << field.data_type << (field.nullable ? "?" : "") << " " << field.description;
}

struct SchemaCase {
    const char* what;
    const char* schema;
    std::vector<Field> expected;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AvroFields, ReadsTypesUnionsAndNestedRecords) {
    const std::vector<SchemaCase> cases = {
        {"primitives and a documented union",
         R"({"type":"record","name":"Order","fields":[{"name":"id","type":"long"},
             {"name":"note","type":["null","string"],"doc":"free text"}]})",
         {{"id", "long", false, ""}, {"note", "string", true, "free text"}}},
        {"union orders",
         R"({"fields":[{"name":"a","type":["string","null"]},{"name":"b","type":["null","null"]},
             {"name":"c","type":[]},{"name":"d","type":[null,"string"]},{"name":"e","type":["null",null,"int"]}]})",
         {{"a", "string", true, ""},
          {"b", "", true, ""},
          {"c", "", false, ""},
          {"d", "", false, ""},
          {"e", "", true, ""}}},
        {"type objects",
         R"({"fields":[{"name":"f","type":{"type":"fixed","name":"MD5","size":16}},
             {"name":"d","type":{"type":"bytes","logicalType":"decimal","precision":9}},
             {"name":"t","type":{"type":"long","logicalType":"timestamp-millis"}},
             {"name":"n","type":{"type":"long","logicalType":5}},{"name":"o","type":{}},
             {"name":"x","type":7},{"name":"m"},{"type":"Named"}]})",
         {{"f", "fixed", false, ""},
          {"d", "decimal", false, ""},
          {"t", "timestamp-millis", false, ""},
          {"n", "record", false, ""},
          {"o", "record", false, ""},
          {"x", "", false, ""},
          {"m", "", false, ""},
          {"", "Named", false, ""}}},
        {"records nest three levels, the nullability of a record field not carried in",
         R"({"fields":[{"name":"address","type":["null",{"type":"record","name":"A","fields":[
             {"name":"city","type":"string"},
             {"name":"geo","type":{"type":"record","name":"G","fields":[{"name":"lat","type":"double"},
               {"name":"point","type":{"type":"record","name":"P","fields":[{"name":"x","type":"int"}]}}]}}]}]}]})",
         {{"address.city", "string", false, ""},
          {"address.geo.lat", "double", false, ""},
          {"address.geo.point", "record", false, ""}}},
        {"no fields array", R"({"type":"record","fields":{"a":1}})", {}},
        {"not one JSON value", R"({"fields":[]} trailing)", {}},
        {"not JSON", "message Order { int64 id = 1; }", {}},
    };
    for (const SchemaCase& c : cases) EXPECT_EQ(fields(read_protobuf_fields("AVRO", c.schema)), c.expected) << c.what;
}

TEST(AvroFields, ReadsThePackagedInteropSchema) {
    const std::filesystem::path path = "/usr/lib/python3/dist-packages/avro/interop.avsc";
    ASSERT_TRUE(std::filesystem::exists(path)) << "python3-avro is not installed (scripts/setup adds it)";
    const auto columns = fields(read_protobuf_fields("", read_text(path)));
    ASSERT_EQ(columns.size(), 15U);
    EXPECT_EQ(columns[0], (Field{"intField", "int", false, ""}));
    EXPECT_EQ(columns[7], (Field{"nullField", "null", false, ""}));
    EXPECT_EQ(columns[9], (Field{"mapField", "map", false, ""}));
    EXPECT_EQ(columns[10], (Field{"unionField", "boolean", false, ""}));
    EXPECT_EQ(columns[12], (Field{"fixedField", "fixed", false, ""}));
    EXPECT_EQ(columns[13], (Field{"recordField.label", "string", false, ""}));
    EXPECT_EQ(columns[14], (Field{"recordField.children", "array", false, ""}));
}

TEST(ProtobufFields, ReadsTheFirstMessageLineByLine) {
    struct Case {
        const char* what;
        const char* type;
        const char* schema;
        std::vector<Field> expected;
    };
    const std::vector<Case> cases = {
        {"labels and qualified types",
         "PROTOBUF",
         "syntax = \"proto3\";\nmessage Order {\n  int64 id = 1;\n  repeated string tags = 2;\n"
         "  optional Money total = 3;\n  google.protobuf.Timestamp at = 4;\n}\n",
         {{"id", "int64", false, ""},
          {"tags", "repeated string", true, ""},
          {"total", "Money", true, ""},
          {"at", "google.protobuf.Timestamp", false, ""}}},
        {"one line with two fields gives the first",
         "protobuf",
         "message A { int32 a = 1; int32 b = 2; }",
         {{"a", "int32", false, ""}}},
        {"nested messages in, later top-level messages out",
         "Protobuf",
         "message Outer {\n  message Inner {\n    string x = 1;\n  }\n  Inner inner = 1;\n"
         "  map<string, int32> counts = 2;\n  enum E {\n    ZERO = 0;\n  }\n  oneof pick {\n    string s = 3;\n  }\n}\n"
         "message Later {\n  string y = 1;\n}\n",
         {{"x", "string", false, ""}, {"inner", "Inner", false, ""}, {"s", "string", false, ""}}},
        {"the word in a comment or a string is no declaration",
         "PROTOBUF",
         "// a message { int32 wrong = 9; }\n/* message Old {\n int32 older = 8; } */\n"
         "option (doc) = \"message Fake {\";\nmessage Real { // message\n  string right = 1; /* a\n b */ int32 "
         "other = 2;\n  string after = 3;\n}\n",
         {{"right", "string", false, ""}, {"other", "int32", false, ""}, {"after", "string", false, ""}}},
        {"no message", "PROTOBUF", "enum Colour { RED = 0; }", {}},
        {"a longer word is no declaration", "PROTOBUF", "messages Order {\n int32 id = 1;\n}", {}},
        {"a body without its closing brace runs to the end",
         "PROTOBUF",
         "message Cut {\n  int32 id = 1;\n",
         {{"id", "int32", false, ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(fields(read_protobuf_fields(c.type, c.schema)), c.expected) << c.what;
}

TEST(ProtobufFields, ReadsThePackagedAnyMessage) {
    const std::filesystem::path path = "/usr/include/google/protobuf/any.proto";
    ASSERT_TRUE(std::filesystem::exists(path)) << "libprotobuf-dev is not installed (scripts/setup adds it)";
    EXPECT_EQ(fields(read_protobuf_fields("PROTOBUF", read_text(path))),
              (std::vector<Field>{{"type_url", "string", false, ""}, {"value", "bytes", false, ""}}));
}

TEST(JsonSchemaFields, ReadsTopLevelPropertiesInNameOrder) {
    const std::vector<SchemaCase> cases = {
        {"required and order",
         R"({"required":["b",3],"properties":{"b":{"type":"string","description":"bee"},"a":{"type":"integer"}}})",
         {{"a", "integer", true, ""}, {"b", "string", false, "bee"}}},
        {"type lists and formats",
         R"({"required":["at"],"properties":{"at":{"type":["string","null"],"format":"date-time"},
             "n":{"type":["integer","string","null"]},"o":{"type":{"x":1},"format":""},"r":{"$ref":"#/x"}}})",
         {{"at", "date-time", false, ""}, {"n", "integer|string", true, ""}, {"o", "", true, ""}, {"r", "", true, ""}}},
        {"required is case-sensitive",
         R"({"required":["ID"],"properties":{"id":{"type":"string"}}})",
         {{"id", "string", true, ""}}},
        {"no properties object", R"({"properties":[{"a":1}]})", {}},
        {"not JSON", "{", {}},
    };
    for (const SchemaCase& c : cases) EXPECT_EQ(fields(read_protobuf_fields("json", c.schema)), c.expected) << c.what;
}

TEST(SchemaTypes, OnlyProtobufAndJsonAreToldApart) {
    const std::string avro = R"({"fields":[{"name":"id","type":"long"}]})";
    for (const char* type : {"AVRO", "", "avro", "XML", "JSONSCHEMA"})
        EXPECT_EQ(fields(read_protobuf_fields(type, avro)), (std::vector<Field>{{"id", "long", false, ""}})) << type;
    EXPECT_TRUE(read_protobuf_fields("JSON", avro).empty());
    EXPECT_TRUE(read_protobuf_fields("AVRO", "message A {\n int32 a = 1;\n}").empty());
}

} // namespace
} // namespace quav::core::sources
