// Which scheduler, orchestrator or ELT tool an import reads, with its address and secrets: the
// argument `source` of `scheduler_import`, tagged by "tool".
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <string>
#include <variant>

namespace quav::core::schedulers {

// Exactly one alternative of `variant` is set, and code that has a Source must ask the variant
// which one. Member order counts: the array form `["aws","us-east-1"]` is read by position, so the
// first value after the tag lands in `region` and the next in `profile`.
struct Source {
    struct Airflow {
        std::string url;
        std::string user;
        // Kept as a base::Secret rather than a string, so its text is reached by an explicit
        // `reveal()`.
        base::Secret secret;
    };
    struct File {
        std::string path;
        std::string default_ns;
        std::string tz;
    };
    struct Fivetran {
        base::Secret key;
        base::Secret secret;
    };
    struct Airbyte {
        std::string url; // empty: the vendor's cloud
        base::Secret token;
        std::string client_id;
        base::Secret client_secret;
    };
    struct Prefect {
        std::string url;
        base::Secret key;
    };
    struct Dagster {
        std::string url;
        base::Secret token;
    };
    struct Fabric {
        connectors::EntraAuth auth;
    };
    struct Aws {
        std::string region;
        std::string profile;
    };
    struct Gcp {
        std::string project;
        std::string location;
    };

    // A default-constructed Source holds the first alternative, Airflow, so a type put before it
    // would change that default.
    std::variant<Airflow, File, Fivetran, Airbyte, Prefect, Dagster, Fabric, Aws, Gcp> variant;
};

// The pointer only selects an overload by its type, so a descriptor can be asked for without an
// object of that type.
const base::json::UnionDesc& json_union(const Source*);
const base::json::RecordDesc& json_record(const Source::Airflow*);
const base::json::RecordDesc& json_record(const Source::File*);
const base::json::RecordDesc& json_record(const Source::Fivetran*);
const base::json::RecordDesc& json_record(const Source::Airbyte*);
const base::json::RecordDesc& json_record(const Source::Prefect*);
const base::json::RecordDesc& json_record(const Source::Dagster*);
const base::json::RecordDesc& json_record(const Source::Fabric*);
const base::json::RecordDesc& json_record(const Source::Aws*);
const base::json::RecordDesc& json_record(const Source::Gcp*);

} // namespace quav::core::schedulers
