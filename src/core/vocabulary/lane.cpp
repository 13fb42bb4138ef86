/*
 * Holds the fixed table of lanes and turns a lane into its texts, a typed word into a lane, and
 * placed lanes into JSON. The enum value is the row number, checked at compile time, so lookups by
 * lane are plain array accesses and a lookup by name only has to yield a position. A placed lane
 * starts in `make_lane_box`, which takes the cloud's products and the placeholder from the table;
 * `lane_boxes_json` then writes a list of such boxes through the field description in
 * `json_record`.
 */
#include "core/vocabulary/lane.hpp"

#include "base/unicode_text.hpp"
#include "core/vocabulary/name_index.hpp"

#include <array>
#include <vector>

namespace quav::core::vocabulary {
namespace {

// Named because several rows repeat them: the storage texts fill `bronze`, `silver`, `gold` and
// `storage`, and the Databricks texts fill `transform`, `process` and `serve`. A change here
// reaches all of those rows at once.
constexpr std::string_view kLakeStorageAzure = "ADLS Gen2 (Delta)";
constexpr std::string_view kLakeStorageAws = "Amazon S3 (Delta)";
constexpr std::string_view kLakeStorageGcp = "Cloud Storage (Delta)";
constexpr std::string_view kDatabricksAzure = "Azure Databricks";
constexpr std::string_view kDatabricksAws = "Databricks on AWS";
constexpr std::string_view kDatabricksGcp = "Databricks on Google Cloud";

// Columns are lane, wire name, label, group, placeholder, then Azure, AWS and Google Cloud. All
// but the first are string views, so two columns swapped in a row still compile.
constexpr std::array<LaneDescriptor, kLaneCount> kRows{{
    {Lane::integrate, "integrate", "Integrate", "band", "Identity provider · secrets · external AI",
     "Entra ID · Key Vault · Azure OpenAI", "IAM Identity Center · Secrets Manager · Bedrock",
     "Cloud Identity · Secret Manager · Vertex AI"},
    {Lane::source, "source", "Source", "main", "Databases, SaaS apps, files, event streams",
     "Azure SQL · Cosmos DB · ADLS · Event Hubs", "RDS · DynamoDB · S3 · Kinesis",
     "Cloud SQL · Spanner · Cloud Storage · Pub/Sub"},
    {Lane::ingest, "ingest", "Ingest", "main", "Lakeflow Connect · Auto Loader", "Data Factory · Event Hubs · IoT Hub",
     "DMS · Kinesis · MSK · AppFlow", "Pub/Sub · Datastream · Dataflow"},
    {Lane::transform, "transform", "Transform", "main", "Lakeflow Declarative Pipelines · notebooks", kDatabricksAzure,
     kDatabricksAws, kDatabricksGcp},
    {Lane::process, "process", "Query & Process", "main", "Databricks SQL · Spark · ML", kDatabricksAzure,
     kDatabricksAws, kDatabricksGcp},
    {Lane::serve, "serve", "Serve", "main", "Databricks SQL · Model Serving · Lakebase", kDatabricksAzure,
     kDatabricksAws, kDatabricksGcp},
    {Lane::analysis, "analysis", "Analysis", "main", "AI/BI dashboards · Genie · BI tools", "Power BI",
     "QuickSight · BI tools", "Looker · BI tools"},
    {Lane::collaboration, "collaboration", "Collaboration", "main", "Delta Sharing · Marketplace · Clean Rooms",
     "Delta Sharing", "Delta Sharing", "Delta Sharing"},
    {Lane::bronze, "bronze", "Bronze", "storage", "Raw tables, as landed", kLakeStorageAzure, kLakeStorageAws,
     kLakeStorageGcp},
    {Lane::silver, "silver", "Silver", "storage", "Cleaned and conformed tables", kLakeStorageAzure, kLakeStorageAws,
     kLakeStorageGcp},
    {Lane::gold, "gold", "Gold", "storage", "Business-level tables and marts", kLakeStorageAzure, kLakeStorageAws,
     kLakeStorageGcp},
    {Lane::storage, "storage", "Lakehouse storage", "storage", "Lakehouse tables", kLakeStorageAzure, kLakeStorageAws,
     kLakeStorageGcp},
    {Lane::governance, "governance", "Governance", "common", "Unity Catalog", "Unity Catalog · Purview",
     "Unity Catalog · Lake Formation", "Unity Catalog · Dataplex"},
    {Lane::orchestration, "orchestration", "Orchestration", "common", "Lakeflow Jobs", "Lakeflow Jobs · Data Factory",
     "Lakeflow Jobs · MWAA", "Lakeflow Jobs · Cloud Composer"},
}};

// Without this order `lane_descriptor` would return another lane's row and `parse_lane` would cast
// a position to the wrong lane.
static_assert(detail::indexed_in_order(kRows, [](const LaneDescriptor& r) { return r.lane; }),
              "lane rows must follow the enum's order");
constexpr auto kNames = detail::project(kRows, [](const LaneDescriptor& r) { return r.name; });
constexpr detail::NameIndex kIndex(kNames);
static_assert(kIndex.names_unique(), "lane names must be unique");

} // namespace

std::span<const LaneDescriptor> lane_descriptors() { return kRows; }

// No range check: the lane must be a declared one, with a value from 0 to 13.
const LaneDescriptor& lane_descriptor(Lane lane) { return kRows[static_cast<std::size_t>(lane)]; }

std::span<const std::string_view> json_variant_names(const Lane*) { return kNames; }

std::string_view lane_name(Lane lane) { return kNames[static_cast<std::size_t>(lane)]; }

// "  Gold\n" is trimmed and lowered to "gold", found at position 10 and returned as `Lane::gold`.
// White space inside the word is kept, so "si lver" gives none, as does text that is empty after
// trimming.
std::optional<Lane> parse_lane(std::string_view text) {
    const std::string word = base::to_lower(base::trim_white_space(text));
    const auto index = kIndex.find(word);
    if (!index) return std::nullopt;
    return static_cast<Lane>(*index);
}

// An unknown cloud is not an error: the empty result travels through `make_lane_box` into a box
// whose `products` key is then left out of the JSON.
std::string_view lane_products(Lane lane, std::string_view cloud) {
    const LaneDescriptor& row = lane_descriptor(lane);
    if (cloud == "azure") return row.azure;
    if (cloud == "aws") return row.aws;
    if (cloud == "gcp") return row.gcp;
    return {};
}

const base::json::RecordDesc& json_record(const LaneBox*) {
    using base::json::Need;
    using base::json::Omit;
    // Built on the first call and reused afterwards, so the returned reference stays valid. The
    // fields are written in the order listed here; moving one changes the stored text.
    static const base::json::RecordDesc desc = base::json::make_record(
        "LaneBox", {
                       base::json::field<&LaneBox::lane>("lane", Need::required),
                       base::json::field<&LaneBox::name>("name", Need::required),
                       base::json::field<&LaneBox::group>("group", Need::required),
                       base::json::field<&LaneBox::x>("x", Need::required),
                       base::json::field<&LaneBox::y>("y", Need::required),
                       base::json::field<&LaneBox::w>("w", Need::required),
                       base::json::field<&LaneBox::h>("h", Need::required),
                       base::json::field<&LaneBox::products>("products", Need::defaulted, Omit::when_empty),
                       base::json::field<&LaneBox::placeholder>("placeholder", Need::defaulted, Omit::when_empty),
                   });
    return desc;
}

// Name and group are stored as the caller gives them and are not compared with the lane's row. The
// four numbers are copied unchecked, and being of one type in a row they can be swapped without a
// compile error.
LaneBox make_lane_box(std::string_view cloud, bool placeholders, Lane lane, std::string_view name,
                      std::string_view group, double x, double y, double w, double h, bool lane_is_empty) {
    LaneBox box;
    box.lane = lane;
    box.name = name;
    box.group = group;
    box.x = x;
    box.y = y;
    box.w = w;
    box.h = h;
    box.products = lane_products(lane, cloud);
    // Both conditions are needed; otherwise the text stays empty and its key is left out of the
    // JSON. For `bronze` with both true it is "Raw tables, as landed".
    if (placeholders && lane_is_empty) box.placeholder = lane_descriptor(lane).placeholder;
    return box;
}

// Boxes are written in the order given, and an empty span gives "[]".
std::string lane_boxes_json(std::span<const LaneBox> boxes) {
    base::json::Writer writer(base::json::Layout::compact);
    writer.begin_array();
    for (const LaneBox& box : boxes) base::json::write(writer, box);
    writer.end_array();
    return writer.take();
}

} // namespace quav::core::vocabulary
