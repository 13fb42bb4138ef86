/*
 * Runs the import and probe commands by handing their work as callbacks to the shared command
 * runners. An import settles the owner, gets a description from pasted text or from a search,
 * turns it into model elements, gives the API another id if a different one holds it, and puts a
 * summary ahead of the notes. Those steps share one options object, which the owner check alters
 * before the reading starts. A probe passes its request to probe_targets, reports progress as
 * records come in and returns them as JSON.
 */
#include "app/connectors/api/commands/api_commands.hpp"

#include "app/connectors/api/api_read.hpp"
#include "app/connectors/api/api_records.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/api/api_description.hpp"
#include "core/model/api_property_keys.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace quav::app::connectors::api {

namespace {

using core::api::ApiOptions;
using core::vocabulary::ElementKind;
namespace probe = connectors::api;

// Serves both as the whole message and as the text handed to api_document_refusal, which can add
// why the parse failed.
constexpr std::string_view kNotAnApi = "not an OpenAPI / Swagger document or GraphQL introspection result";

// Owners of other kinds are still accepted, but the API does not become their child; check_owner
// passes the answer on in attach_can_contain.
bool may_contain_api(ElementKind kind) {
    return kind == ElementKind::container || kind == ElementKind::application || kind == ElementKind::service ||
           kind == ElementKind::api_gateway;
}

// Keeps the owner only when the open model has it, and says whether the API may hang under it.
void check_owner(AppStates& states, ApiOptions& options) {
    if (!options.attach_to) return;
    // owner points into the model, so it is used only while this lock is held.
    const auto document = states.document.lock();
    const auto* owner = core::model::find_element(document->model, *options.attach_to);
    options.attach_can_contain = owner != nullptr && may_contain_api(owner->kind);
    // With an unknown owner the import goes on as if none had been chosen, instead of failing.
    if (owner == nullptr) options.attach_to.reset();
}

// Accepts a full answer, {"data": {"__schema": {...}}}, or its bare data part, {"__schema":
// {...}}. The result points into value, which must outlive it; null means that neither form holds
// a schema object.
const base::json::Value* graphql_schema(const base::json::Value& value) {
    if (!value.is_object()) return nullptr;
    if (const auto data = value.find("data"); data != value.end() && data->is_object())
        if (const auto schema = data->find("__schema"); schema != data->end() && schema->is_object()) return &*schema;
    if (const auto schema = value.find("__schema"); schema != value.end() && schema->is_object()) return &*schema;
    return nullptr;
}

core::model::CoreResult<core::merge::ImportResult> read_description(const ApiOptions& options,
                                                                   std::vector<std::string>& notes) {
    const bool spec_given = !base::trim_white_space(options.spec).empty();
    // Pasted text wins over the address. When there is any, nothing is fetched, and the address is
    // only passed on to the importer.
    if (spec_given) {
        const std::string_view spec = TRY(base::utf8_text(options.spec, "the API description"));
        if (auto document = core::api::sniff_api_document(spec))
            return core::api::import_openapi(*document, options.url, options, &notes);
        // OpenAPI has been ruled out by now, and an introspection result is accepted as JSON only.
        // YAML with a "__schema" key therefore ends in the refusal below.
        const auto value = base::json::parse(spec);
        if (!value)
            return std::unexpected(core::model::CoreError::invalid(core::api::api_document_refusal(spec, kNotAnApi)));
        const auto* schema = graphql_schema(*value);
        if (schema == nullptr) return std::unexpected(core::model::CoreError::invalid(std::string(kNotAnApi)));
        return core::api::import_graphql(*schema, options.url, options);
    }
    if (base::trim_white_space(options.url).empty())
        return std::unexpected(core::model::CoreError::invalid("enter the service URL or load a spec file"));
    // The address was typed for this import: the header may go there (over https or to 127.0.0.1).
    auto hit = TRY(probe::probe_api_paths(options.url, options.auth, probe::Credentials::send));
    // The place where the description was found is passed on, not the address typed, so the API
    // records the former. The document is already the bare schema, so graphql_schema is not
    // needed.
    if (hit.graphql) return core::api::import_graphql(hit.document, hit.location, options);
    return core::api::import_openapi(hit.document, hit.location, options, &notes);
}

// Two descriptions with one title on one server (two pages titled "API") give one id: the one
// the model does not hold yet takes an id made from its own address, and neither takes the other
// over. The API already in the model keeps its id.
std::string spec_address_of(const core::model::Element& api) {
    // An empty result means that no address is recorded, and keep_apart_from_model then leaves the
    // ids alone.
    const auto address = api.properties.find(core::model::kApiSpecUrl);
    return address == api.properties.end() ? std::string() : std::string(std::string_view(address->second));
}

void keep_apart_from_model(AppStates& states, core::merge::ImportResult& import) {
    const auto api = std::ranges::find(import.elements, ElementKind::api, &core::model::Element::kind);
    if (api == import.elements.end()) return;
    const std::string own_address = spec_address_of(*api);
    if (own_address.empty()) return;
    // A copy, because the id is still needed as the old name while move_api changes the import.
    const std::string id = api->id;
    {
        const auto document = states.document.lock();
        const auto* held = core::model::find_element(document->model, id);
        if (held == nullptr || held->kind != ElementKind::api) return;
        const std::string held_address = spec_address_of(*held);
        // The same address means the same API read again, which must keep its id so that the merge
        // updates it. With no address on record there is nothing to tell the two apart by.
        if (held_address.empty() || held_address == own_address) return;
    }
    // The suffix depends only on the address, so a later import of that address gets the same id
    // again and finds its own API.
    core::api::move_api(import, id, id + "-" + core::api::text_digest(own_address));
}

} // namespace

std::string api_read_summary(const core::merge::ImportResult& import) {
    std::size_t operations = 0;
    std::size_t models = 0;
    for (const auto& element : import.elements) {
        // An API element holds one column per operation, so the column counts add up to the number
        // of operations.
        if (element.kind == ElementKind::api) operations += element.columns.size();
        if (std::ranges::find(element.tags, "api-model") != element.tags.end()) ++models;
    }
    return fmt::format("Read {} operation(s) and {} data model(s).", operations, models);
}

CommandResult api_import(CommandCall& call) {
    auto parsed = TRY(call.request<ApiImportRequest>());
    // Shared rather than captured by value: the lambda's own captures are const, but check_owner
    // has to change the options, and read_description must see the change.
    auto options = std::make_shared<ApiOptions>(std::move(parsed.options));
    return run_import_command(call, [&states = call.states, options]() -> core::model::CoreResult<ImportRead> {
        // Must come before the reading, because the importers receive the options with the owner
        // already settled.
        check_owner(states, *options);
        std::vector<std::string> notes;
        auto import = TRY(read_description(*options, notes));
        // Must come after the reading, since it compares the finished import's id with the open
        // model.
        keep_apart_from_model(states, import);
        // The summary goes in front of whatever the importer noted, so it is the first line of the
        // reply's warnings.
        notes.insert(notes.begin(), api_read_summary(import));
        return ImportRead{std::move(import), std::move(notes)};
    });
}

CommandResult api_probe(CommandCall& call) {
    auto parsed = TRY(call.request<ApiProbeRequest>());
    // The callback holds the request alive while the probe threads read its lists by reference.
    auto request = std::make_shared<ApiProbeRequest>(std::move(parsed));
    return run_connector_command(call, [&app = call.app, request]() -> CommandResult {
        const std::size_t total = request->targets.size();
        const auto results =
            probe::probe_targets(request->targets, request->auth, request->auth_targets, [&app, total](std::size_t done) {
                emit_progress(app, fmt::format("Checked {}/{} services\u2026", done, total));
            });
        return probe::probe_results_json(results);
    });
}

} // namespace quav::app::connectors::api
