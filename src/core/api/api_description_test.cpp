/*
 * Runs the two importers and their smaller helpers on literal documents and on one fixture read
 * from the source tree. An OpenAPI test parses or sniffs a text, imports it with chosen options,
 * and then looks up elements, columns and links by the exact ids and names the import must
 * produce. The GraphQL tests do the same with introspection schemas. Since ids are spelled out in
 * full, a change in how hosts, titles or type names are turned into ids shows up as a failed
 * lookup. The helper tests walk tables of inputs, and the tests share no state, so they can run in
 * any order.
 */
#include "base/json/full_value.hpp"
#include "core/api/api_description.hpp"
#include "core/schema/json_reader.hpp"

#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quav::core::api {
namespace {

using base::json::Value;
using sources::testing::find;
using vocabulary::RelKind;

// A file that cannot be opened gives an empty string here, not an error. The sniffing then yields
// no document, so a missing fixture stops the test at its first assertion.
std::string fixture_text(std::string_view name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/api/" + std::string(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The direction and the kind are part of the match, because one pair of elements can carry several
// links: a model that an operation both takes and returns has a data_flow link each way. The
// pointer leads into `result`, so the result must outlive it and must not be a temporary.
const merge::ImportRelationship* find_link(const merge::ImportResult& result, std::string_view source,
                                           std::string_view target, RelKind kind) {
    for (const auto& link : result.relationships)
        if (link.source == source && link.target == target && link.kind == kind) return &link;
    return nullptr;
}

// Matches the whole column name. For an operation that is the method and the path together, as in
// "GET /pet/findByStatus". The pointer borrows from the element, and null means that no column has
// that name.
const model::Column* column(const model::Element& element, std::string_view name) {
    for (const auto& entry : element.columns)
        if (entry.name == name) return &entry;
    return nullptr;
}

TEST(ImportOpenapi, PetstoreBecomesOneApiWithItsOperationsAndModels) {
    const auto document = sniff_api_document(fixture_text("petstore.json"));
    ASSERT_TRUE(document);
    // No address is passed, so the host in the ids below has to come from the document itself.
    const auto result = import_openapi(*document, "", {});
    // The id is the host, a slash and the title in lower case with dashes: "Swagger Petstore"
    // becomes "swagger-petstore".
    const std::string api_id = "api:petstore.swagger.io/swagger-petstore";
    const auto* api = find(result, api_id);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->technology, "REST (OpenAPI)");
    EXPECT_EQ(api->columns.size(), 20U);
    // The operation count is kept a second time as text, so it has to agree with the number of
    // columns above.
    EXPECT_EQ(api->properties.at("api.operations"), "20");
    EXPECT_EQ(api->properties.at("api.version"), "1.0.0");
    EXPECT_FALSE(api->properties.contains("api.spec_url"));
    EXPECT_EQ(api->parent, "host:petstore.swagger.io");
    // Within a path the methods come in key order: delete, get, head, options, patch, post, put.
    EXPECT_EQ(api->columns.front().name, "POST /pet");
    EXPECT_EQ(api->columns.at(1).name, "PUT /pet");
    const auto* find_by_status = column(*api, "GET /pet/findByStatus");
    ASSERT_NE(find_by_status, nullptr);
    // The "[]" marks a list: the response is an array whose items refer to Pet.
    EXPECT_EQ(find_by_status->data_type, "Pet[]");

    // Models are counted by their tag, because the element list also holds the API and its host.
    std::size_t models = 0;
    for (const auto& element : result.elements)
        if (std::ranges::find(element.tags, "api-model") != element.tags.end()) ++models;
    EXPECT_EQ(models, 6U);
    const auto* pet = find(result, "apimodel:petstore.swagger.io/swagger-petstore/model/pet");
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(column(*pet, "id")->key, "pk");
    // A property that refers to another schema takes that schema's name as its type and is marked
    // "fk". A list of references is typed "Tag[]" and still leads to a link, checked below.
    EXPECT_EQ(column(*pet, "category")->data_type, "Category");
    EXPECT_EQ(column(*pet, "category")->key, "fk");
    EXPECT_EQ(column(*pet, "tags")->data_type, "Tag[]");
    // Nullability comes from the schema's "required" list: "name" is in it and "status" is not.
    EXPECT_FALSE(column(*pet, "name")->nullable);
    EXPECT_TRUE(column(*pet, "status")->nullable);
    const auto* tags = find_link(result, pet->id, "apimodel:petstore.swagger.io/swagger-petstore/model/tag",
                                 RelKind::references);
    ASSERT_NE(tags, nullptr);
    // The referencing column stands before the ">" and the column it points to in the target model
    // after it.
    EXPECT_EQ(tags->properties.at("columns"), "tags>id");
    // A request body flows into the API, so the model is the source and the API the target.
    // Responses run the other way, under the same kind.
    const auto* accepts = find_link(result, pet->id, api_id, RelKind::data_flow);
    ASSERT_NE(accepts, nullptr);
    EXPECT_EQ(accepts->label, "accepts");
    // Two operations that take the same model share one link. The evidence lists them both, where
    // separate links would repeat the same ends.
    EXPECT_EQ(accepts->properties.at("evidence"), "POST /pet; PUT /pet");
    EXPECT_EQ(accepts->technology, "HTTP");

    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].name, "Swagger Petstore API");
    EXPECT_EQ(result.views[0].description, "Operations and data models from the API description");
    // Two imports of one document give the same ids, so the merge updates instead of adding.
    EXPECT_EQ(import_openapi(*document, "", {}), result);
}

TEST(ImportOpenapi, ColumnTypesFollowReferencesItemsAndFormats) {
    // The properties mix well-formed and mistyped input. The 7 in "required" is no property name
    // and must be passed over, the "$ref" of "odd" is a number, and "remote" points into another
    // file.
    const Value document = Value::parse(R"({
      "openapi": "3.0.0", "info": {"title": "Orders API"},
      "components": {"schemas": {
        "Order": {"required": ["id", 7], "properties": {
          "id": {"$ref": "#/components/schemas/Key"},
          "placed": {"type": "string", "format": "date-time"},
          "count": {"type": "integer"},
          "blob": {},
          "ship_to": {"allOf": [{"$ref": "#/components/schemas/Address"}], "description": "where"},
          "odd": {"$ref": 3, "items": {"$ref": "#/x/Address"}, "type": "string"},
          "remote": {"$ref": "other.yaml#/Elsewhere"},
          "self": {"$ref": "#/components/schemas/Order"}}},
        "Address": {"description": "a place"}, "Key": {}}}})");
    // The address has mixed case, a port and a query. The id keeps just the lower-cased host, so
    // the API is found under "shop.example.com/orders-api".
    const auto result = import_openapi(document, "https://Shop.Example.com:8443/v1/openapi.json?key=s3cret", {});
    const auto* order = find(result, "apimodel:shop.example.com/orders-api/model/order");
    ASSERT_NE(order, nullptr);
    struct Case {
        std::string name;
        std::string data_type;
        std::string key;
        bool nullable;
    };
    // "id" refers to Key, yet its name makes it "pk" and not "fk". "ship_to" takes its type from
    // the reference inside its allOf. "odd" has no usable "$ref", and its "items" do not count
    // because its type is "string" and not an array. "remote" is named after the last part of its
    // reference, Elsewhere, and is an "fk" although this document has no such schema.
    const std::vector<Case> cases{
        {"id", "Key", "pk", false},          {"placed", "string(date-time)", "", true},
        {"count", "integer", "", true},      {"blob", "", "", true},
        {"ship_to", "Address", "fk", true},  {"odd", "string", "", true},
        {"remote", "Elsewhere", "fk", true}, {"self", "Order", "fk", true},
    };
    for (const Case& c : cases) {
        const auto* found = column(*order, c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->data_type, c.data_type) << c.name;
        EXPECT_EQ(found->key, c.key) << c.name;
        EXPECT_EQ(found->nullable, c.nullable) << c.name;
    }
    // The description written beside the allOf belongs to the property and must survive the lookup
    // of the type inside it.
    EXPECT_EQ(column(*order, "ship_to")->description, "where");
    // Links only to schemas of this document, and never to itself.
    EXPECT_NE(find_link(result, order->id, "apimodel:shop.example.com/orders-api/model/address", RelKind::references),
              nullptr);
    EXPECT_EQ(find_link(result, order->id, "apimodel:shop.example.com/orders-api/model/elsewhere",
                        RelKind::references),
              nullptr);
    EXPECT_EQ(find_link(result, order->id, order->id, RelKind::references), nullptr);
    // The address keeps no query: a key in it must not end up in the model file.
    const auto* api = find(result, "api:shop.example.com/orders-api");
    ASSERT_NE(api, nullptr);
    // Unlike the id, the stored address keeps its original case and its port.
    EXPECT_EQ(api->properties.at("api.spec_url"), "https://Shop.Example.com:8443/v1/openapi.json");
    EXPECT_EQ(result.views[0].description, "Operations and data models from https://Shop.Example.com:8443/v1/openapi.json");
    // A document without paths still gets the count, as "0", so the property can be read without
    // checking that it exists.
    EXPECT_EQ(api->properties.at("api.operations"), "0");
}

TEST(ImportOpenapi, ResponsesRequestsAndSwaggerBodies) {
    // The literal is split to splice in a summary of 250 characters. "parameters" and "trace" sit
    // beside the methods of the path to show that neither becomes an operation, which leaves the
    // three columns expected below.
    const Value document = Value::parse(R"({
      "swagger": "2.0", "host": "Api.Example.org", "basePath": "/v2", "info": {"title": "Pets", "version": 2},
      "definitions": {"Pet": {}, "Error": {}},
      "paths": {"/pets": {
        "parameters": [], "trace": {},
        "get": {"summary": ")" + std::string(250, 's') + R"(",
                "responses": {"404": {"schema": {"$ref": "#/definitions/Error"}},
                              "201": {"schema": {"type": "array", "items": {"$ref": "#/definitions/Pet"}}}}},
        "post": {"description": "adds", "parameters": [{"in": "query"}, {"in": "body", "schema": {"$ref": "#/definitions/Pet"}},
                                      {"in": "body", "schema": {"$ref": "#/definitions/Error"}}],
                 "responses": {"default": {"schema": {"$ref": "#/definitions/Error"}}, "404": {}}},
        "put": {"requestBody": {"content": {"application/xml": {"schema": {"$ref": "#/definitions/Nope"}}}},
                "parameters": [{"in": "body", "schema": {"$ref": "#/definitions/Pet"}}],
                "responses": {"200": {"content": {"text/xml": {"schema": {"$ref": "#/definitions/Pet"}}}}}}}}})");
    const auto result = import_openapi(document, "", {});
    // Without an address the Swagger 2 "host" member names the host, in lower case. The "basePath"
    // does not enter the id.
    const std::string api_id = "api:api.example.org/pets";
    const auto* api = find(result, api_id);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->technology, "REST (Swagger 2)");
    // The version in this document is the number 2, not text, so it counts as absent.
    EXPECT_FALSE(api->properties.contains("api.version"));
    ASSERT_EQ(api->columns.size(), 3U);
    EXPECT_EQ(api->columns[0].name, "GET /pets");
    // The success response gives the type although "404" is written first: "201" holds an array of
    // Pet, hence "Pet[]" and not "Error".
    EXPECT_EQ(api->columns[0].data_type, "Pet[]");
    // The 250 characters of the summary are cut to 200. The next operation has no summary, so its
    // "description" is used instead.
    EXPECT_EQ(api->columns[0].description, std::string(200, 's'));
    EXPECT_EQ(api->columns[1].data_type, "");     // "404" sorts before "default": no schema there
    EXPECT_EQ(api->columns[1].description, "adds");
    EXPECT_EQ(api->columns[2].data_type, "Pet");  // the only media type, whatever it is
    const std::string pet = "apimodel:api.example.org/pets/model/pet";
    const auto* returns = find_link(result, api_id, pet, RelKind::data_flow);
    ASSERT_NE(returns, nullptr);
    // "POST /pets" is missing here because the response chosen for it names no schema, so there is
    // no model for it to return.
    EXPECT_EQ(returns->properties.at("evidence"), "GET /pets; PUT /pets");
    const auto* accepts = find_link(result, pet, api_id, RelKind::data_flow);
    ASSERT_NE(accepts, nullptr);
    // The first body parameter counts; a request body naming no schema does not fall back.
    EXPECT_EQ(accepts->properties.at("evidence"), "POST /pets");
}

TEST(ImportOpenapi, HostsOwnersAndUntitledApis) {
    struct Case {
        std::string what;
        std::string document;
        std::string spec_address;
        // With an owner the API goes under or beside that element. `can_contain` decides which:
        // true makes the owner its parent, false leaves it without a parent and links the owner to
        // it.
        std::optional<std::string> attach_to;
        bool can_contain;
        std::string file_name;
        std::string api_id;
        std::optional<std::string> parent;
        bool exposes;
    };
    const std::string titled = R"({"openapi": "3.1.0", "info": {"title": "Orders"}, "servers": [{"url": "https://srv.example.com/v1"}]})";
    const std::vector<Case> cases{
        {"the servers url gives the host", titled, "", std::nullopt, false, "", "api:srv.example.com/orders",
         "host:srv.example.com", false},
        {"a relative server url gives none", R"({"paths": {}, "info": {"title": "T"}, "servers": [{"url": "/v1"}]})",
         "", std::nullopt, false, "", "api:t", std::nullopt, false},
        {"a user part is no host", titled, "postgres://u:pw@db:5432/x", std::nullopt, false, "", "api:db/orders",
         "host:db", false},
        {"a service owner contains the api", titled, "", "svc", true, "", "api:srv.example.com/orders", "svc", false},
        {"a system owner exposes it", titled, "", "sys", false, "", "api:srv.example.com/orders", std::nullopt, true},
        // Untitled descriptions of two services must not land on one element.
        {"untitled: the address names it", R"({"paths": {}, "info": {"title": ""}})", "https://a.example/spec.json",
         std::nullopt, false, "", "api:a.example/https-a-example-spec-json", "host:a.example", false},
        {"untitled: the file name names it", R"({"paths": {}, "info": {"title": "--"}})", "", std::nullopt, false,
         "Billing.yaml", "api:billing-yaml", std::nullopt, false},
        {"no title at all: the file name names it", R"({"paths": {}, "info": {}})", "", std::nullopt, false,
         "Billing.yaml", "api:billing-yaml", std::nullopt, false},
        {"no info: the address names it", R"({"paths": {}})", "https://b.example/openapi.yaml", std::nullopt, false, "",
         "api:b.example/https-b-example-openapi-yaml", "host:b.example", false},
    };
    for (const Case& c : cases) {
        const ApiOptions options{.attach_to = c.attach_to, .attach_can_contain = c.can_contain, .file_name = c.file_name};
        const auto result = import_openapi(Value::parse(c.document), c.spec_address, options);
        const auto* api = find(result, c.api_id);
        ASSERT_NE(api, nullptr) << c.what;
        EXPECT_EQ(api->parent, c.parent) << c.what;
        // The test of `attach_to` comes first because the lookup dereferences it, and the rows
        // without an owner hold an empty optional.
        const bool exposes = c.attach_to && find_link(result, *c.attach_to, c.api_id, RelKind::realizes) != nullptr;
        EXPECT_EQ(exposes, c.exposes) << c.what;
        if (c.attach_to) {
            // The host stays part of the API's id, but no host element may be added once an owner
            // has been chosen.
            EXPECT_EQ(find(result, "host:srv.example.com"), nullptr) << c.what;
        }
    }
    // Without a title the API is still called API, and so is its view.
    const auto untitled = import_openapi(Value::parse(R"({"paths": {}})"), "", {.file_name = "Billing.yaml"});
    ASSERT_NE(find(untitled, "api:billing-yaml"), nullptr);
    EXPECT_EQ(find(untitled, "api:billing-yaml")->name, "API");
    ASSERT_EQ(untitled.views.size(), 1U);
    // The view's name is the API's name with " API" behind it, so the fallback name "API" gives
    // the word twice.
    EXPECT_EQ(untitled.views[0].name, "API API");
}

TEST(SniffApiDocument, TakesJsonOrYamlDescriptionsOnly) {
    struct Case {
        std::string text;
        bool taken;
    };
    // The presence of a member decides, not its value, so "paths" may even be null. An
    // introspection result is an object but has none of the three members. The HTML text and the
    // empty text are no objects, and an alias inside its own anchor gives no document either.
    const std::vector<Case> cases{
        {R"({"openapi": "3.0.0"})", true},
        {"swagger: '2.0'\ninfo: {title: x}\n", true},
        {R"({"paths": null})", true},
        {R"({"__schema": {}})", false},
        {"[1, 2]", false},
        {"<html>not found</html>", false},
        {"", false},
        {"a: &a [*a]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_api_document(c.text).has_value(), c.taken) << c.text;
}

TEST(PublicSpecAddress, DropsUserPartQueryAndFragment) {
    struct Case {
        std::string address;
        std::string kept;
    };
    // An "@" marks a user part only before the first slash, so "/a@b/spec" stays whole. Spaces
    // around the address are dropped, and a bare file name passes through unchanged.
    const std::vector<Case> cases{
        {"https://ann:pw@api.example.com/v1/openapi.json?code=k#top", "https://api.example.com/v1/openapi.json"},
        {" https://api.example.com?x=1 ", "https://api.example.com"},
        {"https://api.example.com/a@b/spec", "https://api.example.com/a@b/spec"},
        {"spec.yaml", "spec.yaml"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(public_spec_address(c.address), c.kept) << c.address;
}

TEST(GraphqlTypeRef, UnwrapsListsAndNonNulls) {
    struct Case {
        std::string type;
        std::string text;
        std::string name;
        bool non_null;
    };
    // In the second row the wrappers are NON_NULL, LIST, NON_NULL around Book. The list gives
    // "[Book]", the outermost wrapper makes it non-null, and the inner one leaves no trace. The
    // third row starts with LIST, so it is nullable although its items are not. A wrapper around
    // nothing keeps its flag with an empty name, and a mistyped "kind" is treated as no wrapper.
    const std::vector<Case> cases{
        {R"({"kind": "OBJECT", "name": "Book"})", "Book", "Book", false},
        {R"({"kind": "NON_NULL", "ofType": {"kind": "LIST", "ofType": {"kind": "NON_NULL", "ofType": {"kind": "OBJECT", "name": "Book"}}}})",
         "[Book]", "Book", true},
        {R"({"kind": "LIST", "ofType": {"kind": "NON_NULL", "ofType": {"kind": "SCALAR", "name": "ID"}}})", "[ID]", "ID",
         false},
        {R"({"kind": "NON_NULL"})", "", "", true},
        {R"({"kind": 4, "name": "X"})", "X", "X", false},
        {"null", "", "", false},
    };
    for (const Case& c : cases) {
        const auto ref = graphql_type_ref(Value::parse(c.type));
        EXPECT_EQ(ref.text, c.text) << c.type;
        EXPECT_EQ(ref.name, c.name) << c.type;
        EXPECT_EQ(ref.non_null, c.non_null) << c.type;
    }
}

TEST(ImportGraphql, RootsBecomeOperationsAndObjectTypesModels) {
    // Book and Author refer to each other, Book also refers to itself through "sequel", and
    // Author's "id" is an object. The other kinds at the end are there to be left out of the
    // models.
    const Value schema = Value::parse(R"({
      "queryType": {"name": "Query"}, "mutationType": {"name": "Mutation"},
      "types": [
        {"kind": "OBJECT", "name": "Query", "fields": [
          {"name": "books", "description": "all", "type": {"kind": "NON_NULL", "ofType": {"kind": "LIST", "ofType": {"kind": "NON_NULL", "ofType": {"kind": "OBJECT", "name": "Book"}}}}},
          {"name": "count", "type": {"kind": "SCALAR", "name": "Int"}}]},
        {"kind": "OBJECT", "name": "Mutation", "fields": [
          {"name": "addBook", "type": {"kind": "OBJECT", "name": "Book"}}]},
        {"kind": "OBJECT", "name": "Book", "description": "a book", "fields": [
          {"name": "id", "type": {"kind": "NON_NULL", "ofType": {"kind": "SCALAR", "name": "ID"}}},
          {"name": "author", "type": {"kind": "OBJECT", "name": "Author"}},
          {"name": "sequel", "type": {"kind": "OBJECT", "name": "Book"}},
          {"name": "tags", "type": {"kind": "NON_NULL", "ofType": {"kind": "LIST", "ofType": {"kind": "SCALAR", "name": "String"}}}}]},
        {"kind": "OBJECT", "name": "Author", "fields": [{"name": "id", "type": {"kind": "OBJECT", "name": "Book"}}]},
        {"kind": "OBJECT", "name": "__Schema", "fields": []},
        {"kind": "INPUT_OBJECT", "name": "BookInput"}, {"kind": "ENUM", "name": "Genre"},
        {"kind": "INTERFACE", "name": "Node"}, {"kind": "SCALAR", "name": "ID"}]})");
    const auto result = import_graphql(schema, "https://books.example.com/graphql", {});
    // A schema has no title, so the name is built from the host: "books" from books.example.com,
    // followed by "GraphQL".
    const std::string api_id = "api:books.example.com/books-graphql";
    const auto* api = find(result, api_id);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->name, "books GraphQL");
    EXPECT_EQ(api->technology, "GraphQL");
    ASSERT_EQ(api->columns.size(), 3U);
    EXPECT_EQ(api->columns[0].name, "query books");
    EXPECT_EQ(api->columns[0].data_type, "[Book]");
    EXPECT_EQ(api->columns[0].description, "all");
    // The field's type is NON_NULL, but an operation's column does not take that over. The fields
    // of object types do, as checked below.
    EXPECT_TRUE(api->columns[0].nullable);
    EXPECT_EQ(api->columns[2].name, "mutation addBook");

    const std::string book_id = "apimodel:books.example.com/books-graphql/model/book";
    const auto* flow = find_link(result, api_id, book_id, RelKind::data_flow);
    ASSERT_NE(flow, nullptr);
    // The query returns Book and the mutation writes it. Both give a flow from the API to the same
    // model, so they end up in one link with the two labels joined.
    EXPECT_EQ(flow->label, "returns, writes");
    // The evidence is in alphabetical order, so the mutation comes first although its column
    // stands after those of the queries.
    EXPECT_EQ(flow->properties.at("evidence"), "mutation addBook; query books");

    const auto* book = find(result, book_id);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->description, "a book");
    EXPECT_EQ(book->tags, std::vector<std::string>{"api-model"});
    EXPECT_EQ(column(*book, "id")->key, "pk");
    // The outermost non-null wrapper says the field is never null; a list inside changes nothing.
    EXPECT_FALSE(column(*book, "id")->nullable);
    EXPECT_FALSE(column(*book, "tags")->nullable);
    EXPECT_EQ(column(*book, "tags")->data_type, "[String]");
    EXPECT_TRUE(column(*book, "author")->nullable);
    EXPECT_EQ(column(*book, "author")->key, "fk");
    // A field of its own type is still marked "fk", but the model gets no link to itself.
    EXPECT_EQ(column(*book, "sequel")->key, "fk");
    EXPECT_EQ(find_link(result, book_id, book_id, RelKind::references), nullptr);
    const std::string author_id = "apimodel:books.example.com/books-graphql/model/author";
    EXPECT_NE(find_link(result, book_id, author_id, RelKind::references), nullptr);
    // The name "id" makes the column "pk" even though its type is the object Book. The link to
    // Book is made all the same.
    EXPECT_EQ(column(*find(result, author_id), "id")->key, "pk");
    EXPECT_NE(find_link(result, author_id, book_id, RelKind::references), nullptr);

    std::vector<std::string> ids;
    for (const auto& element : result.elements) ids.push_back(element.id);
    // Comparing the whole list also proves what is absent: the root types, "__Schema", the input,
    // the enum, the interface and the scalar get no element.
    EXPECT_EQ(ids, (std::vector<std::string>{api_id, author_id, book_id, "host:books.example.com"}));
    ASSERT_EQ(result.views.size(), 1U);
    // The view starts with the API and has Book before Author, as in the document, while the
    // elements above are sorted by id. The host is not shown in the view.
    EXPECT_EQ(result.views[0].element_ids, (std::vector<std::string>{api_id, book_id, author_id}));
    EXPECT_EQ(result.views[0].description, "Operations and types from https://books.example.com/graphql");
}

TEST(ImportGraphql, AnEmptySchemaFromAFileStillGivesTheApi) {
    // With neither types nor an address there is no host to name the API after, so the fixed name
    // "GraphQL API" gives the id, and the API is the sole element.
    const auto result = import_graphql(Value::object(), "", {});
    ASSERT_EQ(result.elements.size(), 1U);
    EXPECT_EQ(result.elements[0].id, "api:graphql-api");
    EXPECT_EQ(result.elements[0].name, "GraphQL API");
    EXPECT_EQ(result.views[0].description, "Operations and types from ");
}

TEST(GraphqlObjectTypeNames, SkipsRootsBuiltInsAndOtherKinds) {
    // "_" has one underscore and is kept, since the built-in prefix is two. The object without a
    // name and the bare 5 are skipped without an error.
    const Value types = Value::parse(R"([{"kind": "OBJECT", "name": "Query"}, {"kind": "OBJECT", "name": "__Type"},
      {"kind": "OBJECT", "name": "Sub"}, {"kind": "OBJECT", "name": "B"}, {"kind": "OBJECT", "name": "_"},
      {"kind": "INPUT_OBJECT", "name": "In"}, {"kind": "OBJECT"}, 5])");
    EXPECT_EQ(graphql_object_type_names(types, {"Query", "Sub"}), (std::set<std::string, std::less<>>{"B", "_"}));
    EXPECT_TRUE(graphql_object_type_names(Value(), {}).empty());
}

TEST(RequiredPropertyNames, KeepsTextItemsOnce) {
    // The repeated "b" is kept once, and the number and the null are dropped.
    EXPECT_EQ(required_property_names(Value::parse(R"(["b", "a", "b", 3, null])")),
              (std::set<std::string, std::less<>>{"a", "b"}));
    EXPECT_TRUE(required_property_names(Value::parse(R"({"a": 1})")).empty());
}

// An allOf composition, and a schema that is only a $ref, have the columns of what they compose,
// in the API import and the schema import alike; what neither follows (a $ref cycle, a $ref into
// another file, 3.1's webhooks) is named in the notes.
TEST(ImportOpenapi, CompositionsHaveTheirPartsColumnsAndWhatIsNotFollowedIsNamed) {
    struct Case {
        const char* what;
        const char* schemas; // the members of components/schemas
        const char* extra;   // further members of the document
        const char* model;   // the schema whose columns are checked
        // Column names in order, parted by spaces, with "!" after a name that is not nullable:
        // "id! name" is a required id and an optional name.
        const char* columns;
        std::vector<std::string> notes;
    };
    // Goes into the document of every row, so a row can refer to Pet without defining it.
    const std::string pet = R"("Pet": {"properties": {"id": {"type": "integer"}, "name": {"type": "string"}}, "required": ["id"]})";
    // Order matters in these rows. Puppy has its own "name" first and then takes just "id" from
    // Pet, as "name" is already there. In the cycle, A reads its parts in turn: B comes first,
    // finds A already being read and adds "b", and then A's inline part adds "a", which gives "b
    // a". The count is 2 because the cycle is met once starting from A and once from B.
    const std::vector<Case> cases{
        {"allOf of a $ref and an inline part",
         R"("Dog": {"allOf": [{"$ref": "#/components/schemas/Pet"}, {"properties": {"bark": {"type": "boolean"}}, "required": ["bark"]}]})",
         "", "Dog", "id! name bark!", {}},
        {"a schema that is only a $ref", R"("Cat": {"$ref": "#/components/schemas/Pet"})", "", "Cat", "id! name", {}},
        {"own properties first, then the parts", R"("Puppy": {"properties": {"name": {"type": "integer"}}, "allOf": [{"$ref": "#/components/schemas/Pet"}]})",
         "", "Puppy", "name id!", {}},
        {"a cycle of two", R"("A": {"allOf": [{"$ref": "#/components/schemas/B"}, {"properties": {"a": {"type": "string"}}}]},)"
                           R"( "B": {"allOf": [{"$ref": "#/components/schemas/A"}, {"properties": {"b": {"type": "string"}}}]})",
         "", "A", "b a",
         {"2 $ref cycle(s) lead back to a definition already being read (A → B → A; B → A → B): each definition's "
          "properties were read once and the cycle not followed further."}},
        {"a schema that names itself", R"("Self": {"allOf": [{"$ref": "#/components/schemas/Self"}], "properties": {"s": {"type": "string"}}})",
         "", "Self", "s",
         {"1 $ref cycle(s) lead back to a definition already being read (Self → Self): each definition's properties "
          "were read once and the cycle not followed further."}},
        {"a $ref into another file", R"("Order": {"properties": {"buyer": {"$ref": "common.yaml#/Customer"}}})", "", "Order",
         "buyer",
         {"1 $ref(s) point into other files (common.yaml#/Customer): those files are not read, so the columns they "
          "type keep their names without the referenced type's columns."}},
    };
    for (const auto& c : cases) {
        // The commas are part of this frame: one follows Pet, so `schemas` must not be empty,
        // while text in `extra` would have to bring its own leading comma.
        const std::string text = std::string(R"({"openapi": "3.1.0", "info": {"title": "Shop"}, "paths": {},)") +
                                 R"( "components": {"schemas": {)" + pet + ", " + c.schemas + "}}" + c.extra + "}";
        const auto document = sniff_api_document(text);
        ASSERT_TRUE(document) << c.what;
        std::vector<std::string> notes;
        const auto result = import_openapi(*document, "", {}, &notes);
        const auto* model = find(result, api_model_id("api:shop", c.model));
        ASSERT_NE(model, nullptr) << c.what;
        std::string columns;
        for (const auto& entry : model->columns)
            columns += fmt::format("{}{}{}", columns.empty() ? "" : " ", entry.name, entry.nullable ? "" : "!");
        EXPECT_EQ(columns, c.columns) << c.what;
        // The whole list is compared, so a row with no notes also proves that an ordinary
        // composition or reference is not reported.
        EXPECT_EQ(notes, c.notes) << c.what;

        // The same document goes through the schema reader, which must agree on the columns, their
        // order, their nullability and the wording of the notes. A change to how compositions are
        // followed or reported therefore has to hold for both imports.
        const auto tables = schema::read_json_schema(*document);
        const auto table = std::ranges::find(tables.tables, std::string(c.model), &schema::SchemaTable::name);
        ASSERT_NE(table, tables.tables.end()) << c.what;
        std::string table_columns;
        for (const auto& entry : table->columns)
            table_columns +=
                fmt::format("{}{}{}", table_columns.empty() ? "" : " ", entry.name, entry.nullable ? "" : "!");
        EXPECT_EQ(table_columns, c.columns) << c.what;
        EXPECT_EQ(tables.notes, c.notes) << c.what;
    }
    // Webhooks are requests the API sends: named, and no operations of its own.
    const auto hooks = sniff_api_document(R"({"openapi": "3.1.0", "info": {"title": "Shop"},)"
                                          R"( "webhooks": {"newPet": {"post": {}}, "petSold": {"post": {}}}})");
    ASSERT_TRUE(hooks);
    std::vector<std::string> notes;
    const auto result = import_openapi(*hooks, "", {}, &notes);
    // The webhooks have "post" members just as paths do, so this guards against their being listed
    // as operations.
    EXPECT_EQ(find(result, "api:shop")->columns.size(), 0u);
    EXPECT_EQ(notes, std::vector<std::string>({"2 webhook(s) (newPet, petSold) were not read as operations: they are "
                                               "requests the API sends to its subscribers, not operations it serves."}));
}

} // namespace
} // namespace quav::core::api
