#include "app/commands/interchange_commands.hpp"

#include "app/commands/dialog_commands.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/interchange/pptx.hpp"
#include "core/interchange/slide.hpp"

#include <string_view>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct ExportPptx {
    std::string deck;
    std::vector<core::interchange::Slide> slides;
    std::string file_name;
};

struct ExportDiagram {
    std::string format;
    std::vector<std::string> views;
    std::string file_name;
};

const json::RecordDesc& json_record(const ExportPptx*) {
    static const json::RecordDesc desc =
        json::make_record("ExportPptx", {
                                            json::field<&ExportPptx::deck>("deck", json::Need::required),
                                            json::field<&ExportPptx::slides>("slides", json::Need::required),
                                            json::field<&ExportPptx::file_name>("fileName", json::Need::required),
                                        });
    return desc;
}

const json::RecordDesc& json_record(const ExportDiagram*) {
    static const json::RecordDesc desc =
        json::make_record("ExportDiagram", {
                                               json::field<&ExportDiagram::format>("format", json::Need::required),
                                               json::field<&ExportDiagram::views>("views", json::Need::required),
                                               json::field<&ExportDiagram::file_name>("fileName", json::Need::required),
                                           });
    return desc;
}

struct SaveAs {
    std::string_view filter;
    std::string_view extension;
};

// The save dialog's filter of each format; the build has refused any other format already.
SaveAs save_as(std::string_view format) {
    if (format == "vsdx") return {"Visio drawing", "vsdx"};
    if (format == "structurizr") return {"Structurizr DSL", "dsl"};
    if (format == "plantuml") return {"PlantUML", "puml"};
    return {"draw.io diagram", "drawio"};
}

} // namespace

CommandResult export_pptx(CommandCall& call) {
    auto request = TRY(call.request<ExportPptx>());
    // The footers carry the deck name and the slides the views' names and descriptions: all
    // leave the program, so all are masked like the pictures themselves.
    const std::string deck = core::secrets::mask_secrets(request.deck);
    for (auto& slide : request.slides) {
        slide.title = core::secrets::mask_secrets(slide.title);
        slide.subtitle = core::secrets::mask_secrets(slide.subtitle);
    }
    const std::string bytes = TRY_MAP(core::interchange::write_pptx(deck, request.slides), core::model::fmt_core_error);
    return save_through_dialog(request.file_name, "PowerPoint", "pptx", bytes);
}

CommandResult export_diagram(CommandCall& call) {
    const auto request = TRY(call.request<ExportDiagram>());
    core::model::Model model;
    {
        // Only the copy under the lock: the export of a deep model takes long, and holding the
        // document meanwhile kept every command and the recovery copy waiting.
        auto document = call.states.document.lock();
        model = core::model::clone_model(document->model);
    }
    const auto masked = core::interchange::masked_model(model);
    const std::string bytes =
        TRY_MAP(core::interchange::export_diagrams(masked, request.views, request.format), core::model::fmt_core_error);
    const SaveAs target = save_as(request.format);
    return save_through_dialog(request.file_name, target.filter, std::string(target.extension), bytes);
}

} // namespace quav::app::commands
