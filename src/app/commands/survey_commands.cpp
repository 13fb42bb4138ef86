#include "app/commands/survey_commands.hpp"

#include "base/try.hpp"
#include "core/survey/campaign.hpp"
#include "core/survey/survey_catalogue.hpp"

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct SetupRequest {
    std::vector<std::string> questions;
    bool onlyGaps = false;
};

const json::RecordDesc& json_record(const SetupRequest*) {
    static const json::RecordDesc desc =
        json::make_record("SetupRequest", {
                                              json::field<&SetupRequest::questions>("questions", json::Need::defaulted),
                                              json::field<&SetupRequest::onlyGaps>("onlyGaps", json::Need::defaulted),
                                          });
    return desc;
}

void write_texts(json::Writer& writer, const std::vector<std::string>& texts) {
    writer.begin_array();
    for (const std::string& text : texts) writer.string(text);
    writer.end_array();
}

} // namespace

CommandResult survey_setup(CommandCall& call) {
    const auto request = TRY(call.request<SetupRequest>());
    std::vector<std::string> scope;
    {
        auto document = call.states.document.lock();
        scope = core::survey::survey_scope(document->model, request.questions,
                                           request.onlyGaps ? core::survey::OnlyGaps::yes : core::survey::OnlyGaps::no);
    }
    json::Writer writer(json::Layout::compact, 2048 + 16 * scope.size());
    writer.begin_object();
    writer.key("questions");
    writer.begin_array();
    for (const auto& question : core::survey::survey_questions()) {
        writer.begin_object();
        writer.member("key", question.key);
        writer.member("label", question.label);
        writer.member("kind", question.kind);
        writer.key("choices");
        write_texts(writer, question.choices);
        writer.member("help", question.help);
        writer.end_object();
    }
    writer.end_array();
    writer.key("scope");
    write_texts(writer, scope);
    writer.end_object();
    return writer.take();
}

CommandResult survey_campaigns(CommandCall& call) {
    std::vector<core::survey::Campaign> campaigns;
    {
        auto document = call.states.document.lock();
        campaigns = core::survey::model_campaigns(document->model);
    }
    return json::to_text(campaigns, json::Layout::compact);
}

} // namespace quav::app::commands
