/*
 * Prepares imported lines for a merge that folds those of one source, target and kind. One pass
 * groups such lines and, where labels differ, copies each label into the line's properties;
 * another only reports lines from an element to itself. Both append to the caller's notes and take
 * a name lookup, which the whole-import overload builds from the import's elements.
 */
#include "core/merge/parallel_lines.hpp"

#include "base/id_table.hpp"
#include "core/model/key_lines.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace quav::core::merge {

void keep_parallel_lines_apart(std::span<ImportRelationship> lines,
                               const std::function<std::string_view(std::string_view)>& name_of,
                               std::vector<std::string>& notes) {
    using Pair = std::tuple<std::string_view, std::string_view, vocabulary::RelKind>;
    // The keys view the lines' own strings, so the loops below may change properties but not
    // source or target. Being ordered, the map yields notes by source, target and kind, not in
    // import order.
    std::map<Pair, std::vector<ImportRelationship*>> by_pair;
    for (auto& line : lines) by_pair[Pair{line.source, line.target, line.kind}].push_back(&line);
    for (auto& [pair, group] : by_pair) {
        if (group.size() < 2) continue;
        std::map<std::string_view, std::size_t> labels;
        for (const auto* line : group) ++labels[line->label];
        // With labels REST, REST and Kafka all three lines get a message, and the two REST lines
        // still earn a note below. With a single label the properties stay as they came.
        if (labels.size() > 1)
            for (auto* line : group) line->properties.insert_or_assign(std::string(model::kMessage), line->label);
        for (const auto& [label, count] : labels) {
            if (count < 2) continue;
            std::string note = fmt::format("{} lines {} → {} “{}” are one relationship: lines of the same label "
                                           "between the same pair are one line of the model.",
                                           count, name_of(std::get<0>(pair)), name_of(std::get<1>(pair)), label);
            if (std::ranges::find(notes, note) == notes.end()) notes.push_back(std::move(note));
        }
    }
}

void name_lines_to_themselves(std::span<const ImportRelationship> lines,
                              const std::function<std::string_view(std::string_view)>& name_of,
                              std::vector<std::string>& notes) {
    for (const auto& line : lines) {
        if (line.source != line.target || model::may_point_at_itself(line.kind, line.properties)) continue;
        const std::string label = line.label.empty() ? std::string() : fmt::format(" “{}”", line.label);
        std::string note = fmt::format("The line {0} → {0}{1} was left out: a line from an element to itself is kept "
                                       "only for a key.",
                                       name_of(line.source), label);
        // Lines whose element name and label agree give the same text, so they share one note.
        if (std::ranges::find(notes, note) == notes.end()) notes.push_back(std::move(note));
    }
}

void keep_parallel_lines_apart(ImportResult& import, std::vector<std::string>& notes) {
    // The names are wanted only for a note, and most imports write none: the table of every
    // element's name is made on the first note.
    std::optional<base::IdTable<std::string_view>> names;
    // The table holds views into the import's elements, which neither call below changes. An id
    // without an element is returned as its own name.
    const auto name_of = [&](std::string_view id) {
        if (!names) {
            names.emplace(import.elements.size());
            for (const auto& element : import.elements) names->try_emplace(element.id, element.name);
        }
        const auto* found = names->find(id);
        return found == nullptr ? id : *found;
    };
    keep_parallel_lines_apart(import.relationships, name_of, notes);
    name_lines_to_themselves(import.relationships, name_of, notes);
}

} // namespace quav::core::merge
