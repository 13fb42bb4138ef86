// The data documentation of the open model: the data assets with their columns, owners, facts and
// lineage neighbours, and the business glossary. The Markdown and CSV dictionaries and the
// published site are all written from this one record, so they always agree. Built afresh for
// every export; nothing of it is stored in the model.
#pragma once

#include "core/model/column.hpp"
#include "core/model/model.hpp"

#include <map>
#include <string>
#include <vector>

namespace quav::core::publish {

struct AssetLink {
    std::string id;
    std::string name; // the id itself when no element has it
};

struct DictionaryColumn {
    std::string name;
    std::string data_type;
    bool nullable = true;
    std::string key;
    std::string description;
    bool sensitive = false;
    std::string mask;
    std::string term;
    std::vector<std::string> tags;
    std::vector<std::string> rules; // DEFAULT, identity, UNIQUE, CHECK … (column_constraints.hpp)
};

struct DataAsset {
    std::string id;
    std::string name;
    std::string path;
    std::string kind;
    std::string technology;
    std::string description;
    std::string owner;
    std::string certification;
    std::vector<std::string> tags;
    std::vector<std::string> terms;
    std::map<std::string, std::string> facts;
    std::vector<AssetLink> upstream;
    std::vector<AssetLink> downstream;
    std::vector<DictionaryColumn> columns;
    std::vector<std::string> constraints; // over several columns: UNIQUE (a, b), CHECK (…)
};

struct GlossaryEntry {
    std::string id;
    std::string name;
    std::string definition;
    std::string owner;
    std::string synonyms;
    std::vector<std::string> used_by;
};

struct DataDictionary {
    std::string model;
    std::string description;
    std::vector<DataAsset> assets;
    std::vector<GlossaryEntry> terms;
};

[[nodiscard]] DataDictionary build_data_dictionary(const model::Model& model);

// Whether a column holds personal or confidential data: a "mask" detail, "pii" = "true", or a
// "tag." detail whose key or value names pii, sensitive, confidential or personal.
[[nodiscard]] bool sensitivity_class(const model::Column& column);

} // namespace quav::core::publish
