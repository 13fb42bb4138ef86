/*
 * Renames the given tables and entities and their columns in a working copy of the model, and puts
 * the copy in place of the original once all ids are handled. For each element the new names are
 * first worked out from the unchanged record, then written in one edit, and last the texts that
 * name the columns are rewritten. The list of renames made in the first step drives both later
 * ones.
 */
#include "core/datamodel/naming_standard.hpp"

#include "core/datamodel/column_rename.hpp"
#include "core/model/lookup.hpp"
#include "core/model/shared_record.hpp"
#include "core/naming/naming_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace quav::core::datamodel {

using naming::apply_case_style;
using naming::CaseStyle;
using naming::key_name_template;
using naming::NamingSettings;
using naming::read_naming_settings;
using naming::strip_key_suffix;

model::CoreResult<std::string> apply_naming_standard(model::Model& original, std::span<const std::string> elements) {
    // An unknown id can turn up after earlier elements were renamed; returning then drops this
    // copy and leaves the original untouched.
    model::Model model = original;
    const NamingSettings settings = read_naming_settings(model);
    std::size_t changes = 0;
    for (const std::string& id : elements) {
        const auto at = model::element_index(model, id);
        if (!at) return std::unexpected(model::CoreError::not_found(fmt::format("element '{}'", id)));
        const model::Shared<model::Element> element = model.elements[*at];
        CaseStyle name_style = CaseStyle::keep;
        CaseStyle column_style = CaseStyle::keep;
        if (element->kind == model::ElementKind::table) name_style = settings.tables, column_style = settings.columns;
        else if (element->kind == model::ElementKind::entity) name_style = column_style = settings.entities;
        else continue;

        const std::string new_name = apply_case_style(element->name, name_style);
        std::optional<std::string> key_name;
        // The template gives one name, so it serves only a table with exactly one primary key
        // column. It is filled with the table's new name, not its old one.
        if (element->kind == model::ElementKind::table &&
            std::ranges::count_if(element->columns,
                                  [](const model::Column& c) { return c.key == model::ColumnKey::primary; }) == 1)
            key_name = key_name_template(settings, new_name);

        std::vector<ColumnRename> renames;
        std::vector<std::string> given; // new names of this pass: two columns must not both take one
        const auto& columns = element->columns;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const model::Column& column = columns[i];
            if (column.data_type == "measure") continue;
            std::string renamed;
            if (column.key == model::ColumnKey::primary && key_name) {
                renamed = *key_name;
            } else if (column.key == model::ColumnKey::foreign && !settings.fk_suffix.empty() &&
                       std::ranges::none_of(settings.fk_suffix,
                                            [&](const std::string& suffix) { return column.name.ends_with(suffix); })) {
                // CustomerID does not end in _id: its stem Customer takes the first suffix to make
                // Customer_id, and snake case turns that into customer_id. A key that already ends
                // in a listed suffix keeps it and is only re-cased.
                renamed = apply_case_style(fmt::format("{}{}", strip_key_suffix(column.name), settings.fk_suffix.front()),
                                           column_style);
            } else {
                renamed = apply_case_style(column.name, column_style);
            }
            if (renamed == column.name) continue;
            bool taken = std::ranges::find(given, renamed) != given.end();
            // The old name of another column counts as taken even when that column is itself
            // renamed in this pass, so the lookup by old name in the edit below cannot hit a
            // column it has just renamed.
            for (std::size_t j = 0; j < columns.size() && !taken; ++j) taken = j != i && columns[j].name == renamed;
            if (taken) continue;
            given.push_back(renamed);
            renames.push_back({column.name, std::move(renamed)});
        }

        if (new_name == element->name && renames.empty()) continue;
        model::edit(model.elements[*at], [&](model::Element& changed) {
            if (new_name != changed.name) {
                changed.name = new_name;
                ++changes;
            }
            for (const ColumnRename& rename : renames) {
                const auto column = std::ranges::find(changed.columns, rename.old_name, &model::Column::name);
                if (column == changed.columns.end()) continue;
                column->name = rename.new_name;
                ++changes;
            }
        });
        // Runs after the edit because a column's earlier names are recorded on the column that
        // already bears the new name.
        follow_column_renames(model, id, renames);
    }
    original = std::move(model);
    return fmt::format("{}", changes);
}

} // namespace quav::core::datamodel
