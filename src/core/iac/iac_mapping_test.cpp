/*
 * Feeds hand-made resource records to map_iac_resources and checks the import result it returns.
 * Two table-driven tests map one record at a time, to fix how names and identity keys are derived.
 * The third maps several related records together, to fix ids, grouping, duplicates, relationships
 * and the view. The look-ups come from the shared test support and report a missing element or
 * property as text, so a failed comparison shows which it was.
 */
#include "base/json/full_value.hpp"
#include "core/iac/iac_mapping.hpp"

#include "core/iac/iac_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::iac {
namespace {

using base::json::Value;
using testing::depends;
using testing::find;
using testing::property;
using Strings = std::vector<std::string>;

// Parameters run from the most to the least often given, not in the order of the struct's fields.
// Left alone, attributes are JSON null, as for a reader that has none, and an empty module puts
// the resource at the root.
IacResource resource(std::string address, std::string type, Value attributes = nullptr, std::string name = "",
                     std::vector<std::string> depends_on = {}, std::string module = "") {
    return {.address = std::move(address),
            .resource_type = std::move(type),
            .name = std::move(name),
            .depends_on = std::move(depends_on),
            .module = std::move(module),
            .attributes = std::move(attributes)};
}

TEST(MapIacResources, NamesComeFromTheFirstUsableCandidate) {
    struct Case {
        IacResource resource;
        const char* name;
    };
    // The types used here must have a row in the type tables, or the mapping returns no element
    // and the size check below fails. The addresses need not fit the type: "x.y" only supplies the
    // fallback "y".
    const Case cases[] = {
        {resource("aws_s3_bucket.logs", "aws_s3_bucket"), "logs"},
        {resource("aws_instance.web[0]", "aws_instance"), "web[0]"},
        {resource("a.b", "aws_lambda_function", {{"name", "orders-api"}}, "${var.app_name}"), "orders-api"},
        {resource("azurerm_linux_web_app.site", "azurerm_linux_web_app", nullptr, "[parameters('site')]"), "site"},
        {resource("x.y", "aws_instance", {{"tags", {{"Name", "tagged"}}}, {"tags_all", {{"Name", "all"}}}}), "tagged"},
        // An empty tag is a candidate that does not qualify; tags_all is then not looked at.
        {resource("x.y", "aws_instance", {{"tags", {{"Name", ""}}}, {"tags_all", {{"Name", "all"}}}, {"name", "n"}}),
         "n"},
        {resource("x.y", "aws_instance", {{"tags_all", {{"Name", "all"}}}}), "all"},
        // Only the first name-like attribute counts.
        {resource("x.y", "aws_s3_bucket", {{"name", "${x}"}, {"bucket", "b"}}), "y"},
        {resource("x.y", "aws_s3_bucket", {{"name", ""}, {"bucket", "b"}}), "b"},
        {resource("noaddressdot", "aws_s3_bucket"), "noaddressdot"},
    };
    for (const auto& [record, name] : cases) {
        // The single record is passed as a span of length one, so no case can affect another.
        const auto result = map_iac_resources(std::span(&record, 1), "terraform", "Terraform");
        // A fatal check, because the next line indexes the first element.
        ASSERT_EQ(result.elements.size(), 1U) << name;
        EXPECT_EQ(result.elements[0].name, name);
    }
}

TEST(MapIacResources, IdentityKeysComeFromTheAttributes) {
    struct Case {
        Value attributes;
        const char* key;
        const char* value; // "<none>" when no key is set
    };
    const Case cases[] = {
        {{{"id", "/subscriptions/ABC/resourceGroups/RG/providers/Microsoft.Sql/servers/S1"}},
         "key.azure",
         "/subscriptions/abc/resourcegroups/rg/providers/microsoft.sql/servers/s1"},
        {{{"id", "i-0a1"}}, "key.azure", "<none>"},
        {{{"arn", "arn:aws:s3:::Logs"}}, "key.aws", "arn:aws:s3:::Logs"},
        {{{"arn", "ar"}}, "key.aws", "<none>"},
        {{{"self_link", "https://www.googleapis.com/compute/v1/projects/p/x"}},
         "key.gcp",
         "https://www.googleapis.com/compute/v1/projects/p/x"},
        {{{"endpoint", "https://Orders.Example.COM:8443/api"}}, "key.host", "orders.example.com"},
        {{{"fqdn", ""}, {"endpoint", "db.example.com:5432"}}, "key.host", "db.example.com"},
        {{{"address", "10.0.0.4"}}, "key.host", "<none>"},
        {{{"address", "localhost"}}, "key.host", "<none>"},
        {{{"address", "db:5432"}}, "key.host", "<none>"},
        // The first endpoint present decides, even when it gives no key.
        {{{"fqdn", "10.0.0.4"}, {"endpoint", "db.example.com"}}, "key.host", "<none>"},
        // Credentials in an endpoint are no host, and never reach the model.
        {{{"endpoint", "postgres://u:pw@db.example.com:5432/app"}}, "key.host", "db.example.com"},
        {{{"endpoint", "postgres://u:pw@db:5432"}}, "key.host", "<none>"},
    };
    for (const auto& [attributes, key, value] : cases) {
        const IacResource record = resource("aws_db_instance.x", "aws_db_instance", attributes);
        const auto result = map_iac_resources(std::span(&record, 1), "terraform", "Terraform");
        EXPECT_EQ(property(result, "terraform:aws_db_instance.x", key), value) << attributes.dump();
        // Scans every property of the element, not just the host key, so a password copied
        // anywhere from an endpoint would show up.
        for (const auto& [name, text] : result.elements[0].properties)
            EXPECT_EQ(text.find("pw@"), std::string::npos) << name;
    }
}

TEST(MapIacResources, ElementsGroupsRelationshipsAndTheView) {
    // The records are chosen to overlap. The database depends on a bucket, on itself, on a role
    // with no row in the type tables, and on "aws_instance.web", which exists only as
    // "aws_instance.web[0]". The two bucket records differ in the case of their addresses.
    const std::vector<IacResource> records = {
        resource(
            "module.app.module.db.aws_db_instance.main", "aws_db_instance",
            {{"tags", {{"team", "data"}, {"cost", 5}}}, {"tags_all", {{"env", "prod"}}}}, "",
            {"aws_s3_bucket.logs", "module.app.module.db.aws_db_instance.main", "aws_iam_role.r", "aws_instance.web"},
            "module.app.module.db"),
        resource("module.app.module.db.aws_sqs_queue.q", "aws_sqs_queue", nullptr, "", {}, "module.app.module.db"),
        resource("AWS_S3_BUCKET.Logs", "aws_s3_bucket"),
        resource("aws_s3_bucket.logs", "aws_s3_bucket", nullptr, "second", {"module.app.module.db.aws_sqs_queue.q"}),
        resource("aws_instance.web[0]", "aws_instance"),
        resource("aws_iam_role.r", "aws_iam_role"),
    };
    const auto result = map_iac_resources(records, "terraform", "Terraform");
    Strings ids;
    for (const auto& element : result.elements) ids.push_back(element.id);
    // The ids are expected in sorted order, although the database is the first record. Six records
    // give four resource elements: the role is dropped and the buckets share an id; the module
    // group makes five.
    EXPECT_EQ(ids, (Strings{"terraform:aws_instance.web[0]", "terraform:aws_s3_bucket.logs",
                            "terraform:module.app.module.db", "terraform:module.app.module.db.aws_db_instance.main",
                            "terraform:module.app.module.db.aws_sqs_queue.q"}));

    const auto* group = find(result, "terraform:module.app.module.db");
    EXPECT_EQ(group->kind, vocabulary::ElementKind::group);
    EXPECT_EQ(group->name, "app / db");
    EXPECT_EQ(group->technology, "Terraform module");
    const auto* database = find(result, "terraform:module.app.module.db.aws_db_instance.main");
    EXPECT_EQ(database->parent, "terraform:module.app.module.db");
    // Compares the whole map, so it also proves what is absent: the numeric "cost" tag, the "env"
    // tag from "tags_all", and any identity key.
    EXPECT_EQ(database->properties,
              (base::json::TextMap{{"tag.team", "data"},
                                   {"terraform.address", "module.app.module.db.aws_db_instance.main"},
                                   {"terraform.type", "aws_db_instance"}}));
    // Two addresses differing in case are one element, the first; both records' dependencies count.
    EXPECT_EQ(find(result, "terraform:aws_s3_bucket.logs")->name, "Logs");
    // The address property comes from the first record, spelled as it was given, while the id is
    // lower-cased.
    EXPECT_EQ(property(result, "terraform:aws_s3_bucket.logs", "terraform.address"), "AWS_S3_BUCKET.Logs");

    // Five dependencies are listed, but only two remain: database to bucket, and bucket to queue.
    // The self-reference, the role and the address without its index give none.
    ASSERT_EQ(result.relationships.size(), 2U);
    EXPECT_TRUE(depends(result, "terraform:module.app.module.db.aws_db_instance.main", "terraform:aws_s3_bucket.logs"));
    // This dependency is listed only on the second bucket record, whose element was not kept, so
    // it shows that its relationships are.
    EXPECT_TRUE(depends(result, "terraform:aws_s3_bucket.logs", "terraform:module.app.module.db.aws_sqs_queue.q"));
    EXPECT_EQ(result.relationships[0].technology, "Terraform");
    EXPECT_EQ(result.relationships[0].properties.at("evidence"), "Terraform dependency");

    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "view-terraform-resources");
    EXPECT_EQ(result.views[0].name, "Terraform \u00b7 resources");
    EXPECT_EQ(result.views[0].description, "Resources declared in Terraform and what each depends on.");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::infrastructure);
    // The same list as the elements, so the view has to include the module group as well as the
    // resources.
    EXPECT_EQ(result.views[0].element_ids, ids);
    EXPECT_EQ(result.source, "terraform");

    // With nothing recognised there must be no view either, rather than an empty one.
    const std::vector<IacResource> unrecognised = {resource("aws_iam_role.r", "aws_iam_role")};
    const auto empty = map_iac_resources(unrecognised, "bicep", "Bicep / ARM");
    EXPECT_TRUE(empty.elements.empty());
    EXPECT_TRUE(empty.views.empty());
}

} // namespace
} // namespace quav::core::iac
