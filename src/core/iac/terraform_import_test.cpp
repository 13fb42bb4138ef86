/*
 * Checks the Terraform import at two levels. The reader tests feed JSON or .tf text directly to
 * one reader and compare the records in order; the import tests start from a temporary folder or a
 * named text and compare notes, mapped elements and refusals word for word. One state fixture
 * serves the reader, folder and single-text tests, so a change to it shifts the expected addresses
 * and the "7 of 8" counts together.
 */
#include "base/json/full_value.hpp"
#include "core/iac/terraform_import.hpp"

#include "core/iac/iac_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::iac {
namespace {

using base::json::Value;
using testing::depends;
using testing::find;
using testing::property;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// A fixture that cannot be opened gives empty text without a failure here; it then shows up as a
// parse error or a refused import in the calling test.
std::string fixture_text(std::string_view relative) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/iac/" + std::string(relative));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps order and duplicates, so comparing the lists also checks the reading order and that
// nothing is recorded twice by accident.
Strings addresses(const std::vector<IacResource>& records) {
    Strings list;
    for (const auto& record : records) list.push_back(record.address);
    return list;
}

TEST(ReadTfstate, InstancesGetTheirKeysAndDataSourcesNone) {
    const Value state = Value::parse(fixture_text("terraform/terraform.tfstate"));
    const auto records = read_tfstate(state);
    // Taking the attributes out of a state the reader owns reads the same records.
    const auto taken = read_tfstate(Value(state));
    // Must stop the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(taken.size(), records.size());
    for (std::size_t index = 0; index < records.size(); ++index) {
        EXPECT_EQ(taken[index].address, records[index].address);
        EXPECT_EQ(taken[index].attributes, records[index].attributes);
    }
    // The order follows the document: resources as listed, and the instances of each in turn.
    // Records inside a module carry its path in front of the type.
    EXPECT_EQ(addresses(records), (Strings{"aws_instance.web[0]", "aws_instance.web[1]", "aws_instance.web[2]",
                                           "aws_s3_bucket.keyed[\"a\"]", "aws_s3_bucket.logs", "aws_db_instance.orders",
                                           "module.net.aws_subnet.app", "module.net.aws_iam_role.flow_logs"}));
    // The state's own dependency entries are passed through whole, module path included.
    EXPECT_EQ(records[0].depends_on, (Strings{"aws_s3_bucket.logs", "module.net.aws_subnet.app"}));
    EXPECT_EQ(records[6].module, "module.net");
    EXPECT_EQ(records[0].attributes.at("tags").at("Name"), "web-0");

    // A count of one keeps the bare address; an empty text key does too.
    const auto single = read_tfstate(Value::parse(R"({"version": 4, "resources": [
        {"mode": "managed", "type": "aws_instance", "name": "one", "instances": [{"index_key": 0}]},
        {"type": "aws_instance", "name": "blank", "instances": [{"index_key": ""}]},
        {"type": "aws_instance", "name": "none"}]})"));
    // The third resource has no instances array and so gives no record, while the first two give
    // one each, without a bracket.
    EXPECT_EQ(addresses(single), (Strings{"aws_instance.one", "aws_instance.blank"}));
    // An instance without attributes is still recorded, with null in their place.
    EXPECT_TRUE(single[0].attributes.is_null());
}

// Covers the order of the module walk and the three sources of a dependency decision: references,
// "depends_on" and the instance prefix.
TEST(ReadTfPlan, ModulesDepthFirstAndRootConfigurationDependencies) {
    const Value plan = Value::parse(R"({
      "format_version": "1.2",
      "planned_values": {"root_module": {
        "resources": [
          {"address": "aws_lambda_function.f", "mode": "managed", "type": "aws_lambda_function", "values": {"function_name": "f", "nested": {"a": [1]}}},
          {"address": "aws_sqs_queue.q[0]", "mode": "managed", "type": "aws_sqs_queue"},
          {"address": "aws_sqs_queue.q[1]", "type": "aws_sqs_queue"},
          {"address": "data.aws_iam_policy_document.p", "mode": "data", "type": "aws_iam_policy_document"}],
        "child_modules": [
          {"address": "module.a", "resources": [{"address": "module.a.aws_vpc.main", "type": "aws_vpc"}],
           "child_modules": [{"address": "module.a.module.b", "resources": [{"address": "module.a.module.b.aws_subnet.s", "type": "aws_subnet"}]}]},
          {"address": "module.c", "resources": [{"address": "module.c.aws_s3_bucket.x", "type": "aws_s3_bucket"}]}]}},
      "configuration": {"root_module": {"resources": [
        {"address": "aws_lambda_function.f", "expressions": {
           "environment": [{"variables": {"references": ["var.env", "data.aws_iam_policy_document.p.json", "module.vpc.subnet_ids", "each.key", "aws_s3_bucket.logs.arn", "aws_s3_bucket.logs", "local"]}}],
           "role": {"references": ["aws_iam_role.r.arn", "aws_iam_role.r"]}},
         "depends_on": ["aws_sqs_queue.q", "module.vpc"]},
        {"address": "aws_sqs_queue.q", "depends_on": ["aws_kms_key.k"]}]}}
    })");
    const auto records = read_tf_plan(plan);
    // module.a and its child module.b come before module.c, which is what depth first means here.
    // The data source leaves no record.
    EXPECT_EQ(addresses(records),
              (Strings{"aws_lambda_function.f", "aws_sqs_queue.q[0]", "aws_sqs_queue.q[1]", "module.a.aws_vpc.main",
                       "module.a.module.b.aws_subnet.s", "module.c.aws_s3_bucket.x"}));
    // Of the references, those starting with var, data, module and each are dropped, as is "local"
    // for lack of a dot. The two spellings of aws_s3_bucket.logs and of aws_iam_role.r each merge
    // into one. "module.vpc" is here through "depends_on" alone, and the order is the sorted order
    // of the set.
    EXPECT_EQ(records[0].depends_on,
              (Strings{"aws_iam_role.r", "aws_s3_bucket.logs", "aws_sqs_queue.q", "module.vpc"}));
    // One configured entry for aws_sqs_queue.q reaches both planned instances.
    EXPECT_EQ(records[1].depends_on, Strings{"aws_kms_key.k"});
    EXPECT_EQ(records[2].depends_on, Strings{"aws_kms_key.k"});
    // The module comes from the enclosing module's address, not from cutting the resource's own.
    EXPECT_EQ(records[4].module, "module.a.module.b");
    EXPECT_EQ(records[0].attributes.at("nested").at("a").at(0), 1);
    // A planned resource without "values" gets null attributes and is kept.
    EXPECT_TRUE(records[1].attributes.is_null());

    // `terraform show -json` of a state: values, no configuration, so no dependencies.
    const auto shown = read_tf_plan(Value::parse(
        R"({"values": {"root_module": {"resources": [{"address": "aws_s3_bucket.b", "type": "aws_s3_bucket"}]}}})"));
    EXPECT_EQ(addresses(shown), Strings{"aws_s3_bucket.b"});
    EXPECT_TRUE(shown[0].depends_on.empty());
}

TEST(ScanTfText, BlocksNamesAndReferencesBetweenDeclaredResources) {
    // The first block hides closing braces in a string and in all three comment styles, its name
    // is interpolated, and the header above it is commented out. The last block is left open on
    // purpose.
    const std::string main_tf = R"(
# resource "aws_s3_bucket" "commented" {
resource "aws_s3_bucket" "logs" {
  bucket = "${var.prefix}-logs"
  policy = "{ \"a\": \"}\" }"   # a brace } in a comment
  // and another }
  /* and } one more */
}

resource "aws_lambda_function" "fn" {
  function_name = "orders"
  environment {
    variables = { BUCKET = aws_s3_bucket.logs.arn, ROLE = aws_lambda_function.fn.role }
  }
  role = module.vpc.id
  region = var.region
  other = AWS_S3_BUCKET.logs
}
resource "aws_s3_bucket" "logs" {
  name = "again"
)";
    const std::string other_tf = R"(resource "aws_sqs_queue" "q" {
  name = "orders-queue"
  redrive = aws_lambda_function.fn.arn
}
)";
    const auto records = scan_tf_text({{"main.tf", main_tf}, {"other.tf", other_tf}});
    // A resource declared twice gives two records with the same address; the scan does not merge
    // them. The commented header gives none.
    EXPECT_EQ(addresses(records),
              (Strings{"aws_s3_bucket.logs", "aws_lambda_function.fn", "aws_s3_bucket.logs", "aws_sqs_queue.q"}));
    // The interpolated bucket is no usable name. A body that ran past its closing brace would show
    // up here as "orders", taken from the next block's function_name.
    EXPECT_EQ(records[0].name, "");
    EXPECT_TRUE(records[0].depends_on.empty());
    EXPECT_EQ(records[1].name, "orders");
    // Of the addresses in this block, its own is excluded, module.vpc and var.region are not
    // declared, and AWS_S3_BUCKET.logs fails on its upper-case type, which leaves one.
    EXPECT_EQ(records[1].depends_on, Strings{"aws_s3_bucket.logs"});
    // The unclosed block runs to the end of its file.
    EXPECT_EQ(records[2].name, "again");
    // The target is declared in the other file, so this needs the addresses of all files to be
    // known before references are resolved.
    EXPECT_EQ(records[3].depends_on, Strings{"aws_lambda_function.fn"});
    EXPECT_TRUE(records[3].attributes.is_null());
}

// Surrounds a real state with files that must not add resources, then follows the state through to
// mapped elements, properties and relationships.
TEST(ImportTerraform, AStateFolderMapsInstancesModulesAndKeys) {
    TempFolder folder;
    folder.write("terraform.tfstate", fixture_text("terraform/terraform.tfstate"));
    // The state gives records, so this source is counted but not scanned, and its bucket must be
    // missing from the result.
    folder.write("main.tf", "resource \"aws_s3_bucket\" \"not_read\" {}\n");
    folder.write("vars.tf", "variable \"x\" {}\n");
    folder.write("other.json", R"({"hello": "world"})");
    // Neither JSON file may stop the import: one has no state or plan shape, the other does not
    // parse.
    folder.write("broken.json", "{not json");
    folder.write(".terraform/modules/m/main.tf", "resource \"aws_vpc\" \"hidden\" {}\n");
    // A second copy of the state in a folder that must be passed over; reading it would raise both
    // the file count and the resource count in the summary.
    folder.write("node_modules/x/state.tfstate", fixture_text("terraform/terraform.tfstate"));

    const auto read = import_terraform(folder.string());
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    // The three files are the state, main.tf and vars.tf. The one resource without a mapping is
    // the module's aws_iam_role, a type that has no row.
    EXPECT_EQ(read->notes, Strings{"Read 3 Terraform files (state or plan): 7 of 8 resources mapped; role "
                                   "assignments, policies and other plumbing are left out."});
    const auto& result = read->import;
    for (const char* id : {"terraform:aws_instance.web[0]", "terraform:aws_instance.web[2]",
                           "terraform:aws_s3_bucket.keyed[\"a\"]", "terraform:module.net.aws_subnet.app"})
        EXPECT_NE(find(result, id), nullptr) << id;
    EXPECT_EQ(find(result, "terraform:aws_s3_bucket.not_read"), nullptr);
    EXPECT_EQ(find(result, "terraform:aws_instance.web[0]")->name, "web-0");
    // Where web[0] carries the value of its Name tag, this instance is expected under its label
    // and index.
    EXPECT_EQ(find(result, "terraform:aws_instance.web[2]")->name, "web[2]");
    EXPECT_EQ(find(result, "terraform:aws_s3_bucket.keyed[\"a\"]")->name, "acme-keyed-a");
    EXPECT_EQ(property(result, "terraform:aws_s3_bucket.keyed[\"a\"]", "tag.team"), "data");
    EXPECT_EQ(property(result, "terraform:aws_db_instance.orders", "key.host"),
              "orders-db.abc123.eu-west-1.rds.amazonaws.com");
    EXPECT_EQ(property(result, "terraform:aws_db_instance.orders", "key.aws"),
              "arn:aws:rds:eu-west-1:123456789012:db:orders-db");
    // The module becomes an element of its own and the parent of what it contains.
    EXPECT_EQ(find(result, "terraform:module.net.aws_subnet.app")->parent, "terraform:module.net");
    EXPECT_EQ(find(result, "terraform:module.net")->name, "net");
    EXPECT_TRUE(depends(result, "terraform:aws_instance.web[0]", "terraform:module.net.aws_subnet.app"));
    EXPECT_TRUE(depends(result, "terraform:aws_instance.web[1]", "terraform:aws_s3_bucket.logs"));
    // "aws_instance.web" names no instance: whole addresses only.
    for (const auto& relationship : result.relationships)
        EXPECT_NE(relationship.source, "terraform:aws_s3_bucket.keyed[\"a\"]");
    // State values stay in the reader.
    for (const auto& element : result.elements)
        for (const auto& [key, value] : element.properties)
            EXPECT_EQ(value.find("planted-state-password"), std::string::npos) << key;
}

// Covers an import that has nothing but sources, one file that cannot be decoded, and then the
// refusals.
TEST(ImportTerraform, SourcesOnlyAndTheWaysAnImportFails) {
    TempFolder sources;
    sources.write("net/main.tf", "resource \"aws_vpc\" \"main\" {\n  name = \"${var.prefix}-vpc\"\n}\n");
    // The upper-case extension must be accepted, and the reference leads to a block in another
    // folder.
    sources.write("app.TF", "resource \"aws_subnet\" \"a\" {\n  vpc_id = aws_vpc.main.id\n}\n");
    const auto read = import_terraform(sources.string());
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    EXPECT_EQ(read->notes.front(), "Read 2 Terraform files (sources): 2 of 2 resources mapped; role assignments, "
                                   "policies and other plumbing are left out.");
    // The interpolated name is not used, so the element is named by the block's label.
    EXPECT_EQ(find(read->import, "terraform:aws_vpc.main")->name, "main");
    EXPECT_TRUE(depends(read->import, "terraform:aws_subnet.a", "terraform:aws_vpc.main"));

    // A file that is not UTF-8 is skipped with a note, not the end of the import.
    sources.write("latin1.tf", "resource \"aws_s3_bucket\" \"caf\xe9\" {}\n");
    const auto with_latin1 = import_terraform(sources.string());
    ASSERT_TRUE(with_latin1);
    // The summary stays in front and the skipped file's note follows it.
    ASSERT_EQ(with_latin1->notes.size(), 2U);
    EXPECT_EQ(with_latin1->notes[1], "Skipped " + (sources.path() / "latin1.tf").string() +
                                         ": it is not UTF-8 text (the byte 0xE9 at line 1, column 30 is no UTF-8 "
                                         "character).");

    // Neither file yields a record: the first has its version as text and so is no state, the
    // second is a state that holds just a data source. With no .tf file beside them, the fallback
    // scan finds nothing either.
    TempFolder nothing;
    nothing.write("other.json", R"({"resources": [], "version": "4"})");
    nothing.write("data.tfstate",
                  R"({"version": 4, "resources": [{"mode": "data", "type": "x", "name": "y", "instances": [{}]}]})");
    const std::string none = "no Terraform resources found: choose a .tfstate file, `terraform show -json` output, or "
                             "a folder of .tf files";
    struct Case {
        std::string path;
        std::string message;
    };
    // The folder and the single file end in the same refusal, while a path that does not exist is
    // reported by its own message, passed on unchanged.
    const Case cases[] = {
        {nothing.string(), none},
        {(nothing.path() / "other.json").string(), none},
        {(nothing.path() / "missing").string(),
         "\u201c" + (nothing.path() / "missing").string() + "\u201d is not a file or folder"},
    };
    for (const auto& [path, message] : cases) {
        const auto failed = import_terraform(path);
        ASSERT_FALSE(failed) << path;
        EXPECT_EQ(model::fmt_core_error(failed.error()), message);
    }
}

// A scan of .tf sources does not follow module blocks: each is named with its source, beside
// what was read, and in the refusal when the sources hold nothing but modules.
TEST(ImportTerraform, ModuleBlocksOfSourcesAreNamed) {
    // `note` is read in two ways: as the module note when `read` is true, where an empty one means
    // no such note, and as the complete refusal when it is false.
    struct Case {
        const char* what;
        const char* text;
        bool read;
        std::string note;
    };
    // The trailing full stop and space are part of the expectation, since the module note is
    // appended to the refusal as a further sentence.
    const std::string only_modules = "no Terraform resources found: choose a .tfstate file, `terraform show -json` "
                                     "output, or a folder of .tf files. ";
    const Case cases[] = {
        {"a module beside a resource",
         "module \"net\" {\n  source = \"./modules/net\"\n  cidr = \"10.0.0.0/16\"\n}\nresource \"aws_vpc\" \"main\" {}\n",
         true,
         "1 module block(s) were not followed: net (./modules/net). The resources they create are not in this import; "
         "`terraform show -json` of a plan or the state lists them."},
        {"modules only, one from the registry and one without a source",
         "module \"eks\" {\n  source  = \"terraform-aws-modules/eks/aws\"\n  version = \"~> 20.0\"\n}\nmodule \"bare\" {\n}\n",
         false,
         only_modules + "2 module block(s) were not followed: eks (terraform-aws-modules/eks/aws), bare. The resources "
                        "they create are not in this import; `terraform show -json` of a plan or the state lists them."},
        {"no module", "resource \"aws_vpc\" \"main\" {}\n", true, ""},
    };
    for (const auto& c : cases) {
        const auto read = import_terraform_text("main.tf", c.text);
        ASSERT_EQ(read.has_value(), c.read) << c.what;
        if (!c.read) {
            EXPECT_EQ(model::fmt_core_error(read.error()), c.note) << c.what;
            continue;
        }
        // The summary is compared with itself, so these rows check how many notes there are and
        // the module note, not the wording of the summary.
        const std::vector<std::string> expected =
            c.note.empty() ? std::vector<std::string>{read->notes.front()}
                           : std::vector<std::string>{read->notes.front(), c.note};
        EXPECT_EQ(read->notes, expected) << c.what;
    }
}

TEST(ImportTerraform, AFileTextReadElsewhereIsReadByItsName) {
    // The mixed-case name shows that the ending is compared after lower-casing. A single file also
    // takes the singular "file" in the summary.
    const auto state = import_terraform_text("Terraform.TFSTATE", fixture_text("terraform/terraform.tfstate"));
    ASSERT_TRUE(state) << model::fmt_core_error(state.error());
    EXPECT_EQ(state->notes.front(), "Read 1 Terraform file (state or plan): 7 of 8 resources mapped; role "
                                    "assignments, policies and other plumbing are left out.");
    EXPECT_NE(find(state->import, "terraform:aws_instance.web[0]"), nullptr);

    const auto sources = import_terraform_text("main.tf", "resource \"aws_vpc\" \"main\" {}\n");
    ASSERT_TRUE(sources) << model::fmt_core_error(sources.error());
    EXPECT_NE(find(sources->import, "terraform:aws_vpc.main"), nullptr);

    // The same .tf text under a JSON name is no state: nothing found, in the folder import's words.
    const auto misnamed = import_terraform_text("main.json", "resource \"aws_vpc\" \"main\" {}\n");
    ASSERT_FALSE(misnamed);
    EXPECT_EQ(model::fmt_core_error(misnamed.error()),
              "no Terraform resources found: choose a .tfstate file, `terraform show -json` output, or a folder of .tf "
              "files");
}

} // namespace
} // namespace quav::core::iac
