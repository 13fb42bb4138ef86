/*
 * Builds an import from an AWS or Google Cloud inventory, taken either from saved output files or
 * from command-line tools started through the runner passed in. A saved path wins over a live
 * read, and then no tool is run. AWS joins the JSON of many listings and can go on without most of
 * them, while Google Cloud depends on a single listing. Both hand the JSON to a mapping and put a
 * count in front of the messages.
 */
#include "app/connectors/sources/cloud_sources.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/aws_inventory.hpp"
#include "core/sources/cloud_outputs.hpp"
#include "core/sources/gcp_inventory.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::connectors::check_cli_value;
using core::model::CoreError;
using core::model::CoreResult;

// Without a newline find gives npos, and substr then takes the whole text.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// Output that is no JSON is dropped: a listing the mapping cannot read adds nothing either way.
void keep_json(const core::model::CoreResult<std::string>& output, std::vector<Value>& outputs) {
    // A failed run is dropped without a message, so a caller that wants one must add it before
    // calling.
    if (!output) return;
    if (auto value = base::json::parse(*output)) outputs.push_back(std::move(*value));
}

// Runs the fixed listings first and then one table listing for each Glue database found in their
// answers. Skipped listings are added to the caller's messages.
CoreResult<std::vector<Value>> read_aws_live(const core::sources::Source::Aws& source, const Progress& progress,
                                             const CliRunner& run, std::vector<std::string>& messages) {
    const std::string region = TRY(check_cli_value(source.region, "Region"));
    std::optional<std::string> profile;
    // A blank profile stays unset and is not checked, since it is optional; the region has no such
    // way out.
    if (!base::trim_white_space(source.profile).empty()) profile = TRY(check_cli_value(source.profile, "Profile"));

    std::vector<Value> outputs;
    for (const core::sources::AwsInventoryCall& call : core::sources::aws_inventory_calls) {
        progress(fmt::format("Reading {}\u2026", call.label));
        const auto output =
            run(aws_cli_args(region, profile, {std::string(call.service), std::string(call.operation)}));
        // The comparison is by label, so renaming that entry in the call list would turn a sign-in
        // failure into a mere skip.
        if (!output && call.label == "account")
            return std::unexpected(CoreError::sign_in(
                fmt::format("AWS CLI: {}. Install the AWS CLI and sign in (aws sso login or aws configure).",
                            output.error().text())));
        if (!output) {
            messages.push_back(fmt::format("Skipped {}: {}", call.label, first_line(output.error().text())));
            continue;
        }
        keep_json(output, outputs);
    }
    // The names come out of the listings gathered above, so this loop must follow them. They are
    // taken once, before the loop adds its own answers to outputs.
    for (const std::string& name : core::sources::glue_database_names(outputs)) {
        auto database = check_cli_value(name, "Glue database");
        // The name comes from a listing and not from the user, so one that cannot go on a command
        // line is passed over and the run goes on.
        if (!database) continue;
        progress(fmt::format("Reading Glue tables in {}\u2026", *database));
        std::vector<std::string> line = aws_cli_args(region, profile, {"glue", "get-tables"});
        line.insert(line.end(), {"--database-name", *database});
        keep_json(run(line), outputs);
    }
    return outputs;
}

} // namespace

CoreResult<SourceRead> import_aws(const core::sources::Source::Aws& source, const Progress& progress,
                                  const CliRunner& run) {
    std::vector<std::string> messages;
    const bool saved = !base::trim_white_space(source.path).empty();
    // Only the live read adds messages; with saved files the count below is the only one.
    std::vector<Value> outputs =
        saved ? TRY(core::sources::read_saved_files(source.path, core::sources::saved_output_values))
              : TRY(read_aws_live(source, progress, run, messages));
    core::merge::ImportResult import =
        core::sources::map_aws_inventory(outputs, base::trim_white_space(source.region));
    // The raw JSON is let go as soon as the mapping is done with it.
    outputs.clear();
    // Counted before the import is moved into the result.
    const std::size_t mapped = import.elements.size();
    messages.insert(messages.begin(), fmt::format("Mapped {} AWS element{}.", mapped, plural(mapped)));
    return SourceRead{.import = std::move(import), .messages = std::move(messages)};
}

CoreResult<SourceRead> import_gcp(const core::sources::Source::Gcp& source, const Progress& progress,
                                  const CliRunner& run) {
    std::vector<Value> assets;
    // With a path given, the project is neither needed nor checked.
    if (!base::trim_white_space(source.path).empty()) {
        assets = TRY(core::sources::read_saved_files(source.path, core::sources::saved_asset_values));
    } else {
        const std::string project = TRY(check_cli_value(source.project, "Project id"));
        progress(fmt::format("Reading Cloud Asset Inventory for {}\u2026", project));
        const auto output = run({"gcloud", "asset", "search-all-resources", "--scope=projects/" + project,
                                 "--format=json", "--page-size=500"});
        // There is no other listing to fall back on, so this failure ends the import.
        if (!output)
            return std::unexpected(CoreError::api(fmt::format(
                "gcloud: {}. Install the Google Cloud CLI, run gcloud auth login, and enable the Cloud Asset API.",
                output.error().text())));
        // Output that does not parse is an error here, unlike in keep_json, because it is all
        // there is to map.
        auto listing = TRY_MAP(base::json::parse(*output), CoreError::json);
        // Valid JSON that is not an array leaves the list empty, and the message then reports 0
        // assets read and 0 mapped.
        if (listing.is_array()) assets = std::move(listing.get_ref<Value::array_t&>());
    }
    // Counts the assets whose type belongs to a known service, so of 10 assets with 3 unknown
    // types the message says 7 were mapped.
    const std::size_t mapped = static_cast<std::size_t>(std::ranges::count_if(assets, [](const Value& asset) {
        return core::sources::gcp_asset_service(base::json::json_text_or_empty(asset, "assetType")).has_value();
    }));
    core::merge::ImportResult import = core::sources::map_gcp_assets(assets);
    std::vector<std::string> messages{
        fmt::format("Read {} Google Cloud asset{}; mapped {}.", assets.size(), plural(assets.size()), mapped)};
    return SourceRead{.import = std::move(import), .messages = std::move(messages)};
}

} // namespace quav::app::connectors::sources
