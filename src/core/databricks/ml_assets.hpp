// What the ML read brings back from a workspace, before anything is mapped: the registered
// models with their aliases and chosen versions (each version's run read into it), the serving
// endpoints that serve them, and the source of the notebooks that trained them. Plain records.
#pragma once

#include "core/databricks/mlflow_run.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quav::core::databricks {

struct MlModel {
    std::string full_name;
    std::string comment;
    std::string owner;
    std::vector<MlVersion> versions; // newest first, then aliased older ones
    std::map<std::uint64_t, std::vector<std::string>> aliases;
};

struct ServedModel {
    std::string model; // lower case
    std::uint64_t version = 0;
    std::uint64_t traffic = 0; // percent of the endpoint's requests

    friend bool operator==(const ServedModel&, const ServedModel&) = default;
};

struct MlServingEndpoint {
    std::string name;
    std::vector<ServedModel> served;
    bool ready = true;
};

struct TrainingSource {
    std::string name; // a file name: the path without its leading "/" and ".py", then the language's extension
    std::string content;
    std::string path;
};

struct MlAssets {
    std::string host;
    std::vector<MlModel> models;
    std::vector<MlServingEndpoint> endpoints;
    std::vector<TrainingSource> training;
    std::vector<std::string> warnings;
};

} // namespace quav::core::databricks
