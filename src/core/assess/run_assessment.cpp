/*
 * Carries out one assessment of a model and stores the result as a new run. It snapshots the
 * tables in scope, compares them with the last run over the same scope, applies what the changes
 * imply to the model, then gathers, merges and filters suggestions before it counts and stores
 * them. The order matters: suggestions are looked for after confirmed renames have been followed,
 * and the counts are taken once the list is final. The model is edited in place, and the caller
 * gets back the id of the new run.
 */
#include "core/assess/assessment.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/assess/change_detection.hpp"
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"
#include "core/assess/predicates.hpp"
#include "core/assess/scoring.hpp"
#include "core/datamodel/column_rename.hpp"
#include "core/model/assess_property_keys.hpp"
#include "core/model/ids.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace quav::core::assess {

namespace {

constexpr std::string_view kNoStableIds =
    "No stable column ids in scope: renames can be proposed but not confirmed. Re-scan Snowflake with "
    "ACCOUNT_USAGE access (COLUMN_ID), or re-sync Databricks tables that have Delta column mapping on.";
constexpr std::string_view kNoProfilingYet = "Profiling is not available yet; this run used metadata and lineage.";

// Searches from the newest run backwards. Runs whose snapshot is empty are passed over, as they
// offer nothing to compare with. The pointer refers into the store and is valid only until the
// list of runs changes.
const Run* previous_run(const Store& store, const Scope& scope) {
    for (auto it = store.runs.rbegin(); it != store.runs.rend(); ++it) {
        if ((*it)->scope == scope && !(*it)->snapshot.empty()) return it->get();
    }
    return nullptr;
}

// References made by accepting a suggestion whose column was dropped and created again: the
// key may no longer hold, so it is marked stale and drawn dotted.
void mark_stale_references(model::Model& model, const Change& change) {
    for (auto& slot : model.relationships) {
        if (!is_assessment_reference(change.table, *slot)) continue;
        // The changed table may be either end of the reference, and the end decides which property
        // holds the column name to compare.
        const std::string_view key = slot->source == change.table ? "assess.from_column" : "assess.to_column";
        const auto column = slot->properties.find(key);
        // A reference without that property, or one on another column of the same table, is left
        // as it is.
        if (column == slot->properties.end() || !base::ascii_equal_ignoring_case(column->second, change.after)) continue;
        model::edit(slot, [&](model::Relationship& line) {
            line.properties.insert_or_assign(std::string(model::kAssessStale),
                                             fmt::format("{} was dropped and re-added", change.after));
            line.properties.insert_or_assign(std::string(model::kStyleDash), "dotted");
        });
    }
}

// The id is built from the table and both column names, with the names in lower case, so a
// decision on it still matches when a later scan reports other casing. Table t1 with CUST_ID
// dropped and CUSTOMER_ID added gives "rename:t1|cust_id>customer_id". Score and tier are written
// by hand and have to agree with the evidence: a single weight of 0.6 scores 0.6, which is
// probable.
Suggestion rename_suggestion(const Change& change) {
    return Suggestion{
        .id = fmt::format("rename:{}|{}>{}", change.table, base::to_lower(change.before), base::to_lower(change.after)),
        .kind = SuggestionKind::rename,
        .source = change.table,
        .source_column = change.before,
        .target = {},
        .target_column = change.after,
        .score = 0.6,
        .tier = Tier::probable,
        .evidence = {Evidence{"position", 0.6,
                              fmt::format("{} was dropped and {} added at the same position with the same type",
                                          change.before, change.after)}},
        .hop = std::nullopt,
        .note = "No stable column id from the platform, so this rename needs confirming",
        .source_identity = {},
        .target_identity = {},
    };
}

Summary summarise(const model::Model& model, const std::vector<std::string>& ids, const std::vector<SnapTable>& snapshot,
                  const std::vector<Change>& changes, std::size_t suggestions) {
    Summary summary;
    summary.tables = snapshot.size();
    for (const SnapTable& table : snapshot) {
        summary.columns += table.columns.size();
        summary.stable_columns += std::ranges::count_if(table.columns, &SnapColumn::stable);
    }
    // Holds views of the strings in ids, so ids must outlive the set.
    const std::unordered_set<std::string_view> in_scope(ids.begin(), ids.end());
    // A reference counts by its source table alone; its target may lie outside the scope.
    summary.known_keys = std::ranges::count_if(model.relationships, [&](const auto& line) {
        return line->kind == model::RelKind::references && in_scope.contains(line->source);
    });
    summary.confirmed_renames = std::ranges::count(changes, ChangeKind::rename_confirmed, &Change::kind);
    summary.proposed_renames = std::ranges::count(changes, ChangeKind::rename_proposed, &Change::kind);
    summary.suggestions = suggestions;
    return summary;
}

} // namespace

model::CoreResult<std::string> run_assessment(model::Model& model, const RunOptions& options) {
    const Rules rules = load_rules(model);
    // An error here returns before the model's tables are compared or any run is stored.
    const std::vector<std::string> ids = TRY(resolve_scope_elements(model, options.scope));

    const std::string at = options.at.empty() ? model::now_timestamp() : options.at;

    // Taken before renames are followed, so it records the tables as this run found them.
    std::vector<SnapTable> snapshot = snapshot_tables(model, ids);
    const Run* previous = previous_run(model.assessments, options.scope);
    std::optional<std::string> previous_id;
    std::vector<Change> changes;
    // The first run over a scope has no baseline, so it reports no changes and proposes no
    // renames.
    if (previous != nullptr) {
        previous_id = previous->id;
        changes = detect_changes(previous->snapshot, snapshot);
    }

    // Followed across the whole list before anything below reads the model, so the detectors work
    // with the new column names.
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::rename_confirmed) {
            datamodel::follow_column_rename(model, change.table, change.before, change.after);
        }
    }
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::replaced) mark_stale_references(model, change);
    }

    // The last argument is true for every depth beyond metadata.
    std::vector<Suggestion> suggestions = detect_star_schema(model, rules, ids, options.depth != Depth::metadata);
    if (options.depth != Depth::metadata) {
        for (Suggestion& copy : find_same_shape_tables(model, ids)) suggestions.push_back(std::move(copy));
        // Merging by id lets separate findings strengthen one suggestion: a key listed at 0.25
        // that gains a new signal of 0.6 comes to 1 - 0.75 * 0.4 = 0.7.
        for (Suggestion& key : lineage_copy_key_evidence(model, ids)) merge_suggestion(suggestions, std::move(key));
        for (Suggestion& key : join_evidence(model, rules, ids)) merge_suggestion(suggestions, std::move(key));
        const DeclaredKeys declared = declared_keys(model);
        // Drops foreign keys the model already declares. The column is lowered to build the lookup
        // key, and the target column plays no part in the match.
        std::erase_if(suggestions, [&](const Suggestion& s) {
            return s.kind == SuggestionKind::foreign_key &&
                   declared.contains(DeclaredKey{s.source, base::to_lower(s.source_column), s.target});
        });
    }
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::rename_proposed) suggestions.push_back(rename_suggestion(change));
    }
    // Accepted and rejected suggestions are both left out, so a question once answered is not
    // asked again. The set holds views into the stored decisions, which must stay unchanged while
    // it is in use.
    std::unordered_set<std::string_view> decided;
    for (const Decision& decision : model.assessments.decisions) decided.insert(decision.suggestion);
    std::erase_if(suggestions, [&](const Suggestion& s) { return decided.contains(s.id); });
    // Runs after all merging, so a weak suggestion has had its chance to rise above hint.
    if (!options.include_hints) std::erase_if(suggestions, [](const Suggestion& s) { return s.tier == Tier::hint; });
    sort_suggestions(suggestions);

    std::string by = run_author(options.by);
    // Must come before the moves into the new run, which leave snapshot, changes and suggestions
    // without dependable content. The suggestion count is the one left after filtering.
    Summary summary = summarise(model, ids, snapshot, changes, suggestions.size());
    std::vector<std::string> notes;
    // A scope without columns gets no note, since there the absence of stable ids says nothing
    // about the platform.
    if (summary.columns > 0 && summary.stable_columns == 0) notes.emplace_back(kNoStableIds);
    if (options.depth == Depth::profiling) notes.emplace_back(kNoProfilingYet);

    std::string id = model::new_id(model, "assess");
    // Compared with the stored runs directly, so the new id is unique among them whatever new_id
    // itself checks.
    while (std::ranges::any_of(model.assessments.runs, [&](const model::Shared<Run>& run) { return run->id == id; })) {
        id = model::new_id(model, "assess");
    }
    Store& store = model.assessments;
    // Only the newest run of a scope keeps its snapshot, which is the one the next run compares
    // with. This has to happen before the new run is added, or its own snapshot would be cleared
    // as well.
    for (model::Shared<Run>& earlier : store.runs) {
        if (earlier->scope == options.scope && !earlier->snapshot.empty()) {
            model::edit(earlier, [](Run& run) { run.snapshot.clear(); });
        }
    }
    store.runs.push_back(model::share(Run{
        .id = id,
        .at = at,
        .by = std::move(by),
        .scope = options.scope,
        .depth = options.depth,
        .previous = std::move(previous_id),
        .snapshot = std::move(snapshot),
        .changes = std::move(changes),
        .suggestions = std::move(suggestions),
        .summary = summary,
        .notes = std::move(notes),
    }));
    // The limit covers runs of all scopes together and removes from the front, where the oldest
    // are. A scope that has not been assessed for a long time can therefore lose its baseline and
    // start again without changes.
    if (store.runs.size() > kRunsKept) {
        store.runs.erase(store.runs.begin(), store.runs.end() - static_cast<std::ptrdiff_t>(kRunsKept));
    }
    return id;
}

} // namespace quav::core::assess
