// The open-draft stash. A draft is edited in place of the model: while one is open, the
// document's working model is the draft's own model with a history of its own, and the main
// model waits aside in the stash together with its undo and redo stacks. Closing the draft
// stores its work in its record and brings the main model and its history back; saving while
// a draft is open writes the main model with the draft's latest state inside it.
//
// The operations are generic over the document state, so the edit engine's document can use
// them as it stands. What they need of it (`DraftDocument`): a working `model`, `undo` and
// `redo` stacks of one history type (any default-constructible, movable list, such as a
// vector of history entries), a `stash` of that history type and a `dirty` flag.
//
// The draft's work is never dropped. The stash remembers which draft record it opened, so
// closing or saving writes into that draft even when the list moved meanwhile, and when that
// draft has left the list it is put back at the end holding the work. Versions saved while the
// draft is open are part of that work: the draft's text keeps them, and opening reads them back.
#pragma once

#include "base/try.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace quav::core::draft {

template <class History>
struct DraftStash {
    model::Model main;
    History main_undo;
    History main_redo;
    std::size_t draft_index = 0; // position of the open draft in `main.drafts`
    // The draft's record as it stood when it was opened: how closing and saving find it.
    model::Shared<model::Draft> opened;
};

template <class State>
concept DraftDocument = requires(State& state) {
    requires std::same_as<decltype(state.model), model::Model>;
    requires std::same_as<decltype(state.undo), decltype(state.redo)>;
    requires std::default_initializable<decltype(state.undo)>;
    requires std::same_as<decltype(state.stash), std::optional<DraftStash<decltype(state.undo)>>>;
    requires std::same_as<decltype(state.dirty), bool>;
};

// A copy of `model` with empty versions and drafts lists: the form in which models are
// compared and merged, and written as a draft's texts.
[[nodiscard]] model::Model model_without_history(const model::Model& model);

// The pretty document text of `model` without its versions and drafts: the form of a draft's
// `base` text, and of its `model` text while no version was saved in the draft.
[[nodiscard]] std::string text_without_history(const model::Model& model);

// The `model` text of an open draft whose working model is `working`: its pretty document text
// without drafts, keeping the versions saved while the draft was open.
[[nodiscard]] std::string draft_text(const model::Model& working);

// Stores `draft_text(working)` as the `model` text of the open draft of `main`:
// the draft `opened` at `index`, or wherever it moved, or appended again when it has gone.
// True when `main` changed.
bool store_draft_work(model::Model& main, std::size_t index, const model::Shared<model::Draft>& opened,
                      const model::Model& working);

// Reads the model of the draft at `index` of `main` as the working model of an open draft,
// without drafts and with the versions its text holds. NotFound "draft {index + 1}" when there
// is no such draft; the text's own reading error otherwise.
[[nodiscard]] model::CoreResult<model::Model> read_draft_model(const model::Model& main, std::size_t index);

// The main model: the stashed one while a draft is open, else the working model.
template <DraftDocument State>
[[nodiscard]] const model::Model& main_model(const State& state) {
    return state.stash ? state.stash->main : state.model;
}

// What a file or the recovery copy must hold: the main model, with the open draft's latest
// state stored in its record. Leaves the state as it is.
template <DraftDocument State>
[[nodiscard]] model::Model model_for_save(const State& state) {
    if (!state.stash) return model::clone_model(state.model);
    model::Model copy = model::clone_model(state.stash->main);
    store_draft_work(copy, state.stash->draft_index, state.stash->opened, state.model);
    return copy;
}

// Ends the open draft, if any: stores its work in its record (marking the document dirty when
// the stored text changes), makes the main model the working model again and puts back the
// main history; the draft's own history is dropped. Without an open draft nothing changes.
template <DraftDocument State>
void close_draft(State& state) {
    if (!state.stash) return;
    auto stash = std::move(*state.stash);
    state.stash.reset();
    if (store_draft_work(stash.main, stash.draft_index, stash.opened, state.model)) state.dirty = true;
    state.model = std::move(stash.main);
    state.undo = std::move(stash.main_undo);
    state.redo = std::move(stash.main_redo);
}

// Makes the draft at `index` of the main model the working model, with an empty history; the
// main model and its history go into the stash. Opening the draft that is already open changes
// nothing; another open draft is closed first, before `index` is looked at. Fails with
// NotFound "draft {index + 1}" or with the draft text's reading error, and then no draft is
// open. Neither the dirty flag nor anything else of the document changes.
template <DraftDocument State>
[[nodiscard]] model::CoreResult<void> open_draft(State& state, std::size_t index) {
    if (state.stash && state.stash->draft_index == index) return {};
    close_draft(state);
    model::Model draft_model = TRY(read_draft_model(state.model, index));

    using History = decltype(state.undo);
    model::Shared<model::Draft> opened = state.model.drafts[index];
    state.stash.emplace(DraftStash<History>{std::move(state.model), std::move(state.undo), std::move(state.redo), index,
                                            std::move(opened)});
    state.model = std::move(draft_model);
    state.undo = History{};
    state.redo = History{};
    return {};
}

} // namespace quav::core::draft
