// An import brought into the open document: the merge of this folder run by the document step
// that records it (one undoable "Import from {source}", or a review draft for a re-sync when the
// user reviews re-syncs; import_review.hpp). The summary comes back with the merge's
// counts, the change description and the review draft's index.
//
// The caller holds the document lock for the whole call.
#pragma once

#include "core/draft/document_state.hpp"
#include "core/draft/import_review.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/merge_model.hpp"
#include "core/merge/merge_summary.hpp"
#include "core/model/core_error.hpp"

namespace quav::core::draft {

[[nodiscard]] model::CoreResult<merge::MergeSummary> import_into_document(DocumentState& state,
                                                                          const merge::ImportResult& import,
                                                                          ReviewSyncs review,
                                                                          const merge::MergeSteps& steps = {});

} // namespace quav::core::draft
