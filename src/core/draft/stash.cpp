#include "core/draft/stash.hpp"

#include "base/try.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>

namespace quav::core::draft {

using model::Draft;
using model::Model;
using model::Shared;

namespace {

// A draft is known by when it was made and what made it; its name and note are kept too.
bool same_draft(const Draft& a, const Draft& b) {
    return a.created_at == b.created_at && a.name == b.name && a.source == b.source;
}

// Where the opened draft stands now. The index is where it stood at opening; the record
// there must still be that draft, or the work would overwrite another draft's model.
std::optional<std::size_t> find_opened(const model::SharedList<Draft>& drafts, std::size_t index,
                                       const Shared<Draft>& opened) {
    if (!opened) return index < drafts.size() ? std::optional(index) : std::nullopt;
    if (index < drafts.size() && (drafts[index] == opened || same_draft(*drafts[index], *opened))) return index;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        if (drafts[i] == opened) return i;
    }
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        if (same_draft(*drafts[i], *opened)) return i;
    }
    return std::nullopt;
}

} // namespace

Model model_without_history(const Model& model) {
    Model bare = model::clone_model(model);
    bare.versions.clear();
    bare.drafts.clear();
    return bare;
}

std::string text_without_history(const Model& model) { return model::model_to_json(model_without_history(model)); }

std::string draft_text(const Model& working) {
    // A draft never holds drafts, but the versions saved while it was open are its own work:
    // dropping them here would lose them without a word on the next close or save. A draft
    // without versions of its own gets exactly the text without history.
    if (working.drafts.empty()) return model::model_to_json(working);
    Model bare = model::clone_model(working);
    bare.drafts.clear();
    return model::model_to_json(bare);
}

bool store_draft_work(Model& main, std::size_t index, const Shared<Draft>& opened, const Model& working) {
    std::string text = draft_text(working);
    if (auto at = find_opened(main.drafts, index, opened)) {
        if (main.drafts[*at]->model == text) return false;
        model::edit(main.drafts[*at], [&](Draft& draft) { draft.model = std::move(text); });
        return true;
    }
    // The draft left the list while it was open. Its work exists nowhere else, so it comes
    // back as it was opened, holding that work, rather than vanish with the working model.
    if (!opened) return false;
    Draft restored = *opened;
    restored.model = std::move(text);
    main.drafts.push_back(model::share(std::move(restored)));
    return true;
}

model::CoreResult<Model> read_draft_model(const Model& main, std::size_t index) {
    if (index >= main.drafts.size()) {
        return std::unexpected(model::CoreError::not_found(fmt::format("draft {}", index + 1)));
    }
    Model read = TRY(model::read_model_json(main.drafts[index]->model));
    read.drafts.clear();
    return read;
}

} // namespace quav::core::draft
