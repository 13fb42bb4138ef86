// The options of the dbt import: the project folder and the dbt Cloud account it may read jobs
// from. DbtCloud holds a token, so a wrong value is told by its kind alone.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"

#include <string>

namespace quav::core::dbt {

struct DbtOptions {
    std::string path;
    std::string host;
    // A manifest.json's text read by the page (a browser tells it no path), `path` then the file's
    // name; empty: the manifest is found from `path`.
    std::string manifest;
};

struct DbtCloud {
    std::string account;
    base::Secret token;
    std::string host; // empty: the standard dbt Cloud host
};

const base::json::RecordDesc& json_record(const DbtOptions*);
const base::json::RecordDesc& json_record(const DbtCloud*);

} // namespace quav::core::dbt
