#include "app/commands/import_tail.hpp"

#include "app/review_switch.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/connectors/import_stats.hpp"
#include "core/draft/import_step.hpp"
#include "core/edit/history.hpp"
#include "core/merge/import_reply.hpp"
#include "core/ml/ml_code_relationships.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace quav::app::commands {

namespace {

// The merge of one import into `state` as one step (or a review draft), with the reply's parts.
core::model::CoreResult<core::merge::MergeSummary> merge_into(core::draft::DocumentState& state,
                                                              const core::merge::ImportResult& import,
                                                              core::draft::ReviewSyncs review,
                                                              const BeforeMerge& before_merge) {
    ImportBeforeMerge stepped(import);
    if (before_merge) before_merge(state.model, stepped);
    // Every import may bring code or models the other side of a link was waiting for.
    const core::merge::MergeSteps steps{.layout = {}, .link_ml_assets = core::ml::ml_code_relationships};
    return core::draft::import_into_document(state, stepped.import(), review, steps);
}

// The document's model and validation cache, the model's records shared, for a merge worked out
// beside it.
void take_copy(core::draft::DocumentState& work, const core::draft::DocumentState& document) {
    work.model = core::model::clone_model(document.model);
    work.validation = document.validation;
}

struct ImportCounts {
    std::size_t elements = 0;
    std::size_t relationships = 0;
};

// Whether the reply of `model`, the model the merge made, fits in the page. A large import's
// summary is written here, its records let go, as the reply writes it later; a small one's is
// counted as it would be written. The model's text is measured without being held: the reply
// writes it once, after the step is in. Only a model of many records can come near the limit.
core::model::CoreResult<void> fits_in_page(const core::model::Model& model, MergedImport& merged, bool large,
                                           ImportCounts counts, std::size_t longest_reply) {
    if (large) merged.written_summary = core::merge::summary_text(merged.summary);
    if (model.elements.size() + model.relationships.size() < core::merge::kLargeImport &&
        longest_reply >= kLongestPageText)
        return {};
    const std::size_t summary = large ? merged.written_summary.size() : base::json::to_text(merged.summary, base::json::Layout::compact).size();
    const std::size_t reply = snapshot_model_size(model) + summary;
    if (reply <= longest_reply) return {};
    constexpr double kMegabyte = 1e6;
    return std::unexpected(core::model::CoreError::invalid(fmt::format(
        "Nothing was added: with this import's {} elements and {} relationships the model's reply to the page "
        "would be {:.1f} MB, more than the {:.1f} MB the page can take in one reply. Import a smaller part at a "
        "time (for a code scan, a smaller folder or fewer files).",
        counts.elements, counts.relationships, static_cast<double>(reply) / kMegabyte,
        static_cast<double>(longest_reply) / kMegabyte)));
}

void finish(MergedImport& merged, const core::draft::DocumentState& document) {
    // The counts of an import that went into a review draft describe the draft: the reply says
    // that the model itself is as it was.
    if (const auto draft = merged.summary.draft; draft && *draft < document.model.drafts.size())
        merged.warnings.push_back(
            fmt::format("Went into the review draft \"{}\": the model changes when it is applied.",
                        document.model.drafts[*draft]->name));
    merged.snapshot = build_snapshot(document);
}

} // namespace

core::model::CoreResult<MergedImport> merge_import_locked(AppStates& states, core::merge::ImportResult import,
                                                          std::vector<std::string> warnings,
                                                          const BeforeMerge& before_merge, std::size_t longest_reply) {
    MergedImport merged;
    merged.warnings = std::move(warnings);
    // The merge and the layout of its views are worked out on a copy of the document, and the
    // lock is taken again only to put the step in: a deep or large import merged under the lock
    // kept `snapshot` and the recovery copy waiting for minutes. A copy of the model shares its
    // records, so it costs a pointer per element.
    core::draft::DocumentState work;
    core::model::Model before;
    std::uint64_t revision = 0;
    core::draft::ReviewSyncs review = review_switch();
    {
        auto document = states.document.lock();
        before = core::model::clone_model(document->model);
        take_copy(work, *document);
        revision = document->revision;
        // An open draft takes every import as it comes, never into a review draft.
        if (document->stash) review = core::draft::ReviewSyncs::off;
    }
    // The merge leaves the import as it is, for the rare document that changed meanwhile (a second
    // import finishing first): the import is then merged again, under the lock, into what the
    // document holds by then.
    const bool large = core::merge::large_import(import);
    const ImportCounts counts{.elements = import.elements.size(), .relationships = import.relationships.size()};
    merged.summary = TRY(merge_into(work, import, review, before_merge));
    TRY(fits_in_page(work.model, merged, large, counts, longest_reply));
    // The model the step put in, its records shared, for the validation below.
    core::model::Model after;
    {
        auto document = states.document.lock();
        if (document->revision != revision || !(document->model == before)) {
            work = core::draft::DocumentState();
            take_copy(work, *document);
            if (document->stash) review = core::draft::ReviewSyncs::off;
            merged.summary = TRY(merge_into(work, import, review, before_merge));
            TRY(fits_in_page(work.model, merged, large, counts, longest_reply));
        }
        if (!work.undo.empty()) {
            core::model::Model replaced = std::move(document->model);
            document->model = std::move(work.model);
            static_cast<void>(
                core::edit::record_change(*document, std::move(replaced), std::move(work.undo.back().label)));
        }
        after = core::model::clone_model(document->model);
    }
    // The step is in: the import goes before the validation's indexes are made, which would
    // otherwise come on top of it.
    import = core::merge::ImportResult();
    if (large) core::release_free_memory();
    // The reply's issues of the new model, found now, outside the lock, so that the snapshot
    // under it finds them.
    if (work.validation) static_cast<void>(work.validation->validate(after));
    after = core::model::Model();
    {
        auto document = states.document.lock();
        finish(merged, *document);
    }
    // The validation's working memory is gone, and the heap keeps its pages; the reply's text,
    // as large as the document, is written into storage of its own and would come on top of them.
    if (large) core::release_free_memory();
    return merged;
}

void write_import_stats(base::json::Writer& writer, const std::vector<std::string>& warnings) {
    base::json::write(writer, core::connectors::ImportStats{.warnings = warnings});
}

void write_merged_import(base::json::Writer& writer, MergedImport merged) {
    core::merge::ImportReply reply;
    reply.summary = std::move(merged.summary);
    reply.written_summary = std::move(merged.written_summary);
    reply.snapshot = [&](base::json::Writer& out) { write_document_snapshot(out, merged.snapshot); };
    reply.stats = [&](base::json::Writer& out) { write_import_stats(out, merged.warnings); };
    core::merge::write_import_reply(writer, std::move(reply));
}

ReplyBody merged_import_reply(MergedImport merged) {
    return written_as_sent([merged = std::move(merged)](base::json::Writer& writer) mutable {
        write_merged_import(writer, std::move(merged));
    });
}

} // namespace quav::app::commands
