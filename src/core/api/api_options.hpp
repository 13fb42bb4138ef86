// The options of the API description import and the header it signs in with. ApiAuth holds a
// secret, so a wrong value is told by its kind alone.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"

#include <optional>
#include <string>
#include <utility>

namespace quav::core::api {

struct ApiAuth {
    std::string header;
    base::Secret value;

    // The header to send: only a name that is not blank with a value that is not empty, both
    // without surrounding white space.
    [[nodiscard]] std::optional<std::pair<std::string, base::Secret>> request_header() const;
};

struct ApiOptions {
    std::string url;
    std::string spec;
    ApiAuth auth;
    std::optional<std::string> attach_to;
    bool attach_can_contain = false;
    // The loaded file's name: what names an untitled API when no address does.
    std::string file_name;
};

const base::json::RecordDesc& json_record(const ApiAuth*);
const base::json::RecordDesc& json_record(const ApiOptions*);

} // namespace quav::core::api
