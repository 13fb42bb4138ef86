// One change of a proposal, as a language model or an outside AI application writes it in a
// `propose_changes` call. Reading trims nothing and checks no word against a vocabulary: the
// proposal check does that (proposal.hpp), so that its messages can name the change.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assist {

// A column given in a change: object form by key, or array form [name, data_type, key,
// description] with trailing fields optional.
struct NewColumn {
    std::string name;
    std::string data_type;
    std::string key;
    std::string description;

    friend bool operator==(const NewColumn&, const NewColumn&) = default;
};

const base::json::RecordDesc& json_record(const NewColumn*);

struct Change {
    std::string action;
    std::string ref;
    std::string id;
    std::string kind;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> technology;
    std::optional<std::string> parent;
    std::optional<std::vector<std::string>> tags;
    std::optional<base::json::TextMap> properties;
    std::string lane;
    std::vector<NewColumn> columns;
    std::string source;
    std::string target;
    std::optional<std::string> label;
    std::string view;
    std::vector<std::string> views;
    std::vector<std::string> elements;

    friend bool operator==(const Change&, const Change&) = default;
};

const base::json::RecordDesc& json_record(const Change*);

// The `changes` list from a parsed value, or from JSON text (where a repeated key is seen).
[[nodiscard]] base::json::Result<std::vector<Change>> read_change_list(const base::json::Value& value);
[[nodiscard]] base::json::Result<std::vector<Change>> read_change_list_text(std::string_view text);

} // namespace quav::core::assist
