// Bytes as what an AI application outside the program sends through the MCP endpoint: a
// `changes` list for propose_changes, and the same text as a read tool's input. Trying the
// proposal must leave the open model untouched and give either a preview or an error, and the
// read tools must answer or refuse, never crash, whatever the text says.
#include "base/json/parse.hpp"
#include "core/assist/proposal.hpp"
#include "core/assist/read_tools.hpp"
#include "core/sample/sample_model.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace assist = quav::core::assist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quav::core::model::Model open = quav::core::sample::sample_model();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto changes = assist::read_change_list_text(text)) {
        const auto preview = assist::make_proposal(open, *changes);
        require(preview.error.empty() || (preview.lines.empty() && preview.views.empty()),
                "a failed proposal previews nothing");
        require(preview.new_issues.size() <= assist::kMostNewIssues, "at most twenty new issues");
        require(!assist::describe_proposal("m1", preview).empty(), "every proposal is described");
    }
    require(open == quav::core::sample::sample_model(), "the open model is never changed");
    if (const auto input = quav::base::json::parse(text)) {
        for (const auto* tool : {"search_elements", "get_element", "get_view"})
            (void)assist::run_read_tool(open, tool, *input);
    }
    return 0;
}
