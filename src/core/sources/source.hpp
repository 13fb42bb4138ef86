// What one catalog, platform, database, infrastructure or work-tracking import reads: the
// argument `source` of `source_import`, tagged by "tool".
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quav::core::sources {

using connectors::EntraAuth;

// The outcome of PgConn::tls_level(), which derives it from the free text in `tls`.
enum class TlsLevel : std::uint8_t { disable, prefer, require };

// A PostgreSQL or Redshift database; its keys stand beside "tool".
struct PgConn {
    std::string host;
    // Empty when the key is absent or null. A given port wins over the `redshift` default, so
    // Redshift with port 5432 stays on 5432. Read it through effective_port().
    std::optional<std::uint16_t> port;
    std::string database;
    std::string user;
    // Wrapped so that the text comes out only through an explicit reveal().
    base::Secret password;
    // Within this struct it only changes the default port, from 5432 to 5439.
    bool redshift = false;
    // Kept exactly as typed, without trimming or case folding: "Disable" and " prefer" match
    // neither word and so end up requiring encryption.
    std::string tls;
    bool trust = false; // skipping certificate checks is asked for, never assumed

    // The port given, else Redshift's or PostgreSQL's own.
    [[nodiscard]] std::uint16_t effective_port() const { return port.value_or(redshift ? 5439 : 5432); }
    // Only the exact words turn encryption down; anything else, empty text included, requires it.
    [[nodiscard]] TlsLevel tls_level() const {
        if (tls == "disable") return TlsLevel::disable;
        if (tls == "prefer") return TlsLevel::prefer;
        return TlsLevel::require;
    }
};

// One import request: `variant` holds the settings of exactly one tool. The initial values of the
// members matter, because a key that may be left out keeps them.
struct Source {
    struct Purview {
        std::string account;
        // A missing key leaves the default-constructed sign-in; an explicit null is refused.
        EntraAuth auth;
        // Empty means that no cap was given, which is not the same as a cap of 0.
        std::optional<std::uint64_t> max;
    };
    struct AtlasFile {
        std::string path;
    };
    struct Collibra {
        std::string url;
        std::string user;
        base::Secret secret;
        std::string community;
        std::optional<std::uint64_t> max;
    };
    struct Alation {
        std::string url;
        base::Secret token;
        std::optional<std::uint64_t> max;
    };
    struct Fabric {
        EntraAuth auth;
        // A single string, not a JSON array; empty when the key is left out.
        std::string workspaces;
    };
    struct Bigquery {
        std::string project;
        std::string region;
        // Empty when not given, so the reader itself puts no default period in place.
        std::optional<std::uint32_t> days;
    };
    struct Pasted {
        std::string product;
        std::string host;
        std::string database;
        std::string text;
    };
    struct Tableau {
        std::string url;
        std::string site;
        std::string token_name;
        base::Secret token;
    };
    struct Looker {
        std::string url;
        std::string client_id;
        base::Secret client_secret;
    };
    struct Qlik {
        std::string url;
        base::Secret key;
    };
    struct Terraform {
        std::string path;
        // An empty string is the marker here, so a file whose text is empty cannot be told from no
        // text at all.
        std::string text; // a file's text read by the page, `path` then its name; empty: read `path`
    };
    struct Bicep {
        std::string path;
    };
    struct Aws {
        std::string region;
        std::string profile;
        std::string path;
    };
    struct Gcp {
        std::string project;
        std::string path;
    };
    struct SchemaRegistry {
        std::string url;
        // The key is held as a Secret just like its secret, so neither half is a plain string.
        base::Secret key;
        base::Secret secret;
        std::string cluster;
    };
    struct EventHubs {
        EntraAuth auth;
        std::string subscription;
    };
    struct Jira {
        std::string url;
        std::string user;
        base::Secret token;
        std::string jql;
    };
    struct Confluence {
        std::string url;
        std::string user;
        base::Secret token;
        std::string space;
    };
    struct ServiceNow {
        std::string url;
        std::string user;
        base::Secret secret;
        std::string classes;
    };
    struct AzureDevops {
        std::string org;
        std::string projects;
        std::string vaults;
        // May be filled together with `auth`, because the reader does not treat them as exclusive.
        base::Secret pat;
        EntraAuth auth;
    };

    // A default-constructed Source holds Purview, the first alternative. PgConn is the only one
    // declared outside Source. json_union lists its entries in this same order, so add, remove or
    // move an alternative in both places.
    std::variant<Purview, AtlasFile, Collibra, Alation, Fabric, PgConn, Bigquery, Pasted, Tableau, Looker, Qlik,
                 Terraform, Bicep, Aws, Gcp, SchemaRegistry, EventHubs, Jira, Confluence, ServiceNow, AzureDevops>
        variant;
};

// These overloads sit in the namespace of Source, so argument-dependent lookup can find them from
// generic JSON code. The pointer carries only a type and may be null.
const base::json::UnionDesc& json_union(const Source*);
// PgConn needs its own line because it is not nested in Source; its table still calls itself
// "Postgres", which is the name that shows in error messages.
const base::json::RecordDesc& json_record(const PgConn*);
const base::json::RecordDesc& json_record(const Source::Purview*);
const base::json::RecordDesc& json_record(const Source::AtlasFile*);
const base::json::RecordDesc& json_record(const Source::Collibra*);
const base::json::RecordDesc& json_record(const Source::Alation*);
const base::json::RecordDesc& json_record(const Source::Fabric*);
const base::json::RecordDesc& json_record(const Source::Bigquery*);
const base::json::RecordDesc& json_record(const Source::Pasted*);
const base::json::RecordDesc& json_record(const Source::Tableau*);
const base::json::RecordDesc& json_record(const Source::Looker*);
const base::json::RecordDesc& json_record(const Source::Qlik*);
const base::json::RecordDesc& json_record(const Source::Terraform*);
const base::json::RecordDesc& json_record(const Source::Bicep*);
const base::json::RecordDesc& json_record(const Source::Aws*);
const base::json::RecordDesc& json_record(const Source::Gcp*);
const base::json::RecordDesc& json_record(const Source::SchemaRegistry*);
const base::json::RecordDesc& json_record(const Source::EventHubs*);
const base::json::RecordDesc& json_record(const Source::Jira*);
const base::json::RecordDesc& json_record(const Source::Confluence*);
const base::json::RecordDesc& json_record(const Source::ServiceNow*);
const base::json::RecordDesc& json_record(const Source::AzureDevops*);

} // namespace quav::core::sources
