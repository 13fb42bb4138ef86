/*
 * Checks how saved command outputs are split into JSON values and how AWS and Google Cloud records
 * become elements, relationships and a view. The tests go from the small steps (splitting text,
 * ARNs, tags, columns, host names) to whole mappings run on literal JSON and on fixture files.
 * Mapped elements are looked up by id and relationships by their two ends, so the ids written out
 * here pin the id format as well. No state is shared between tests; the one that needs files makes
 * its own folder.
 */
#include "base/json/full_value.hpp"
#include "core/sources/aws_inventory.hpp"
#include "core/sources/cloud_outputs.hpp"
#include "core/sources/gcp_inventory.hpp"

#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quav::core::sources {
namespace {

using base::json::Value;
using model::ElementKind;
using testing::find;

// The first relationship between the two ids, whatever its kind, or null when there is none. The
// pointer reaches into `result`, so it is good only as long as `result` lives and its list is not
// changed.
const merge::ImportRelationship* relationship(const merge::ImportResult& result, std::string_view source,
                                              std::string_view target) {
    for (const auto& rel : result.relationships)
        if (rel.source == source && rel.target == target) return &rel;
    return nullptr;
}

// The readers append to a vector they are given; a fresh one for each call keeps the values of one
// case out of the next.
std::vector<Value> values_of(std::string_view text, SavedTextReader read) {
    std::vector<Value> values;
    read(text, values);
    return values;
}

TEST(SavedCloudOutputs, DocumentsArraysAndLines) {
    struct Case {
        const char* text;
        // Part of the case because the two readers differ on the same shape: {"results":[...]}
        // stays one value for saved_output_values, while saved_asset_values opens it and gives its
        // items.
        SavedTextReader read;
        std::vector<Value> expected;
    };
    const std::vector<Case> cases = {
        // Windows line ends and a blank line between records.
        {"{\"a\":1}\r\n\r\n{\"b\":2}\r\n{\"c\":3}\r\n", saved_output_values,
         {Value{{"a", 1}}, Value{{"b", 2}}, Value{{"c", 3}}}},
        {" [{\"a\":1},{\"b\":2}] ", saved_output_values, {Value{{"a", 1}}, Value{{"b", 2}}}},
        {"{\"results\":[1]}", saved_output_values, {Value{{"results", {1}}}}},
        // A record followed by other text on its line is no record.
        {"{\"a\":1} trailing\n7\n", saved_output_values, {Value(7)}},
        {"{\"results\":[{\"a\":1},{\"b\":2}]}", saved_asset_values, {Value{{"a", 1}}, Value{{"b", 2}}}},
        // An object without "results" is read line by line: one line is one asset, printed over
        // several lines it gives only the lines that stand alone.
        {"{\"name\":\"x\"}", saved_asset_values, {Value{{"name", "x"}}}},
        {"{\n  \"name\": \"x\",\n  \"labels\": {}\n}", saved_asset_values, {}},
        {"", saved_output_values, {}},
    };
    // The input is printed on a mismatch, since the loop would otherwise not tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(values_of(c.text, c.read), c.expected) << c.text;
}

TEST(SavedCloudOutputs, FilesInOrderAndAnUnreadableOneNamesItsPath) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("quav-saved-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the file is read below.
    std::ofstream(folder / "a.json") << "[1,2]";
    std::ofstream(folder / "b.jsonl") << "3\n4\n";
    const std::string a = (folder / "a.json").string();
    const std::string b = (folder / "b.jsonl").string();
    // Splits into " b ", "", " a" and "": the blanks are trimmed and the two empty pieces skipped.
    // Naming b first shows that values follow the order of the text, not of the file names, hence
    // 3, 4, 1, 2.
    const auto read = read_saved_files(" " + b + " ;; " + a + ";", saved_output_values);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<Value>{3, 4, 1, 2}));

    const std::string missing = (folder / "gone.json").string();
    // The first file is readable, yet its values are not handed out: the error takes the place of
    // the whole result.
    const auto failed = read_saved_files(a + ";" + missing, saved_output_values);
    ASSERT_FALSE(failed);
    EXPECT_EQ(model::fmt_core_error(failed.error()), "could not read " + missing + ": No such file or directory");
    std::filesystem::remove_all(folder);
}

// The account (123) is read over and does not show in the result. What follows it is split once,
// at the first ":" or "/": "function:load:prod" gives "function" and "load:prod",
// "service/cluster/web" gives "service" and "cluster/web", and plain "orders" leaves the third
// field empty. Text with fewer than six fields or without the "arn" start gives nothing.
TEST(AwsInventorySteps, ArnParts) {
    struct Case {
        const char* text;
        std::optional<AwsArn> expected;
    };
    const std::vector<Case> cases = {
        {"arn:aws:sqs:us-east-1:123:orders", AwsArn{"sqs", "us-east-1", "", "orders"}},
        {"arn:aws:lambda:eu-west-1:123:function:load:prod", AwsArn{"lambda", "eu-west-1", "function", "load:prod"}},
        {"arn:aws:s3:::lake-raw/key", AwsArn{"s3", "", "lake-raw", "key"}},
        {"arn:aws:ecs:us-east-1:123:service/cluster/web", AwsArn{"ecs", "us-east-1", "service", "cluster/web"}},
        {"arn:aws:sqs:us-east-1:123", std::nullopt},
        {"urn:aws:sqs:us-east-1:123:orders", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_aws_arn(c.text), c.expected) << c.text;
}

TEST(AwsInventorySteps, TagsColumnsAndSettingHosts) {
    const Value entry = Value::parse(R"({"Tags":[{"Key":"Name","Value":"first"},{"Key":"team"},
        {"Key":"Name","Value":"second"}]})");
    // A repeated key keeps its last value, and a tag without "Value" is kept with empty text
    // instead of being dropped.
    EXPECT_EQ(aws_tag_map(entry), (base::json::TextMap{{"Name", "second"}, {"team", ""}}));

    const Value table = Value::parse(R"({"PartitionKeys":[{"Name":"day","Type":"date"}],
        "StorageDescriptor":{"Columns":[{"Name":"id","Type":"bigint","Comment":"key"},{"Name":"total"}]}})");
    const auto columns = glue_table_columns(table);
    // Two storage columns plus one partition key. The partition key comes last, at index 2,
    // although the JSON lists "PartitionKeys" first.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].description, "key");
    EXPECT_EQ(columns[2].name, "day");
    EXPECT_TRUE(std::ranges::none_of(columns, [](const model::Column& c) { return c.nullable; }));

    const Value function = Value::parse(R"({"Environment":{"Variables":{
        "B_DSN":"postgres://u@Orders.abc123.us-east-1.RDS.amazonaws.com:5432/db, mydb.xyz.eu-west-1.rds.amazonaws.com",
        "A_SQL":"Server=tcp:sales.database.windows.net,1433",
        "C_SF":"https://acme-prod.snowflakecomputing.com",
        "D_PORT":5432,
        "E_S3":"https://s3.amazonaws.com/lake-raw"}}})");
    // Hosts follow the variables' names, so A_SQL comes before B_DSN although the JSON has them
    // the other way round. B_DSN gives two hosts from one setting, all are lower-cased with port
    // and path cut off, and neither the number nor the S3 address gives one.
    EXPECT_EQ(lambda_setting_hosts(function),
              (std::vector<std::string>{"sales.database.windows.net", "orders.abc123.us-east-1.rds.amazonaws.com",
                                        "mydb.xyz.eu-west-1.rds.amazonaws.com", "acme-prod.snowflakecomputing.com"}));
}

// The limit applies to names that are text. Entry 0 ("bad name") takes a place although it is no
// usual name, entry 1 (the number 7) takes none, and entries 2 to 100 fill the other 99, so the
// last name is "db100" and not "db99".
TEST(AwsInventorySteps, AtMostAHundredGlueDatabasesAndRejectedNamesCount) {
    Value databases = Value::array();
    for (int index = 0; index < 150; ++index) databases.push_back({{"Name", "db" + std::to_string(index)}});
    databases[0]["Name"] = "bad name";
    databases[1] = {{"Name", 7}};
    const auto names = glue_database_names({Value{{"DatabaseList", databases}}});
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "bad name");
    EXPECT_EQ(names.back(), "db100");
}

Value read_fixture(std::string_view name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/cloud/aws/" + std::string(name));
    return Value::parse(in);
}

TEST(AwsInventoryMapping, CliExampleOutputsAndATriggeredFunction) {
    std::vector<Value> outputs;
    for (const char* name : {"sts_get-caller-identity.json", "lambda_list-functions.json",
                             "lambda_list-event-source-mappings.json", "sns_list-topics.json",
                             "dynamodb_list-tables.json", "kinesis_list-streams.json", "glue_get-tables.json"})
        outputs.push_back(read_fixture(name));
    // Listed here so that the event source mapping finds its queue: the trigger checked below
    // needs both ends among the elements. The listing gives only an address, from which the
    // queue's ARN is built.
    outputs.push_back(Value{{"QueueUrls", {"https://sqs.us-west-2.amazonaws.com/123456789012/mySQSqueue"}}});
    const auto result = map_aws_inventory(outputs, "us-west-2");

    EXPECT_EQ(result.elements.size(), 18u);
    const auto* region = find(result, "aws:region:us-west-2");
    // ASSERT instead of EXPECT, here and at the other lookups: the next lines dereference the
    // pointer, so a null has to end the test.
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->name, "AWS us-west-2");
    EXPECT_EQ(region->icon, "brand:amazonwebservices");
    const auto* table = find(result, "aws:arn:aws:dynamodb:us-west-2:123456789012:table/Forum");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parent, "aws:region:us-west-2");
    EXPECT_EQ(table->properties.at("key.aws"), "arn:aws:dynamodb:us-west-2:123456789012:table/Forum");
    const auto* function = find(result, "aws:arn:aws:lambda:us-west-2:123456789012:function:my-function");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->properties.at("runtime"), "nodejs22.x");
    // The arrow runs from the queue to the function, from what fires to what is run.
    const auto* trigger = relationship(result, "aws:arn:aws:sqs:us-west-2:123456789012:mySQSqueue",
                                       "aws:arn:aws:lambda:us-west-2:123456789012:function:my-function");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->kind, vocabulary::RelKind::triggers);
    EXPECT_EQ(trigger->technology, "AWS");

    // Glue tables are not keyed by ARN like the other resources but by host, catalog, database and
    // table, under the "sqlobj:" prefix.
    const auto* glue = find(result, "sqlobj:glue.us-west-2.amazonaws.com/awsdatacatalog.tempdb.my-s3-sink");
    ASSERT_NE(glue, nullptr);
    EXPECT_EQ(glue->technology, "AWS Glue table");
    EXPECT_EQ(glue->columns.size(), 3u);
    EXPECT_EQ(glue->properties.at("path"), "s3://janetst-bucket-01/test-s3-output/");
    ASSERT_EQ(result.views.size(), 1u);
    const auto& view = result.views.front();
    EXPECT_EQ(view.name, "AWS us-west-2 \u00b7 inventory");
    EXPECT_EQ(view.viewpoint, vocabulary::Viewpoint::infrastructure);
    EXPECT_TRUE(std::ranges::is_sorted(view.element_ids));
    // The Glue chain's containers join the view; data hosts stay off it.
    EXPECT_NE(std::ranges::find(view.element_ids, "host:glue.us-west-2.amazonaws.com"), view.element_ids.end());
    // Together with the 18 elements counted above, this catches an element that was imported but
    // left off the view.
    EXPECT_EQ(view.element_ids.size(), result.elements.size());
}

TEST(AwsInventoryMapping, ListingsMeetTaggedResources) {
    // Four ARNs with four fates: the bucket is joined with its own listing below, the Lambda layer
    // is left out although its ARN is well formed, the SNS subscription is named after its last
    // part, and the last one is a field short and is skipped.
    const Value tagged = Value::parse(R"({"ResourceTagMappingList":[
        {"ResourceARN":"arn:aws:s3:::lake-raw","Tags":[{"Key":"Name","Value":"Raw lake"},{"Key":"team","Value":"data"}]},
        {"ResourceARN":"arn:aws:lambda:us-east-1:1:layer:shared:3"},
        {"ResourceARN":"arn:aws:sns:us-east-1:1:alerts:0d5c"},
        {"ResourceARN":"arn:aws:sqs:us-east-1:1"}]})");
    const Value buckets = Value::parse(R"({"Buckets":[{"Name":"lake-raw"}]})");
    const Value rds = Value::parse(R"({"DBInstances":[{"DBInstanceArn":"arn:aws:rds:eu-west-1:1:db:orders",
        "DBInstanceIdentifier":"orders","Endpoint":{"Address":"Orders.x.eu-west-1.RDS.amazonaws.com"}}]})");
    // Both settings name the same host in different case, so they must come to one "uses"
    // relationship and not two.
    const Value function = Value::parse(R"({"Functions":[{"FunctionArn":"arn:aws:lambda:us-east-1:1:function:load",
        "FunctionName":"load","Environment":{"Variables":{"A":"a.b.us-east-1.rds.amazonaws.com",
        "B":"A.B.us-east-1.rds.amazonaws.com"}}}]})");
    // The queue "gone" is in none of the listings, so this mapping must not leave a trigger with a
    // missing end.
    const Value events = Value::parse(R"({"EventSourceMappings":[{"EventSourceArn":"arn:aws:sqs:us-east-1:1:gone",
        "FunctionArn":"arn:aws:lambda:us-east-1:1:function:load"}]})");
    const auto result = map_aws_inventory({tagged, buckets, rds, function, events}, "");

    const auto* bucket = find(result, "aws:arn:aws:s3:::lake-raw");
    ASSERT_NE(bucket, nullptr);
    // The "Name" tag wins over the bucket's own name, even though the plain listing is passed
    // after the tagged one.
    EXPECT_EQ(bucket->name, "Raw lake");
    EXPECT_EQ(bucket->properties.at("tag.team"), "data");
    EXPECT_EQ(bucket->properties.at("key.path"), "s3://lake-raw");
    // No region anywhere: the bucket stands alone and the view carries no region in its name.
    EXPECT_FALSE(bucket->parent.has_value());
    EXPECT_EQ(result.views.front().name, "AWS \u00b7 inventory");
    EXPECT_EQ(find(result, "aws:arn:aws:lambda:us-east-1:1:layer:shared:3"), nullptr);
    const auto* subscription = find(result, "aws:arn:aws:sns:us-east-1:1:alerts:0d5c");
    ASSERT_NE(subscription, nullptr);
    EXPECT_EQ(subscription->name, "0d5c");
    EXPECT_EQ(find(result, "aws:arn:aws:sqs:us-east-1:1"), nullptr);

    const auto* database = find(result, "aws:arn:aws:rds:eu-west-1:1:db:orders");
    ASSERT_NE(database, nullptr);
    // The listing names no engine, so the brackets stay empty; the instance class is likewise kept
    // as an empty property and not left out.
    EXPECT_EQ(database->technology, "Amazon RDS ()");
    EXPECT_EQ(database->properties.at("key.host"), "orders.x.eu-west-1.rds.amazonaws.com");
    EXPECT_EQ(database->properties.at("aws.instance_class"), "");
    // The region comes from the instance's own ARN, as the region passed to the mapping is empty.
    EXPECT_EQ(database->parent, "aws:region:eu-west-1");

    std::size_t uses = 0;
    for (const auto& rel : result.relationships)
        if (rel.kind == vocabulary::RelKind::uses) {
            ++uses;
            EXPECT_EQ(rel.properties.at("evidence"), "Lambda environment setting");
        }
    EXPECT_EQ(uses, 1u);
    EXPECT_TRUE(std::ranges::none_of(result.relationships,
                                     [](const auto& rel) { return rel.kind == vocabulary::RelKind::triggers; }));
}

TEST(AwsInventoryMapping, WithoutAccountBuiltArnsKeepAnEmptyField) {
    // The "1" in the queue's address is not taken as the account, which leaves that ARN field
    // empty: "eu-west-1::orders".
    const auto result = map_aws_inventory({Value{{"QueueUrls", {"https://sqs/1/orders"}}}, Value{{"Clusters", {{{"ClusterIdentifier", 5}}}}}},
                                          "eu-west-1");
    EXPECT_NE(find(result, "aws:arn:aws:sqs:eu-west-1::orders"), nullptr);
    // The queue and its region make up the two; the cluster whose identifier is a number adds
    // nothing.
    EXPECT_EQ(result.elements.size(), 2u);
}

// The second listing replaces what describes the table: its missing description clears "old", and
// its one column takes the place of both earlier ones instead of joining them. Properties are
// merged instead, so the table type that only the first listing gave is still there.
TEST(AwsInventoryMapping, AGlueTableSeenTwiceKeepsTheLaterDetails) {
    const Value first = Value::parse(R"({"TableList":[{"DatabaseName":"sales","Name":"orders","Description":"old",
        "StorageDescriptor":{"Columns":[{"Name":"a"},{"Name":"b"}]},"TableType":"EXTERNAL_TABLE"}]})");
    const Value second = Value::parse(R"({"TableList":[{"DatabaseName":"sales","Name":"orders",
        "StorageDescriptor":{"Columns":[{"Name":"c"}]}}]})");
    const auto result = map_aws_inventory({first, second}, "us-east-1");
    const auto* table = find(result, "sqlobj:glue.us-east-1.amazonaws.com/awsdatacatalog.sales.orders");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->description, "");
    ASSERT_EQ(table->columns.size(), 1u);
    EXPECT_EQ(table->columns[0].name, "c");
    EXPECT_EQ(table->properties.at("glue.table_type"), "EXTERNAL_TABLE");
}

// The bucket is listed twice to show the merge: the second record brings a description and a label
// but no location, and must not undo what the first one gave. The service account and the bare
// string are there to be passed over.
TEST(GcpInventoryMapping, AssetTypesLocationsAndTheBigQueryChain) {
    const auto assets = Value::parse(R"([
      {"name":"//storage.googleapis.com/projects/_/buckets/raw-data","assetType":"storage.googleapis.com/Bucket",
       "location":"europe-west1","labels":{"team":"data","size":3}},
      {"name":"//storage.googleapis.com/projects/_/buckets/raw-data","assetType":"storage.googleapis.com/Bucket",
       "description":"second","labels":{"env":"prod"}},
      {"name":"//pubsub.googleapis.com/projects/acme/topics/orders","assetType":"pubsub.googleapis.com/Topic",
       "displayName":"Orders","location":"global","description":"order events"},
      {"name":"//bigquery.googleapis.com/projects/acme/datasets/sales/tables/orders",
       "assetType":"bigquery.googleapis.com/Table","location":"US","description":"orders","labels":{"pii":"no"}},
      {"name":"//bigquery.googleapis.com/projects/acme/datasets/sales","assetType":"bigquery.googleapis.com/Dataset"},
      {"name":"//iam.googleapis.com/projects/acme/serviceAccounts/x","assetType":"iam.googleapis.com/ServiceAccount"},
      "not an object"])");
    // Each array item becomes one asset, the bare string included, so it is the mapping that has
    // to cope with it.
    const auto result = map_gcp_assets(assets.get<std::vector<Value>>());

    const auto* bucket = find(result, "gcp://storage.googleapis.com/projects/_/buckets/raw-data");
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->name, "raw-data");
    EXPECT_EQ(bucket->kind, ElementKind::storage);
    // Still the first record's location, since the second has none.
    EXPECT_EQ(bucket->parent, "gcp:region:europe-west1");
    EXPECT_EQ(bucket->description, "second");
    // Comparing the whole map also shows what is absent: the label "size" has a number as its
    // value and gives no tag, while "team" and "env" come from different records.
    EXPECT_EQ(bucket->properties, (base::json::TextMap{{"key.gcp", "//storage.googleapis.com/projects/_/buckets/raw-data"},
                                                      {"key.path", "gs://raw-data"},
                                                      {"tag.env", "prod"},
                                                      {"tag.team", "data"}}));
    const auto* region = find(result, "gcp:region:europe-west1");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->name, "Google Cloud europe-west1");
    EXPECT_EQ(region->kind, ElementKind::cloud_region);

    const auto* topic = find(result, "gcp://pubsub.googleapis.com/projects/acme/topics/orders");
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->name, "Orders");
    // "global" is no place, so the topic gets no parent and no region element.
    EXPECT_FALSE(topic->parent.has_value());

    const auto* table = find(result, "sqlobj:bigquery.googleapis.com/acme.sales.orders");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->description, "orders");
    EXPECT_EQ(table->properties.at("tag.pii"), "no");
    // A BigQuery table goes only into the "sqlobj:" chain. It must not appear a second time under
    // its asset name, and its location "US" makes no region element.
    EXPECT_EQ(find(result, "gcp://bigquery.googleapis.com/projects/acme/datasets/sales/tables/orders"), nullptr);
    EXPECT_EQ(find(result, "gcp:region:US"), nullptr);
    const auto* dataset = find(result, "gcp://bigquery.googleapis.com/projects/acme/datasets/sales");
    ASSERT_NE(dataset, nullptr);
    // The dataset asset is an element of its own, next to the chain that the table brings along.
    EXPECT_EQ(dataset->kind, ElementKind::schema);

    // Bucket, its location, topic, dataset and the four of the BigQuery chain.
    EXPECT_EQ(result.elements.size(), 8u);
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views.front().name, "Google Cloud \u00b7 inventory");
    EXPECT_EQ(result.views.front().element_ids.size(), 8u);
}

TEST(GcpInventoryMapping, AssetTypeTable) {
    EXPECT_EQ(gcp_asset_service("run.googleapis.com/Service")->second, "Cloud Run");
    EXPECT_EQ(gcp_asset_service("aiplatform.googleapis.com/Model")->first, ElementKind::ml_model);
    // The lookup is exact and minds case: "Bucket" is a known type, "bucket" is not.
    EXPECT_FALSE(gcp_asset_service("storage.googleapis.com/bucket"));
    EXPECT_FALSE(gcp_asset_service(""));
}

} // namespace
} // namespace quav::core::sources
