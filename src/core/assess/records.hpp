// The assessment's stored records under the assessment's own names. They live in the model
// room, because every document carries them under `assessments` and the model must read and
// write them without knowing the assessment that fills them.
#pragma once

#include "core/model/assessment_store.hpp"

namespace quav::core::assess {

using model::Change;
using model::ChangeKind;
using model::CopyKind;
using model::Decision;
using model::Depth;
using model::Evidence;
using model::find_run;
using model::find_run_slot;
using model::finite_score;
using model::read_scope;
using model::Run;
using model::Scope;
using model::ScopeKind;
using model::SnapColumn;
using model::SnapTable;
using model::Store;
using model::Suggestion;
using model::SuggestionKind;
using model::Summary;
using model::Tier;
using model::write_scope;

} // namespace quav::core::assess
