// Edit operations read from JSON: the fixture table tests/fixtures/edit/ops.tsv gives each
// operation text with the record it must read to (written back whole, defaults included) or
// the exact error it must be refused with. The other tests go over every kind of the tag table
// and over nesting no parsed text could reach.
#include "base/json/full_value.hpp"
#include "core/edit/op_reader.hpp"

#include "core/edit/feature_table.hpp"
#include "core/edit/op_fields.hpp"
#include "core/edit/op_model_records.hpp"
#include "base/json/content.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quav::core::edit {
namespace {

struct Row {
    int line = 0;
    std::string input;
    std::string expected;
};

std::vector<Row> fixture_rows() {
    const std::string path = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/edit/ops.tsv";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::vector<Row> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line.front() == '#') continue;
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << "ops.tsv:" << number;
        if (tab == std::string::npos) continue;
        rows.push_back(Row{number, line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

std::string written(const Op& op) {
    base::json::Writer writer;
    write_op(writer, op);
    return writer.take();
}

base::json::Value parsed(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(base::json::Value());
}

std::string outcome(const base::json::Result<Op>& op) { return op ? written(*op) : "error: " + op.error().text(); }

TEST(OpReader, ReadsEachFixtureTextToItsRecordOrItsError) {
    const std::vector<Row> rows = fixture_rows();
    ASSERT_FALSE(rows.empty());
    for (const Row& row : rows) {
        const base::json::Result<Op> op = deserialize_op(parsed(row.input));
        EXPECT_EQ(outcome(op), row.expected) << "ops.tsv:" << row.line << ": " << row.input;
        if (!op) continue;
        // What was read, written whole, reads back to the same record.
        const base::json::Result<Op> again = deserialize_op(parsed(written(*op)));
        ASSERT_TRUE(again.has_value()) << "ops.tsv:" << row.line << ": " << again.error().text();
        EXPECT_EQ(*again, *op) << "ops.tsv:" << row.line;
    }
}

// Every kind, by name and by number, as a command gets it and as a batch member, in the array
// form too: the tag table, the variant order and the field tables have to agree for all 35.
TEST(OpReader, EveryKindReadsByNameAndByNumber) {
    const auto tags = json_variant_names(static_cast<const OpKind*>(nullptr));
    ASSERT_EQ(tags.size(), feature_table().transforms.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto kind = static_cast<OpKind>(i);
        const Op initial = make_op(kind);
        ASSERT_EQ(initial.kind(), kind);
        EXPECT_EQ(op_tag(kind), tags[i]);

        base::json::Value by_name = parsed(written(initial));
        EXPECT_EQ(by_name["op"], std::string(tags[i]));
        const base::json::Result<Op> named = deserialize_op(by_name);
        ASSERT_TRUE(named.has_value()) << tags[i] << ": " << named.error().text();
        EXPECT_EQ(*named, initial) << tags[i];

        base::json::Value by_number = by_name;
        by_number["op"] = i;
        const base::json::Result<Op> numbered = deserialize_op(by_number);
        ASSERT_TRUE(numbered.has_value()) << tags[i] << ": " << numbered.error().text();
        EXPECT_EQ(*numbered, initial) << tags[i];
        base::json::Value batch = base::json::Value::object();
        batch["op"] = "batch";
        batch["ops"] = base::json::Value::array({by_number});
        const base::json::Result<Op> member = deserialize_op(batch);
        ASSERT_TRUE(member.has_value()) << tags[i] << ": " << member.error().text();
        EXPECT_EQ(std::get<Op::Batch>(member->variant).ops.at(0), initial) << tags[i];

        if (op_tag(kind) == "run_assessment") continue; // no positional form
        base::json::Value positional = base::json::Value::array({i});
        for (const base::json::FieldEntry& field : op_fields(kind).fields)
            positional.push_back(by_name[std::string(field.key)]);
        const base::json::Result<Op> from_array = deserialize_op(positional);
        ASSERT_TRUE(from_array.has_value()) << tags[i] << ": " << from_array.error().text();
        EXPECT_EQ(*from_array, initial) << tags[i];
    }
}

TEST(OpReader, AnUnknownElementKindListsEveryKindInOrder) {
    const auto names = json_variant_names(static_cast<const vocabulary::ElementKind*>(nullptr));
    std::string list;
    for (const auto name : names) list += (list.empty() ? "`" : ", `") + std::string(name) + "`";
    const base::json::Result<Op> op = deserialize_op(parsed(R"({"op":"add_element","kind":"Table","name":"T"})"));
    ASSERT_FALSE(op.has_value());
    EXPECT_EQ(op.error().text(), "unknown variant `Table`, expected one of " + list);
    EXPECT_EQ(names.size(), 53u);
}

// The readers of records inside operations are the model document's own tables: a record the
// document writer produced reads back equal to itself.
TEST(OpReader, ModelRecordsReadBackWhatTheDocumentWriterWrote) {
    model::Element element = model::new_element("t-1", vocabulary::ElementKind::table, "Orders");
    element.parent = "";
    element.tags = {"b", "a", "a"};
    element.properties = {{"k", "v"}};
    element.columns = {model::Column{"id", "int", false, model::ColumnKey::primary, "", {}}, model::Column{"sku"}};
    const base::json::Value value = parsed(base::json::to_text(element, base::json::Layout::compact));
    base::json::ContentSource source(value);
    const auto read = read_element(source);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, element);
}

// Builds, in memory, a batch whose innermost member sits `levels` batches down.
base::json::Value nested_batches(std::size_t levels, bool positional) {
    base::json::Value inner = parsed(R"({"op":"delete_view","id":"v"})");
    for (std::size_t i = 0; i < levels; ++i) {
        base::json::Value ops = base::json::Value::array();
        ops.push_back(std::move(inner));
        if (positional) {
            inner = base::json::Value::array({"batch"});
            inner.push_back(std::move(ops));
        } else {
            inner = base::json::Value::object();
            inner["op"] = "batch";
            inner["ops"] = std::move(ops);
        }
    }
    return inner;
}

std::string nested_text(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"op":"batch","ops":[)";
    text += R"({"op":"delete_view","id":"v"})";
    for (std::size_t i = 0; i < levels; ++i) text += "]}";
    return text;
}

TEST(OpReader, BatchNestingStopsAtTheTextReadersLimitWithoutRunningOutOfStack) {
    // As deep as JSON text can bring it: the innermost object stands at level 2 * 63 + 1 = 127.
    const auto deepest = base::json::parse(nested_text(63));
    ASSERT_TRUE(deepest.has_value()) << deepest.error().text();
    EXPECT_TRUE(deserialize_op(*deepest).has_value());
    EXPECT_FALSE(base::json::parse(nested_text(64)).has_value());

    // Built in memory it can go further; it is refused the same way as the text would be, far
    // below a depth that would exhaust the stack.
    struct Case {
        std::size_t levels;
        bool positional;
        const char* outcome;
    };
    const Case cases[] = {
        {63, false, "read"},
        {64, false, "recursion limit exceeded"},
        {100000, false, "recursion limit exceeded"},
        {100000, true, "recursion limit exceeded"},
    };
    for (const Case& c : cases) {
        const base::json::Value value = nested_batches(c.levels, c.positional);
        const base::json::Result<Op> op = deserialize_op(value);
        EXPECT_EQ(op ? "read" : op.error().text(), c.outcome) << c.levels << (c.positional ? " positional" : "");
    }
}

TEST(OpReader, ADeepScopeIsRefusedBeforeTheScopeReaderCopiesIt) {
    base::json::Value deep = base::json::Value::array();
    for (int i = 0; i < 100000; ++i) {
        base::json::Value outer = base::json::Value::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    base::json::Value op = parsed(R"({"op":"run_assessment","scope":{"kind":"model"}})");
    op["scope"]["extra"] = std::move(deep);
    const base::json::Result<Op> read = deserialize_op(op);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(), "recursion limit exceeded");
}

TEST(OpReader, BatchesHoldOperationsInOtherRecordsToo) {
    // A list of operations read through the generic layer takes the same path as a batch's.
    const base::json::Value value = parsed(R"([{"op":2,"id":"a"},["delete_view","v"]])");
    const auto ops = base::json::from_content<std::vector<Op>>(value);
    ASSERT_TRUE(ops.has_value()) << ops.error().text();
    ASSERT_EQ(ops->size(), 2u);
    EXPECT_EQ(ops->at(0).kind(), OpKind::delete_element);
    EXPECT_EQ(ops->at(1).kind(), OpKind::delete_view);
    // A parsed command value may give a tag by its number as well.
    const auto parsed_list = base::json::from_value<std::vector<Op>>(value);
    ASSERT_TRUE(parsed_list.has_value()) << parsed_list.error().text();
    EXPECT_EQ(*parsed_list, *ops);
    // And JSON text is buffered first, so its tag too may stand last.
    const auto from_text = base::json::from_text<Op>(R"({"id":"a","op":"delete_element"})");
    ASSERT_TRUE(from_text.has_value()) << from_text.error().text();
    EXPECT_EQ(std::get<Op::DeleteElement>(from_text->variant).id, "a");
}

} // namespace
} // namespace quav::core::edit
