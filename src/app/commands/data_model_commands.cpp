#include "app/commands/data_model_commands.hpp"

#include "base/try.hpp"
#include "core/datamodel/ddl.hpp"
#include "core/datamodel/modelling_catalogue.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct ExportDdlRequest {
    std::vector<std::string> elements;
    std::optional<std::string> view;
    std::string dialect;
};

const json::RecordDesc& json_record(const ExportDdlRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "ExportDdlRequest", {
                                json::field<&ExportDdlRequest::elements>("elements", json::Need::defaulted),
                                json::field<&ExportDdlRequest::view>("view", json::Need::optional),
                                json::field<&ExportDdlRequest::dialect>("dialect", json::Need::defaulted),
                            });
    return desc;
}

} // namespace

CommandResult export_ddl(CommandCall& call) {
    const auto request = TRY(call.request<ExportDdlRequest>());
    auto document = call.states.document.lock();
    const auto dialect = TRY_MAP(core::datamodel::parse_sql_dialect(request.dialect), core::model::fmt_core_error);
    const auto& model = document->model;
    std::vector<std::string> ids = request.elements;
    if (ids.empty() && request.view) {
        const auto* view = core::model::find_view(model, *request.view);
        if (!view) return std::unexpected(fmt::format("view '{}' not found", *request.view));
        for (const auto& node : view->nodes) ids.push_back(node.element);
    }
    // The script leaves the program as every export does: each name, description, default and
    // expression is masked on its own before it is quoted or escaped, so a mask can never join
    // two literals or cut one.
    const auto masked = core::interchange::masked_model(model);
    auto script = TRY_MAP(core::datamodel::generate_ddl(masked, ids, dialect), core::model::fmt_core_error);
    std::string reply;
    json::append_string(reply, script);
    return reply;
}

CommandResult data_modelling(CommandCall&) { return core::datamodel::modelling_catalogue_json(); }

} // namespace quav::app::commands
