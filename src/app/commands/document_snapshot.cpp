#include "app/commands/document_snapshot.hpp"

#include "app/commands/snapshot_text.hpp"

#include "base/json/written_in_shares.hpp"
#include "base/shares.hpp"
#include "core/draft/stash.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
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

// The members of a model the pages receive otherwise than it holds them, in a model of their
// own: its versions, drafts and runs without their whole-model texts, and `drafts` (the main
// model's while a draft is open) in the place of its own. Every other member goes as it is.
constexpr std::array<std::string_view, 3> kChangedAsSent = {"versions", "drafts", "assessments"};

model::Model changed_as_sent(const model::Model& working, const model::SharedList<model::Draft>& drafts) {
    model::Model changed;
    changed.versions = working.versions;
    drop_version_texts(changed.versions);
    changed.drafts = drafts_without_texts(drafts);
    changed.assessments = working.assessments;
    drop_table_snapshots(changed.assessments);
    return changed;
}

// The working model as the pages receive it.
model::Model model_as_sent(const model::Model& working, const model::SharedList<model::Draft>& drafts) {
    model::Model sent = model::clone_model(working);
    model::Model changed = changed_as_sent(working, drafts);
    sent.versions = std::move(changed.versions);
    sent.drafts = std::move(changed.drafts);
    sent.assessments = std::move(changed.assessments);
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

// From this many records in its two long lists on, a model's text is written a piece on each
// core; below it, threads would cost more than they save.
constexpr std::size_t kWrittenInShares = 50'000;

// A model's records a few thousand at a time on every core: on one thread the million lines of
// a code scan's reply held the rest of the cores idle for the last quarter of a second of the
// command.
constexpr std::size_t kRecordsInAPiece = 2048;

void write_model_in_shares(base::json::Writer& writer, const model::Model& model) {
    base::json::write_record_with(writer, model, [&](const base::json::FieldEntry& field) {
        const std::string_view key = field.key;
        if (key == "elements") base::json::write_list_in_shares(writer, model.elements, kRecordsInAPiece);
        else if (key == "relationships") base::json::write_list_in_shares(writer, model.relationships, kRecordsInAPiece);
        else return false;
        return true;
    });
}

} // namespace

std::size_t snapshot_model_size(const model::Model& model) {
    const std::size_t lists = list_text_size(model.elements) + list_text_size(model.relationships);
    // The rest is written from the model itself, the members sent otherwise from a model of their
    // own: a copy of the whole model took a count on each of a code scan's million records and
    // gave it back, on one thread.
    const model::Model changed = changed_as_sent(model, model.drafts);
    base::json::Writer writer;
    base::json::write_record_with(writer, model, [&](const base::json::FieldEntry& field) {
        if (field.key == "elements" || field.key == "relationships") {
            writer.begin_array();
            writer.end_array();
            return true;
        }
        if (std::ranges::find(kChangedAsSent, field.key) == kChangedAsSent.end()) return false;
        field.write(writer, &changed);
        return true;
    });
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
    const model::Model& model = snapshot.model;
    if (model.elements.size() + model.relationships.size() < kWrittenInShares) {
        base::json::write(writer, snapshot);
        return;
    }
    base::json::write_record_with(writer, snapshot, [&](const base::json::FieldEntry& field) {
        if (field.key != "model") return false;
        write_model_in_shares(writer, model);
        return true;
    });
}

std::string document_snapshot_json(const DocumentSnapshot& snapshot) {
    std::string out;
    append_snapshot_text(out, snapshot);
    return out;
}

} // namespace quav::app::commands
