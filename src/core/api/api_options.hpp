// The options of the API description, dbt, Azure estate and Power BI imports, and the sign-ins
// some of them carry. The records holding secrets (ApiAuth, DbtCloud, powerbi::Auth) tell a
// wrong value by its kind alone.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

namespace quav::core::dbt {

struct DbtOptions {
    std::string path;
    std::string host;
};

struct DbtCloud {
    std::string account;
    base::Secret token;
    std::string host; // empty: the standard dbt Cloud host
};

const base::json::RecordDesc& json_record(const DbtOptions*);
const base::json::RecordDesc& json_record(const DbtCloud*);

} // namespace quav::core::dbt

namespace quav::core::azure {

struct AzureOptions {
    std::vector<std::string> subscriptions;
    std::vector<std::string> resource_groups;
    bool include_app_settings = false;
    bool include_data_factory = true;
    bool include_runtime = true;
    std::uint32_t runtime_days = 7;
    bool create_views = true;
    connectors::EntraAuth auth;
};

const base::json::RecordDesc& json_record(const AzureOptions*);

} // namespace quav::core::azure

namespace quav::core::powerbi {

struct Auth {
    base::Secret token;
    connectors::EntraAuth entra;

    // A pasted token, trimmed, comes before the Entra sign-in; none when it is blank.
    [[nodiscard]] std::optional<base::Secret> bearer() const;
};

struct ScanOptions {
    std::vector<std::string> workspaces;
    bool admin = true;
    bool refreshes = true;
};

const base::json::RecordDesc& json_record(const Auth*);
const base::json::RecordDesc& json_record(const ScanOptions*);

} // namespace quav::core::powerbi
