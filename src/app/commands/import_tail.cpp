#include "app/commands/import_tail.hpp"

#include "app/review_switch.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "core/connectors/import_stats.hpp"
#include "core/merge/import_reply.hpp"
#include "core/draft/import_step.hpp"
#include "core/ml/ml_code_relationships.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

core::model::CoreResult<MergedImport> merge_import_locked(AppStates& states, core::merge::ImportResult import,
                                                          std::vector<std::string> warnings,
                                                          const BeforeMerge& before_merge) {
    MergedImport merged;
    merged.warnings = std::move(warnings);
    auto document = states.document.lock();
    if (before_merge) before_merge(document->model, import);
    // Every import may bring code or models the other side of a link was waiting for.
    const core::merge::MergeSteps steps{.layout = {}, .link_ml_assets = core::ml::ml_code_relationships};
    merged.summary = TRY(core::draft::import_into_document(*document, std::move(import), review_switch(), steps));
    // The counts of an import that went into a review draft describe the draft: the reply says
    // that the model itself is as it was.
    if (const auto draft = merged.summary.draft; draft && *draft < document->model.drafts.size())
        merged.warnings.push_back(fmt::format("Went into the review draft \"{}\": the model changes when it is applied.",
                                              document->model.drafts[*draft]->name));
    merged.snapshot = build_snapshot(*document);
    return merged;
}

void write_import_stats(base::json::Writer& writer, const std::vector<std::string>& warnings) {
    base::json::write(writer, core::connectors::ImportStats{.warnings = warnings});
}

void write_merged_import(base::json::Writer& writer, const MergedImport& merged) {
    core::merge::ImportReply reply;
    reply.summary = merged.summary;
    reply.snapshot = [&](base::json::Writer& out) { write_document_snapshot(out, merged.snapshot); };
    reply.stats = [&](base::json::Writer& out) { write_import_stats(out, merged.warnings); };
    core::merge::write_import_reply(writer, reply);
}

} // namespace quav::app::commands
