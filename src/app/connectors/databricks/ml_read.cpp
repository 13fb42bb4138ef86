/*
 * Gathers registered models with their versions and runs, then serving endpoints, then training
 * code into one MlAssets. The models come first because endpoints are matched against their names
 * and the training paths are taken from them. Both the model and the version listings page through
 * list_ml_pages. Failures mostly end up in the shared warnings and the import goes on; only a
 * failed model listing with no catalogs chosen is returned as an error.
 */
#include "app/connectors/databricks/ml_read.hpp"

#include "app/connectors/databricks/workspace_export.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/databricks/ml_replies.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>

namespace quav::app::connectors::databricks {

namespace {

namespace core_dbx = core::databricks;
using base::json::Value;
using core_dbx::member_text;
using core_dbx::member_unsigned;

// Bounds the versions listed for one model. Sorting and selection see only these, so a version
// beyond the bound cannot be picked.
constexpr std::size_t kMostVersions = 1000;
constexpr std::string_view kModelsPath = "/api/2.1/unity-catalog/models";

std::string model_path(std::string_view full_name) { return fmt::format("{}/{}", kModelsPath, path_segment(full_name)); }

// The listing refuses "catalog_name" without a schema, so the chosen catalogs are picked out of
// the whole listing; when that fails each catalog asked for gets its warning.
CoreResult<std::vector<Value>> list_models(const DbxClient& client, const core_dbx::MlOptions& options,
                                           std::vector<std::string>& warnings) {
    const QueryPairs query{{"max_results", "1000"}};
    // Without chosen catalogs nothing is filtered afterwards, so the listing can stop at
    // max_models, and its error goes to the caller.
    if (options.catalogs.empty())
        return list_ml_pages(client, kModelsPath, query, "registered_models", options.max_models, warnings);
    // No cap here, because it would count models before the filter: with a cap of 10, ten models
    // of other catalogs could fill it. dbx_ml_import cuts the chosen ones later.
    auto all = list_ml_pages(client, kModelsPath, query, "registered_models", std::numeric_limits<std::size_t>::max(),
                             warnings);
    std::vector<Value> chosen;
    if (!all) {
        for (const std::string& catalog : options.catalogs)
            warnings.push_back(fmt::format("Models in {}: {}", catalog, fmt_core_error(all.error())));
        // An empty success and not an error, so the import still goes on to the endpoints.
        return chosen;
    }
    std::set<std::string> seen;
    for (const std::string& catalog : options.catalogs) {
        const std::string wanted = base::to_lower(base::trim_white_space(catalog));
        // Names are compared trimmed and in lower case, so " Main" and "main" count as one catalog
        // and its models are not added twice.
        if (!seen.insert(wanted).second) continue;
        // The result is grouped in the order the catalogs were asked for, so a later cut to
        // max_models drops models of the last ones first.
        for (const Value& model : *all)
            if (core_dbx::listed_model_catalog(model) == wanted) chosen.push_back(model);
    }
    return chosen;
}

core_dbx::MlVersion read_version(const DbxClient& client, const std::string& full_name, const Value& listed,
                                 std::vector<std::string>& warnings) {
    // A listed entry without a usable number is asked for as version 0.
    const std::uint64_t number = member_unsigned(listed, "version").value_or(0);
    auto fetched = dbx_get(client, fmt::format("{}/versions/{}", model_path(full_name), number));
    core_dbx::MlVersion version;
    version.version = static_cast<std::int64_t>(number);
    // When the version's own reply fails, the listed entry is used in its place, without a
    // warning.
    core_dbx::read_version_details(fetched ? *fetched : listed, version);
    // A version without a run has nothing more to ask for, which saves the second request.
    if (version.run_id.empty()) return version;
    auto run = dbx_get(client, "/api/2.0/mlflow/runs/get", {{"run_id", version.run_id}});
    if (!run) {
        warnings.push_back(fmt::format("{} v{}: run {} not readable ({})", full_name, number, version.run_id,
                                       fmt_core_error(run.error())));
        return version;
    }
    // Takes the place of the run when the reply has no "run" member, so read_mlflow_run is called
    // in either case.
    const Value null_run;
    const auto found = run->is_object() ? run->find("run") : run->end();
    core_dbx::read_mlflow_run(version, run->is_object() && found != run->end() ? *found : null_run);
    return version;
}

core_dbx::MlModel read_model(const DbxClient& client, const Value& entry, const core_dbx::MlOptions& options,
                             std::vector<std::string>& warnings) {
    core_dbx::MlModel model{member_text(entry, "full_name"), member_text(entry, "comment"), member_text(entry, "owner"),
                            {}, core_dbx::read_model_aliases(entry)};
    auto listed = list_ml_pages(client, model_path(model.full_name) + "/versions", {{"max_results", "100"}},
                                "model_versions", kMostVersions, warnings);
    // The model is kept without versions, so its name, comment, owner and aliases are not lost.
    if (!listed) {
        warnings.push_back(fmt::format("Versions of {}: {}", model.full_name, fmt_core_error(listed.error())));
        return model;
    }
    // Puts the highest version number first before the selection is made. A missing number counts
    // as 0 and goes last, and equal numbers keep the order of the listing.
    std::ranges::stable_sort(*listed, std::greater<>(),
                             [](const Value& version) { return member_unsigned(version, "version").value_or(0); });
    // Each version picked costs one request, and a second one when it has a run, so the selection
    // bounds the work for a model.
    for (const Value* listed_version : core_dbx::select_model_versions(*listed, options.versions, model.aliases))
        model.versions.push_back(read_version(client, model.full_name, *listed_version, warnings));
    return model;
}

void read_endpoints(const DbxClient& client, const MlProgress& progress, core_dbx::MlAssets& assets) {
    if (progress) progress("Reading serving endpoints…");
    auto listed = dbx_get(client, "/api/2.0/serving-endpoints");
    if (!listed) {
        assets.warnings.push_back(fmt::format("Serving endpoints: {}", fmt_core_error(listed.error())));
        return;
    }
    // Holds the names of the models read in this import, so assets.models must be filled before
    // this call.
    const std::set<std::string> read = core_dbx::registered_model_names(assets.models);
    // A reply without an array of endpoints is taken as having none and leaves no warning.
    if (!listed->is_object() || !listed->contains("endpoints") || !(*listed)["endpoints"].is_array()) return;
    for (const Value& endpoint : (*listed)["endpoints"]) {
        // Skips the detail request when the entry lists what it serves and nothing in it matches
        // the models read. An entry that does not list its served models cannot be judged yet, so
        // its details are fetched.
        if (core_dbx::lists_served_models(endpoint) && !core_dbx::read_serving_endpoint(endpoint, read)) continue;
        // The listing leaves the traffic routes out; the endpoint's own reply has them. Without
        // it the listed entry still names what is served.
        auto details = dbx_get(client, "/api/2.0/serving-endpoints/" + path_segment(member_text(endpoint, "name")));
        auto served = details ? core_dbx::read_serving_endpoint(*details, read) : std::nullopt;
        // Reached when the detail request failed or its reply gave no match; an endpoint that
        // matches neither way is left out.
        if (!served) served = core_dbx::read_serving_endpoint(endpoint, read);
        if (served) assets.endpoints.push_back(std::move(*served));
    }
}

void read_training_code(const DbxClient& client, const MlProgress& progress, core_dbx::MlAssets& assets) {
    // A set, so code shared by several versions is exported once, and the paths come in sorted
    // order.
    const std::set<std::string> paths = core_dbx::workspace_training_paths(assets.models);
    std::size_t position = 0;
    for (const std::string& path : paths) {
        // Counted before the export, so paths that fail also move the progress on and the last
        // text reads "n of n".
        ++position;
        if (progress) progress(fmt::format("Training code {} of {}: {}", position, paths.size(), path));
        auto source = dbx_export_object(client, path);
        if (!source) {
            assets.warnings.push_back(fmt::format("Training code {}: {}", path, fmt_core_error(source.error())));
            continue;
        }
        if (!*source) {
            assets.warnings.push_back(fmt::format("Training code {} is no longer in the workspace.", path));
            continue;
        }
        assets.training.push_back(
            {core_dbx::training_file_name(path, (*source)->language), std::move((*source)->content), path});
    }
}

} // namespace

CoreResult<std::vector<Value>> list_ml_pages(const DbxClient& client, std::string_view path, const QueryPairs& query,
                                             std::string_view items_member, std::size_t cap,
                                             std::vector<std::string>& warnings) {
    std::vector<Value> items;
    std::string token;
    // Unity Catalog may answer a page with no items and a token for more: only a token given
    // before, or the cap, ends the listing early.
    std::string service = fmt::format("Databricks {}", items_member);
    std::ranges::replace(service, '_', ' ');
    core::connectors::PageGuard guard(std::move(service));
    for (;;) {
        // Starts from the given query on every round, so that only the newest page_token is sent
        // and old ones do not pile up.
        QueryPairs pairs = query;
        if (!token.empty()) pairs.emplace_back("page_token", token);
        // An error on any page drops the items gathered so far; the caller gets the whole listing
        // or the error.
        auto reply = TRY(dbx_get(client, path, pairs));
        if (reply.is_object()) {
            if (const auto listed = reply.find(items_member); listed != reply.end() && listed->is_array())
                for (const Value& item : *listed) items.push_back(item);
        }
        token = member_text(reply, "next_page_token");
        const bool text_token =
            reply.is_object() && reply.contains("next_page_token") && reply["next_page_token"].is_string();
        // Only a non-empty JSON string counts as a token. The cap is tested before the guard, so a
        // listing that is full does not follow another link.
        if (!text_token || token.empty() || items.size() >= cap || !guard.follow_link(token)) break;
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    // The cap is tested only between pages, so the last page can go past it: a cap of 1500 with
    // full pages of 1000 gathers 2000 items and is cut here.
    if (items.size() > cap) items.resize(cap);
    return items;
}

CoreResult<core_dbx::MlAssets> dbx_ml_import(const DbxClient& client, const core_dbx::MlOptions& options,
                                             const MlProgress& progress) {
    if (progress) progress("Listing registered models…");
    core_dbx::MlAssets assets;
    assets.host = client.host;
    auto entries = TRY(list_models(client, options, assets.warnings));
    // Needed for chosen catalogs, whose listing has no cap. The test keeps resize from filling a
    // shorter list up with null entries.
    if (entries.size() > options.max_models) entries.resize(static_cast<std::size_t>(options.max_models));
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const Value& entry = entries[at];
        if (progress)
            progress(fmt::format("Model {} of {}: {}", at + 1, entries.size(), member_text(entry, "full_name")));
        assets.models.push_back(read_model(client, entry, options, assets.warnings));
    }
    read_endpoints(client, progress, assets);
    // Exporting the code is optional. It takes its paths from the versions and runs read above, so
    // it cannot come before the models.
    if (options.code) read_training_code(client, progress, assets);
    return assets;
}

} // namespace quav::app::connectors::databricks
