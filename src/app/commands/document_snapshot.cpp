#include "app/commands/document_snapshot.hpp"

#include "app/commands/snapshot_text.hpp"

#include "base/shares.hpp"
#include "core/draft/stash.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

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

// The working model as the pages receive it: the whole-model texts of versions, drafts and runs
// left out, and `drafts` (the main model's while a draft is open) in the place of its own.
model::Model model_as_sent(const model::Model& working, const model::SharedList<model::Draft>& drafts) {
    model::Model sent = model::clone_model(working);
    drop_version_texts(sent.versions);
    sent.drafts = drafts_without_texts(drafts);
    drop_table_snapshots(sent.assessments);
    return sent;
}

// The length of the compact text of `records` as a list ("[a,b]"), written a piece at a time in
// shares over the cores the process may use: the model of a large code scan is measured in a
// quarter of the time one thread takes to write it, and a program started on four of the
// machine's cores no longer runs a thread for each of the others beside them.
template <class T>
std::size_t list_text_size(const model::SharedList<T>& records) {
    constexpr std::size_t kPiece = 4096;
    std::atomic<std::size_t> size = 2 + (records.empty() ? 0 : records.size() - 1);
    base::in_shares(records.size(), kPiece, [&records, &size](std::size_t from, std::size_t to) {
        std::size_t share_size = 0;
        for (; from < to; from += kPiece) {
            base::json::Writer piece(base::json::Layout::compact, 1 << 16);
            for (std::size_t i = from; i < std::min(to, from + kPiece); ++i) base::json::write(piece, *records[i]);
            share_size += piece.text().size();
        }
        size += share_size;
    });
    return size;
}

} // namespace

std::size_t snapshot_model_size(const model::Model& model) {
    model::Model rest = model_as_sent(model, model.drafts);
    const std::size_t lists = list_text_size(rest.elements) + list_text_size(rest.relationships);
    rest.elements.clear();
    rest.relationships.clear();
    base::json::Writer writer;
    base::json::write(writer, rest);
    // The two empty lists' "[]" stand in the rest for the lists measured apart.
    return writer.text().size() - 4 + lists;
}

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
    // While a draft is open the working model has no drafts of its own; the pages still list the
    // main model's drafts.
    snapshot.model = model_as_sent(document.model, core::draft::main_model(document).drafts);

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
