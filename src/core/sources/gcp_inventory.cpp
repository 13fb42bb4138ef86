/*
 * Turns asset search results into elements and one infrastructure view. map_gcp_assets goes once
 * over the list: gcp_asset_service picks kind and technology from kAssetRows, then a BigQuery
 * table goes to merge::ensure_sql_object and any other asset to asset_element. Both paths end in
 * an id, whose element then gets the identity, description and labels. The accumulator holds the
 * elements throughout, and the collected ids become the view together with their ancestors.
 */
#include "core/sources/gcp_inventory.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/services/service_settings.hpp"

#include <array>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::Value;
using model::ElementKind;

struct AssetRow {
    std::string_view type;
    ElementKind kind;
    std::string_view technology;
};

// A type needs a row here to be imported, as map_gcp_assets skips the rest. The match is on the
// exact text, so a service with two type names needs two rows, as Cloud Functions has. No type is
// listed twice, so the order of rows does not matter.
constexpr auto kAssetRows = std::to_array<AssetRow>({
    {"run.googleapis.com/Service", ElementKind::service, "Cloud Run"},
    {"cloudfunctions.googleapis.com/Function", ElementKind::service, "Cloud Functions"},
    {"cloudfunctions.googleapis.com/CloudFunction", ElementKind::service, "Cloud Functions"},
    {"bigquery.googleapis.com/Table", ElementKind::table, "BigQuery table"},
    {"bigquery.googleapis.com/Dataset", ElementKind::schema, "BigQuery dataset"},
    {"storage.googleapis.com/Bucket", ElementKind::storage, "Cloud Storage"},
    {"sqladmin.googleapis.com/Instance", ElementKind::database, "Cloud SQL"},
    {"spanner.googleapis.com/Instance", ElementKind::database, "Cloud Spanner"},
    {"bigtableadmin.googleapis.com/Instance", ElementKind::database, "Bigtable"},
    {"firestore.googleapis.com/Database", ElementKind::database, "Firestore"},
    {"redis.googleapis.com/Instance", ElementKind::database, "Memorystore"},
    {"pubsub.googleapis.com/Topic", ElementKind::event_stream, "Pub/Sub"},
    {"pubsub.googleapis.com/Subscription", ElementKind::queue, "Pub/Sub subscription"},
    {"dataflow.googleapis.com/Job", ElementKind::pipeline, "Dataflow"},
    {"composer.googleapis.com/Environment", ElementKind::pipeline, "Cloud Composer"},
    {"container.googleapis.com/Cluster", ElementKind::cluster, "Google Kubernetes Engine"},
    {"dataproc.googleapis.com/Cluster", ElementKind::cluster, "Dataproc"},
    {"compute.googleapis.com/Instance", ElementKind::virtual_machine, "Compute Engine"},
    {"compute.googleapis.com/Network", ElementKind::network, "VPC network"},
    {"compute.googleapis.com/UrlMap", ElementKind::load_balancer, "Cloud Load Balancing"},
    {"compute.googleapis.com/ForwardingRule", ElementKind::load_balancer, "Cloud Load Balancing"},
    {"apigateway.googleapis.com/Gateway", ElementKind::api_gateway, "API Gateway"},
    {"apigee.googleapis.com/Organization", ElementKind::api_gateway, "API Gateway"},
    {"aiplatform.googleapis.com/Endpoint", ElementKind::model_endpoint, "Vertex AI endpoint"},
    {"aiplatform.googleapis.com/Model", ElementKind::ml_model, "Vertex AI model"},
    {"secretmanager.googleapis.com/Secret", ElementKind::key_vault, "Secret Manager"},
});

// "//storage.googleapis.com/projects/_/buckets/raw" -> "projects", "_", "buckets", "raw".
std::vector<std::string_view> path_segments(std::string_view name) {
    std::string_view rest = name;
    while (rest.starts_with("//")) rest.remove_prefix(2);
    // The piece before the first slash is the host and is dropped. A name with no slash at all is
    // kept whole: "raw" gives the one segment "raw", and an empty name gives one empty segment.
    // The segments borrow from the name, which must outlive them.
    const std::size_t host_end = rest.find('/');
    rest = host_end == std::string_view::npos ? name : rest.substr(host_end + 1);
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return segments;
}

// Returns the segment behind the first one equal to marker: in projects, p1, datasets, sales the
// marker "datasets" gives "sales". The loop stops one short of the end to keep index + 1 in range,
// so a marker in last place gives an empty string, just like a missing one.
std::string segment_after(const std::vector<std::string_view>& segments, std::string_view marker) {
    for (std::size_t index = 0; index + 1 < segments.size(); ++index)
        if (segments[index] == marker) return std::string(segments[index + 1]);
    return {};
}

std::string asset_element(merge::ImportAccumulator& acc, const Value& asset, const std::string& name,
                          std::string_view last_segment, ElementKind kind, std::string_view technology) {
    std::string display = json_text_or_empty(asset, "displayName");
    if (display.empty()) display = last_segment;
    const std::string location = json_text_or_empty(asset, "location");
    std::optional<std::string> parent;
    // An asset that is global or names no location gets no parent. "europe-west1" gives the parent
    // "gcp:region:europe-west1", shared by the assets there; the contains check keeps the region
    // from being added again for each of them.
    if (!location.empty() && location != "global") {
        parent = "gcp:region:" + location;
        if (!acc.elements.contains(*parent)) {
            model::Element region = model::new_element(*parent, ElementKind::cloud_region, "Google Cloud " + location);
            region.technology = "Google Cloud location";
            merge::add_element(acc, std::move(region));
        }
    }
    model::Element element = model::new_element("gcp:" + name, kind, std::move(display));
    element.technology = technology;
    element.parent = std::move(parent);
    return merge::add_element(acc, std::move(element));
}

} // namespace

std::optional<std::pair<ElementKind, std::string_view>> gcp_asset_service(std::string_view asset_type) {
    // The returned technology is a view of a string literal in the table, so it stays valid after
    // the call.
    for (const AssetRow& row : kAssetRows)
        if (row.type == asset_type) return std::pair{row.kind, row.technology};
    return std::nullopt;
}

merge::ImportResult map_gcp_assets(const std::vector<Value>& assets) {
    merge::ImportAccumulator acc("Google Cloud");
    std::vector<std::string> view_ids;
    for (const Value& asset : assets) {
        const std::string type = json_text_or_empty(asset, "assetType");
        const auto row = gcp_asset_service(type);
        if (!row) continue;
        const std::string name = json_text_or_empty(asset, "name");
        const auto segments = path_segments(name);
        const std::string_view last = segments.empty() ? std::string_view{} : segments.back();
        std::string id;
        // A table is filed by project, dataset and table name and not by its asset name, so this
        // branch sets no region parent: projects/p1/datasets/sales/tables/orders gives p1, sales
        // and orders.
        if (type == "bigquery.googleapis.com/Table") {
            auto table = merge::ensure_sql_object(acc, services::BIGQUERY_SERVER, ElementKind::data_warehouse,
                                                  segment_after(segments, "projects"),
                                                  segment_after(segments, "datasets"),
                                                  segment_after(segments, "tables"), "BigQuery table");
            id = std::move(*table);
        } else {
            id = asset_element(acc, asset, name, last, row->first, row->second);
        }
        // Both branches must hand back the id the element is stored under, because this lookup
        // counts on finding it.
        model::Element& element = acc.elements.find(id)->second;
        element.properties[std::string(model::kIdentityGcp)] = name;
        // A description already on the element wins, while the identity and labels of a later
        // asset overwrite earlier ones.
        if (element.description.empty()) element.description = json_text_or_empty(asset, "description");
        const Value& labels = base::json::member_or_null(asset, "labels");
        if (labels.is_object())
            for (const auto& [key, value] : labels.items())
                if (value.is_string())
                    element.properties[std::string(model::kTagPrefix) + key] = value.get<std::string>();
        if (type == "storage.googleapis.com/Bucket")
            element.properties[std::string(model::kIdentityPath)] = "gs://" + std::string(last);
        view_ids.push_back(std::move(id));
    }
    // Built before the accumulator is moved into finish_import, as with_ancestors still has to
    // read it.
    merge::ImportViewSpec view{
        .id = "view-gcp-inventory",
        .name = "Google Cloud \u00b7 inventory",
        .description = "Google Cloud resources by location.",
        .viewpoint = vocabulary::Viewpoint::infrastructure,
        .element_ids = merge::with_ancestors(acc, std::move(view_ids)),
    };
    return merge::finish_import(std::move(acc), "gcp", {}, {std::move(view)});
}

} // namespace quav::core::sources
