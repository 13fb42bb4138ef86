/*
 * Runs a source import in three steps: copy the ids, names and kinds of the open model's elements,
 * read the source with that list, then either merge the result or lay links onto elements. The
 * document is not locked by this code while the source is being read, so the model can change in
 * between. Links are therefore matched by id against the model as it stands when they are applied.
 * Both routes end in the same kind of reply.
 */
#include "app/connectors/sources/commands/source_commands.hpp"

#include "app/connectors/sources/source_records.hpp"
#include "base/json/full_value.hpp"
#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "base/try.hpp"
#include "core/draft/document_state.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/lookup.hpp"
#include "core/warehouses/metadata_sql.hpp"

namespace quav::app::connectors::sources {

using commands::build_snapshot;
using commands::merge_import_locked;
using commands::MergedImport;
using commands::write_merged_import;

namespace json = base::json;
namespace sources = connectors::sources;

namespace {

constexpr std::string_view kLinkLabel = "Link work items and pages";

struct SourceSqlRequest {
    std::string product;
};

// The pointer parameter only selects this overload by type and is never read. The description is
// built once, on the first call.
const json::RecordDesc& json_record(const SourceSqlRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "SourceSqlRequest", {json::field<&SourceSqlRequest::product>("product", json::Need::required)});
    return desc;
}

// The update of one element that the link's properties would change; none otherwise.
std::optional<core::edit::Op> link_properties_op(const core::model::Model& model, const std::string& id,
                                                 const json::TextMap& link) {
    const core::model::Element* element = core::model::find_element(model, id);
    if (element == nullptr) return std::nullopt;
    // Lays the link over a copy of the current properties, so other keys stay and a key present in
    // both takes the link's value. If the copy ends up equal there is no update, which keeps a
    // repeated run out of the undo history.
    json::TextMap properties = element->properties.map();
    for (const auto& [key, value] : link) properties.insert_or_assign(key, value);
    if (properties == element->properties) return std::nullopt;
    core::edit::ElementPatch patch;
    patch.properties = std::move(properties);
    return core::edit::Op{.variant = core::edit::Op::UpdateElement{.id = id, .patch = std::move(patch)}};
}

commands::ReplyBody reply_text(MergedImport merged) { return commands::merged_import_reply(std::move(merged)); }

} // namespace

std::vector<sources::KnownElement> known_elements(AppStates& states) {
    const auto document = states.document.lock();
    std::vector<sources::KnownElement> elements;
    elements.reserve(document->model.elements.size());
    for (const auto& element : document->model.elements)
        elements.push_back({.id = element->id,
                            .name = element->name,
                            .kind = std::string(core::merge::element_kind_name(element->kind))});
    return elements;
}

// Holds the document lock from the comparison to the snapshot, so no other edit can come in
// between and the reply shows the state the links led to.
core::model::CoreResult<MergedImport> apply_element_links(AppStates& states, sources::ElementLinks links,
                                                          std::vector<std::string> messages) {
    MergedImport merged;
    merged.warnings = std::move(messages);
    auto document = states.document.lock();
    std::vector<core::edit::Op> ops;
    for (const auto& [id, link] : links)
        if (auto op = link_properties_op(document->model, id, link)) ops.push_back(std::move(*op));
    if (!ops.empty()) {
        // Counted here because the next line moves ops away.
        merged.summary.elements_updated = ops.size();
        core::edit::Op batch{.variant = core::edit::Op::Batch{.ops = std::move(ops), .label = std::string(kLinkLabel)}};
        TRY(core::edit::apply_with_history(*document, std::move(batch)));
    }
    merged.snapshot = build_snapshot(*document);
    return merged;
}

CommandResult finish_source_outcome(AppStates& states, sources::SourceOutcome outcome) {
    auto merged = TRY_MAP(std::visit(
        [&](auto& result) -> core::model::CoreResult<MergedImport> {
            // The type held by the outcome picks the route. Only one branch runs, so the messages
            // are moved once.
            if constexpr (std::is_same_v<std::decay_t<decltype(result)>, sources::ElementLinks>)
                return apply_element_links(states, std::move(result), std::move(outcome.messages));
            else return merge_import_locked(states, std::move(result), std::move(outcome.messages));
        },
        outcome.outcome), core::model::fmt_core_error);
    return reply_text(std::move(merged));
}

CommandResult source_import(CommandCall& call) {
    auto request = TRY(call.request<SourceImportRequest>());
    // The work owns its request but only refers to states and app, so those two must outlive the
    // run.
    return run_connector_command(
        call, [&states = call.states, &app = call.app, request = std::move(request)]() -> CommandResult {
            // known_elements returns a copy and has released its lock by the time import_source
            // starts.
            auto outcome =
                TRY_MAP(sources::import_source(request.source, known_elements(states), progress_callback(app)),
                        core::model::fmt_core_error);
            return finish_source_outcome(states, std::move(outcome));
        });
}

CommandResult source_sql(CommandCall& call) {
    const auto request = TRY(call.request<SourceSqlRequest>());
    // Dumped as a JSON string, so the line breaks and quotes in the SQL text are escaped.
    return json::Value(core::warehouses::source_sql(request.product)).dump();
}

} // namespace quav::app::connectors::sources
