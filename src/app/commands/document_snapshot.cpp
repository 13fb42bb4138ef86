#include "app/commands/document_snapshot.hpp"

#include "app/commands/snapshot_text.hpp"

#include "core/draft/stash.hpp"

namespace quav::app::commands {

namespace model = core::model;

namespace {

// Version snapshots and draft texts are whole model documents each; sending them would make
// every reply as large as the document times its history. Records that already hold empty
// texts are kept as they are, so nothing is copied for them.
void drop_version_texts(model::SharedList<model::Version>& versions) {
    for (auto& version : versions) {
        if (version->snapshot.empty()) continue;
        model::edit(version, [](model::Version& v) { v.snapshot.clear(); });
    }
}

model::SharedList<model::Draft> drafts_without_texts(const model::SharedList<model::Draft>& drafts) {
    model::SharedList<model::Draft> out = drafts;
    for (auto& draft : out) {
        if (draft->base.empty() && draft->model.empty()) continue;
        model::edit(draft, [](model::Draft& d) {
            d.base.clear();
            d.model.clear();
        });
    }
    return out;
}

void drop_table_snapshots(core::model::Store& store) {
    for (auto& run : store.runs) {
        if (!run->snapshot.empty()) model::edit(run, [](core::model::Run& r) { r.snapshot.clear(); });
    }
}

} // namespace

const base::json::RecordDesc& json_record(const DocumentSnapshot*) {
    using base::json::field;
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("DocumentSnapshot", {
                                                        field<&DocumentSnapshot::model>("model", Need::required),
                                                        field<&DocumentSnapshot::path>("path", Need::optional),
                                                        field<&DocumentSnapshot::dirty>("dirty", Need::required),
                                                        field<&DocumentSnapshot::can_undo>("can_undo", Need::required),
                                                        field<&DocumentSnapshot::can_redo>("can_redo", Need::required),
                                                        field<&DocumentSnapshot::history>("history", Need::required),
                                                        field<&DocumentSnapshot::issues>("issues", Need::required),
                                                        field<&DocumentSnapshot::draft>("draft", Need::optional),
                                                    });
    return desc;
}

DocumentSnapshot build_snapshot(const core::draft::DocumentState& document) {
    DocumentSnapshot snapshot;
    snapshot.model = model::clone_model(document.model);
    drop_version_texts(snapshot.model.versions);
    // While a draft is open the working model has no drafts of its own; the pages still list the
    // main model's drafts.
    snapshot.model.drafts = drafts_without_texts(core::draft::main_model(document).drafts);
    drop_table_snapshots(snapshot.model.assessments);

    if (document.path) snapshot.path = document.path->string();
    snapshot.dirty = document.dirty;
    snapshot.can_undo = !document.undo.empty();
    snapshot.can_redo = !document.redo.empty();
    snapshot.history = core::edit::history_labels(document);
    snapshot.issues = core::draft::current_issues(document);
    if (document.stash) snapshot.draft = document.stash->draft_index;
    return snapshot;
}

void write_document_snapshot(base::json::Writer& writer, const DocumentSnapshot& snapshot) {
    base::json::write(writer, snapshot);
}

std::string document_snapshot_json(const DocumentSnapshot& snapshot) {
    std::string out;
    append_snapshot_text(out, snapshot);
    return out;
}

} // namespace quav::app::commands
