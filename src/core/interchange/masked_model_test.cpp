#include "core/interchange/masked_model.hpp"

#include "core/secrets/mask_secrets.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

model::Model model_with_secrets() {
    auto read = model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "svc-1", "kind": "service", "name": "Orders", "description": "plain"},
        {"id": "db-2", "kind": "database", "name": "Store", "technology": "postgres://app:s3cret@db/x",
         "properties": {"conn": "Server=db;Password=hunter2;"},
         "columns": [{"name": "token", "data_type": "text", "description": "apikey: k-123"}]}
      ],
      "relationships": [
        {"id": "rel-3", "kind": "uses", "source": "svc-1", "target": "db-2", "label": "Authorization: Bearer eyJhbGciOi.abc"},
        {"id": "rel-4", "kind": "uses", "source": "db-2", "target": "svc-1", "label": "reads"}
      ],
      "views": [{"id": "view-5", "name": "Context", "description": "secret=xyz", "viewpoint": "custom",
                 "nodes": [{"element": "svc-1", "x": 0, "y": 0}]}]
    })");
    EXPECT_TRUE(read.has_value());
    return read ? std::move(*read) : model::Model{};
}

TEST(MaskedModel, MasksEveryWrittenTextAndSharesTheRecordsWithoutSecrets) {
    const model::Model source = model_with_secrets();
    const model::Model masked = masked_model(source);

    // Untouched records are the model's own, so a model without secrets costs no copies.
    EXPECT_EQ(masked.elements[0], source.elements[0]);
    EXPECT_EQ(masked.relationships[1], source.relationships[1]);

    const model::Element& store = *masked.elements[1];
    EXPECT_EQ(store.id, "db-2");
    EXPECT_EQ(store.technology, "postgres://app:***@db/x");
    EXPECT_EQ(store.properties.at("conn"), "Server=db;Password=***;");
    EXPECT_EQ(store.columns.at(0).name, "token");
    EXPECT_EQ(store.columns.at(0).description, "apikey: ***");
    EXPECT_EQ(masked.relationships[0]->label, "Authorization: Bearer ***");
    EXPECT_EQ(masked.views[0]->description, "secret=***");
    // The model itself keeps the values.
    EXPECT_EQ(source.elements[1]->technology, "postgres://app:s3cret@db/x");
    EXPECT_EQ(source.views[0]->description, "secret=xyz");
}

// Tags, column names and types, and a property set apart from its key are texts a person wrote
// like any other; a writer that quotes or escapes them must get them masked already.
TEST(MaskedModel, MasksTagsColumnNamesAndValuesWhoseKeysNameASecret) {
    auto model = model::empty_model();
    auto table = model::new_element("t1", model::ElementKind::table, "orders");
    table.tags = {"Application", "ghp_abcdefghijklmnopqrstuvwxyz0123"};
    table.properties.emplace("db_password", "hunter2");
    table.properties.emplace("password_policy", "strict");
    table.columns = {model::Column{.name = "token=abc", .data_type = "text"}};
    table.columns[0].details.emplace("clientSecret", "s3cret");
    model.elements.push_back(model::share(std::move(table)));
    model::Relationship line{.id = "r1", .source = "t1", .target = "t1"};
    line.properties.emplace("tags", "Async,xapp-1-A0123456789-1234567890123-abcdef");
    model.relationships.push_back(model::share(std::move(line)));

    const model::Model masked = masked_model(model);
    const model::Element& out = *masked.elements[0];
    EXPECT_EQ(out.tags, (std::vector<std::string>{"Application", "ghp_***"}));
    EXPECT_EQ(out.properties.at("db_password"), "***");
    EXPECT_EQ(out.properties.at("password_policy"), "strict");
    EXPECT_EQ(out.columns.at(0).name, "token=***");
    EXPECT_EQ(out.columns.at(0).details.at("clientSecret"), "***");
    EXPECT_EQ(masked.relationships[0]->properties.at("tags"), "Async,xapp-***");
    EXPECT_EQ(model.elements[0]->properties.at("db_password"), "hunter2");
}

} // namespace
} // namespace quav::core::interchange
