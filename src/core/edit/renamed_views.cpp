#include "core/edit/renamed_views.hpp"

#include "core/model/shared_record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>

namespace quav::core::edit {

namespace {

// The names and descriptions the views opened for an element are made with, the element's
// name standing where "{}" is. Only forms that hold nothing but the name are here: the others
// (counts, hops, the kind's label) cannot be told apart from words a user typed.
constexpr std::string_view kOpenedViewNames[] = {"{}", "{} · context", "Lineage · {}", "Calls · {}"};
constexpr std::string_view kOpenedViewDescriptions[] = {
    "{} and everything it connects to.", "Who calls, uses or changes {} and what it calls, two hops each way."};
constexpr std::string_view kInsidePrefix = "Inside {} (";

// The form that `text` matches with `old_name` in it, written again with `new_name`; none when
// no form matches.
std::optional<std::string> renamed_form(std::span<const std::string_view> forms, std::string_view text,
                                        std::string_view old_name, std::string_view new_name) {
    for (std::string_view form : forms) {
        if (text == fmt::format(fmt::runtime(form), old_name)) return fmt::format(fmt::runtime(form), new_name);
    }
    return std::nullopt;
}

} // namespace

void follow_renamed_element(model::Model& model, std::string_view element_id, std::string_view old_name,
                            std::string_view new_name) {
    if (old_name == new_name) return;
    const std::string ids[] = {fmt::format("view-open-{}", element_id), fmt::format("view-lineage-{}", element_id),
                               fmt::format("view-calls-{}", element_id)};
    const std::string old_inside = fmt::format(fmt::runtime(kInsidePrefix), old_name);
    for (auto& slot : model.views) {
        if (std::find(std::begin(ids), std::end(ids), slot->id) == std::end(ids)) continue;
        auto name = renamed_form(kOpenedViewNames, slot->name, old_name, new_name);
        auto description = renamed_form(kOpenedViewDescriptions, slot->description, old_name, new_name);
        if (!description && slot->description.starts_with(old_inside) && slot->description.ends_with(").")) {
            description =
                fmt::format(fmt::runtime(kInsidePrefix), new_name) + slot->description.substr(old_inside.size());
        }
        if (!name && !description) continue;
        model::edit(slot, [&](model::View& view) {
            if (name) view.name = std::move(*name);
            if (description) view.description = std::move(*description);
        });
    }
}

} // namespace quav::core::edit
