#include "app/commands/schema_commands.hpp"

#include "app/commands/diagram_commands.hpp"
#include "app/commands/import_tail.hpp"
#include "base/json/record.hpp"
#include "base/unicode_text.hpp"
#include "core/schema/loose_keys.hpp"
#include "core/schema/schema_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace quav::app::commands {

namespace json = base::json;
using core::schema::Format;

namespace {

struct SchemaText {
    std::string text;
    Format format = Format::automatic;
    std::string name;
};

const json::RecordDesc& json_record(const SchemaText*) {
    static const json::RecordDesc desc =
        json::make_record("SchemaText", {
                                            json::field<&SchemaText::text>("text", json::Need::required),
                                            json::field<&SchemaText::format>("format", json::Need::required),
                                            json::field<&SchemaText::name>("name", json::Need::required),
                                        });
    return desc;
}

} // namespace

CommandResult import_model_text(CommandCall& call) {
    auto request = TRY(call.request<SchemaText>());
    // The readers' structures grow with the text, as a diagram reader's do: the same limit.
    if (request.text.size() > kDiagramByteLimit) return std::unexpected(std::string("that file is over 100 MB"));
    call.hand_off([&states = call.states, request = std::move(request)]() -> CommandResult {
        const std::string name = base::trim_white_space(request.name).empty() ? "Imported data model" : request.name;
        core::schema::SchemaTextAside aside;
        auto import = TRY_MAP(core::schema::import_schema_text(request.text, request.format, name, &aside),
                              core::model::fmt_core_error);
        const core::schema::LooseKeys& loose = aside.loose;
        std::vector<std::string> notes;
        // A flowchart brings architecture, not tables: a count of tables would only read "0".
        if (import.source != "mermaid") {
            const auto tables = std::ranges::count_if(import.elements, [](const core::model::Element& element) {
                return element.kind == core::vocabulary::ElementKind::table;
            });
            notes.insert(notes.begin(), fmt::format("Read {} table(s).", tables));
        }
        std::ranges::move(aside.notes, std::back_inserter(notes));
        const std::size_t read_notes = notes.size();
        // Keys for tables of an earlier import (a later file of a script set) go onto the model's
        // tables, which only the merge's own lock shows as they are.
        std::vector<std::string> placed;
        const auto place = [&](const core::model::Model& model, ImportBeforeMerge& into) {
            if (!loose.refs.empty() || !loose.primary_keys.empty())
                placed = core::schema::place_loose_keys(model, loose, into.change());
        };
        auto merged = TRY_MAP(merge_import_locked(states, std::move(import), std::move(notes), place),
                              core::model::fmt_core_error);
        merged.warnings.insert(merged.warnings.begin() + static_cast<std::ptrdiff_t>(read_notes), placed.begin(),
                               placed.end());
        return merged_import_reply(std::move(merged));
    });
    return std::string(kNullReply);
}

} // namespace quav::app::commands
