#include "app/commands/snapshot_text.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace json = base::json;
namespace model = core::model;

// Six elements with columns, properties, tags, a parent and texts that need escapes or are not
// UTF-8, so that a text copied from last time would show if it were the wrong one.
model::Model six_element_model() {
    auto read = model::read_model_json(R"({
      "format_version": 1, "name": "Shop \u2192 test", "description": "tab\there", "next_id": 20,
      "elements": [
        {"id": "sch-1", "kind": "schema", "name": "sales"},
        {"id": "tbl-1", "kind": "table", "name": "Orders", "parent": "sch-1",
         "columns": [{"name": "id", "data_type": "BIGINT", "key": "pk"}, {"name": "note \"quoted\"", "data_type": "TEXT"}]},
        {"id": "tbl-2", "kind": "table", "name": "Customers", "tags": ["pii", "pii"], "properties": {"owner": "crm"}},
        {"id": "svc-1", "kind": "service", "name": "Orders API", "technology": "Go", "description": "line\nbreak"},
        {"id": "tbl-3", "kind": "table", "name": "Lines", "parent": "sch-1"},
        {"id": "p-1", "kind": "person", "name": "Clerk"}
      ],
      "relationships": [
        {"id": "rel-1", "kind": "references", "source": "tbl-1", "target": "tbl-2"},
        {"id": "rel-2", "kind": "uses", "source": "svc-1", "target": "tbl-1", "label": "writes"}
      ],
      "views": [{"id": "view-1", "name": "Tables", "viewpoint": "data_model",
                 "nodes": [{"element": "tbl-1", "x": 0, "y": 0}, {"element": "tbl-2", "x": 300, "y": 0}]},
                {"id": "view-2", "name": "Services", "viewpoint": "custom", "nodes": [{"element": "svc-1", "x": 10.5, "y": -4}]}]
    })");
    EXPECT_TRUE(read.has_value()) << (read ? "" : model::fmt_core_error(read.error()));
    return read ? std::move(*read) : model::Model{};
}

void rename(model::Shared<model::Element>& slot, std::string name) {
    model::edit(slot, [&](model::Element& e) { e.name = std::move(name); });
}

DocumentSnapshot snapshot_of(model::Model model) {
    core::draft::DocumentState document;
    document.model = std::move(model);
    return build_snapshot(document);
}

std::string written_by_the_writer(const DocumentSnapshot& snapshot) {
    json::Writer writer(json::Layout::compact);
    write_document_snapshot(writer, snapshot);
    return writer.take();
}

// Each case writes the snapshot of the model, changes it, and writes it again: the second text
// copies what it kept of the first, and both must be the writer's own text, byte for byte.
TEST(SnapshotText, KeptRecordTextsGiveTheWritersOwnTextAfterEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(model::Model&)> change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](model::Model&) {}},
        {"the model renamed", [](model::Model& m) { m.name = "Renamed"; }},
        {"the description emptied, so its key goes", [](model::Model& m) { m.description.clear(); }},
        {"one element in the middle renamed", [](model::Model& m) { rename(m.elements[2], "Clients"); }},
        {"the first and the last element renamed",
         [](model::Model& m) {
             rename(m.elements.front(), "first");
             rename(m.elements.back(), "last");
         }},
        {"two changed elements side by side",
         [](model::Model& m) {
             rename(m.elements[3], "a \"quoted\" name");
             rename(m.elements[4], std::string("bad \xff byte"));
         }},
        {"an element added at the end and one removed at the start",
         [](model::Model& m) {
             m.elements.push_back(model::share(model::new_element("tbl-9", model::ElementKind::table, "New")));
             m.elements.erase(m.elements.begin());
         }},
        {"the elements in reverse order", [](model::Model& m) { std::ranges::reverse(m.elements); }},
        {"the same record twice", [](model::Model& m) { m.elements.push_back(m.elements[1]); }},
        {"every element replaced by an equal copy",
         [](model::Model& m) {
             for (auto& slot : m.elements) slot = model::share(model::Element(*slot));
         }},
        {"a relationship relabelled and a view moved",
         [](model::Model& m) {
             model::edit(m.relationships[1], [](model::Relationship& r) { r.label = "reads"; });
             model::edit(m.views[0], [](model::View& v) { v.nodes[0].x = 42; });
         }},
        {"every list emptied",
         [](model::Model& m) {
             m.elements.clear();
             m.relationships.clear();
             m.views.clear();
         }},
        {"another document altogether", [](model::Model& m) { m = testing::two_table_model(); }},
    };
    for (const Case& c : cases) {
        forget_snapshot_texts();
        model::Model m = six_element_model();
        const DocumentSnapshot before = snapshot_of(m);
        std::string first;
        append_snapshot_text(first, before);
        EXPECT_EQ(first, written_by_the_writer(before)) << c.name << ", first write";

        c.change(m);
        const DocumentSnapshot after = snapshot_of(m);
        std::string second = "prefix:";
        append_snapshot_text(second, after);
        EXPECT_EQ(second, "prefix:" + written_by_the_writer(after)) << c.name;
        // And once more, from texts that were themselves copied.
        EXPECT_EQ(document_snapshot_json(after), written_by_the_writer(after)) << c.name << ", third write";
    }
}

// A record changed in place of its slot is a new record at a new address; the old one stays held
// with its text, so no other record can come to stand at its address and be taken for it.
TEST(SnapshotText, ARecordLetGoByTheModelIsNotTakenForTheOneMadeAfterIt) {
    forget_snapshot_texts();
    model::Model m = six_element_model();
    for (int round = 0; round < 50; ++round) {
        rename(m.elements[1], "Orders " + std::to_string(round));
        const DocumentSnapshot snapshot = snapshot_of(m);
        ASSERT_EQ(document_snapshot_json(snapshot), written_by_the_writer(snapshot)) << round;
    }
}

// The replies that carry a snapshot are put together around its text.
TEST(SnapshotText, AReplyWithTheSnapshotIsTheWritersOwnReply) {
    forget_snapshot_texts();
    const DocumentSnapshot snapshot = snapshot_of(six_element_model());
    const auto write = [](json::Writer& writer, const core::draft::SnapshotWriter& write_snapshot) {
        writer.begin_object();
        writer.member("before", std::string("x"));
        writer.key("snapshot");
        write_snapshot(writer);
        writer.member("after", true);
        writer.end_object();
    };
    json::Writer writer(json::Layout::compact);
    write(writer, [&](json::Writer& w) { write_document_snapshot(w, snapshot); });
    const std::string expected = writer.take();
    for (int round = 0; round < 2; ++round) EXPECT_EQ(reply_with_snapshot(snapshot, write), expected) << round;
    // A reply that leaves the snapshot out is written as it stands.
    EXPECT_EQ(reply_with_snapshot(snapshot, [](json::Writer& w, const core::draft::SnapshotWriter&) { w.null(); }),
              "null");
}

} // namespace
} // namespace quav::app::commands
