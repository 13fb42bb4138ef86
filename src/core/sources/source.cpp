/*
 * Tells the JSON reader which shapes the `source` argument may take. A read starts at the union,
 * which matches the "tool" text to one record table; that table then says which keys the object
 * holds, which member each one fills and which may be left out. Tables are built on first use and
 * stay in place, so the union can keep plain pointers to them. A new tool needs a struct and a
 * variant alternative in the header, its own json_record overload, and an entry in the union
 * below.
 */
#include "core/sources/source.hpp"

namespace quav::core::sources {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload. It is null when the union is built, so no body here may
// read through it.
const json::RecordDesc& json_record(const Source::Purview*) {
    using R = Source::Purview;
    // `max` is optional in the struct, so a missing key leaves it empty, which differs from a
    // given 0. A negative number is refused, since the field is unsigned: -1 gives "expected u64".
    static const auto desc = json::make_record("Purview", {json::field<&R::account>("account", Need::required),
                                                           json::field<&R::auth>("auth", Need::defaulted),
                                                           json::field<&R::max>("max", Need::defaulted)});
    // The table has to be static: the caller gets a reference, and json_union keeps the address
    // for later reads.
    return desc;
}

// In the array form the tag is not counted. ["atlas_file","p"] fits this single field, while
// ["atlas_file"] is refused as length 0 and ["atlas_file","p","x"] as length 2.
const json::RecordDesc& json_record(const Source::AtlasFile*) {
    using R = Source::AtlasFile;
    static const auto desc = json::make_record("AtlasFile", {json::field<&R::path>("path", Need::required)});
    return desc;
}

// Only the address is demanded. An object without `user` and `secret` still reads, so a successful
// read does not prove that a sign-in was given.
const json::RecordDesc& json_record(const Source::Collibra*) {
    using R = Source::Collibra;
    static const auto desc = json::make_record("Collibra", {json::field<&R::url>("url", Need::required),
                                                            json::field<&R::user>("user", Need::defaulted),
                                                            json::field<&R::secret>("secret", Need::defaulted),
                                                            json::field<&R::community>("community", Need::defaulted),
                                                            json::field<&R::max>("max", Need::defaulted)});
    return desc;
}

// Unlike Collibra, the credential is required here: an object with only `url` is refused for the
// missing `token`.
const json::RecordDesc& json_record(const Source::Alation*) {
    using R = Source::Alation;
    static const auto desc = json::make_record("Alation", {json::field<&R::url>("url", Need::required),
                                                           json::field<&R::token>("token", Need::required),
                                                           json::field<&R::max>("max", Need::defaulted)});
    return desc;
}

// A bare {"tool":"fabric"} reads, because both keys may be absent. An `auth` that is present must
// still be well formed; plain text in its place is refused.
const json::RecordDesc& json_record(const Source::Fabric*) {
    using R = Source::Fabric;
    static const auto desc = json::make_record("Fabric", {json::field<&R::auth>("auth", Need::defaulted),
                                                          json::field<&R::workspaces>("workspaces", Need::defaulted)});
    return desc;
}

// The region has no fallback and must be given with the project. If both are missing, `project` is
// the one named, as it stands first. `days` must fit 32 bits, so 4294967296 is refused.
const json::RecordDesc& json_record(const Source::Bigquery*) {
    using R = Source::Bigquery;
    static const auto desc = json::make_record("Bigquery", {json::field<&R::project>("project", Need::required),
                                                            json::field<&R::region>("region", Need::required),
                                                            json::field<&R::days>("days", Need::defaulted)});
    return desc;
}

// `host` and `database` are plain strings, so leaving them out gives the same empty text as
// sending "". Later code cannot tell the two apart.
const json::RecordDesc& json_record(const Source::Pasted*) {
    using R = Source::Pasted;
    static const auto desc = json::make_record("Pasted", {json::field<&R::product>("product", Need::required),
                                                          json::field<&R::host>("host", Need::defaulted),
                                                          json::field<&R::database>("database", Need::defaulted),
                                                          json::field<&R::text>("text", Need::required)});
    return desc;
}

// The token's name and the token are required as a pair; `site` may be left out and then reads as
// empty text.
const json::RecordDesc& json_record(const Source::Tableau*) {
    using R = Source::Tableau;
    static const auto desc = json::make_record("Tableau", {json::field<&R::url>("url", Need::required),
                                                           json::field<&R::site>("site", Need::defaulted),
                                                           json::field<&R::token_name>("token_name", Need::required),
                                                           json::field<&R::token>("token", Need::required)});
    return desc;
}

// No key has a fallback. With several missing, the first in the order `url`, `client_id`,
// `client_secret` is named.
const json::RecordDesc& json_record(const Source::Looker*) {
    using R = Source::Looker;
    static const auto desc = json::make_record(
        "Looker", {json::field<&R::url>("url", Need::required), json::field<&R::client_id>("client_id", Need::required),
                   json::field<&R::client_secret>("client_secret", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const Source::Qlik*) {
    using R = Source::Qlik;
    static const auto desc = json::make_record(
        "Qlik", {json::field<&R::url>("url", Need::required), json::field<&R::key>("key", Need::required)});
    return desc;
}

// `path` is required even when `text` carries the content, because it then says where that text
// came from; with `text` empty it is what gets read.
const json::RecordDesc& json_record(const Source::Terraform*) {
    using R = Source::Terraform;
    static const auto desc = json::make_record(
        "Terraform", {json::field<&R::path>("path", Need::required), json::field<&R::text>("text", Need::defaulted)});
    return desc;
}

// Has the same JSON shape as AtlasFile but needs its own table, since the member pointers belong
// to one struct.
const json::RecordDesc& json_record(const Source::Bicep*) {
    using R = Source::Bicep;
    static const auto desc = json::make_record("Bicep", {json::field<&R::path>("path", Need::required)});
    return desc;
}

// Nothing is required, so even ["aws"] reads, with all three fields empty. Whether enough was
// given has to be decided after the read.
const json::RecordDesc& json_record(const Source::Aws*) {
    using R = Source::Aws;
    static const auto desc = json::make_record("Aws", {json::field<&R::region>("region", Need::defaulted),
                                                       json::field<&R::profile>("profile", Need::defaulted),
                                                       json::field<&R::path>("path", Need::defaulted)});
    return desc;
}

// As with Aws, the tool name alone is a valid source.
const json::RecordDesc& json_record(const Source::Gcp*) {
    using R = Source::Gcp;
    static const auto desc = json::make_record(
        "Gcp", {json::field<&R::project>("project", Need::defaulted), json::field<&R::path>("path", Need::defaulted)});
    return desc;
}

// `key` and `secret` are optional separately: an object with one and not the other is still read.
const json::RecordDesc& json_record(const Source::SchemaRegistry*) {
    using R = Source::SchemaRegistry;
    static const auto desc = json::make_record(
        "SchemaRegistry",
        {json::field<&R::url>("url", Need::required), json::field<&R::key>("key", Need::defaulted),
         json::field<&R::secret>("secret", Need::defaulted), json::field<&R::cluster>("cluster", Need::defaulted)});
    return desc;
}

// `auth` comes first but may be absent, so {"tool":"event_hubs"} is refused for `subscription`.
const json::RecordDesc& json_record(const Source::EventHubs*) {
    using R = Source::EventHubs;
    static const auto desc =
        json::make_record("EventHubs", {json::field<&R::auth>("auth", Need::defaulted),
                                        json::field<&R::subscription>("subscription", Need::required)});
    return desc;
}

// The token is required but the user is not, so an object with `url` and `token` alone reads with
// an empty `user`.
const json::RecordDesc& json_record(const Source::Jira*) {
    using R = Source::Jira;
    static const auto desc = json::make_record(
        "Jira", {json::field<&R::url>("url", Need::required), json::field<&R::user>("user", Need::defaulted),
                 json::field<&R::token>("token", Need::required), json::field<&R::jql>("jql", Need::defaulted)});
    return desc;
}

// Follows the same sign-in rules as Jira; only the last key, which narrows the read, differs.
const json::RecordDesc& json_record(const Source::Confluence*) {
    using R = Source::Confluence;
    static const auto desc = json::make_record("Confluence", {json::field<&R::url>("url", Need::required),
                                                              json::field<&R::user>("user", Need::defaulted),
                                                              json::field<&R::token>("token", Need::required),
                                                              json::field<&R::space>("space", Need::defaulted)});
    return desc;
}

// The credential's key is `secret`, not `token` as in Jira. An object that sends `token` instead
// is refused with "missing field `secret`".
const json::RecordDesc& json_record(const Source::ServiceNow*) {
    using R = Source::ServiceNow;
    static const auto desc = json::make_record("ServiceNow", {json::field<&R::url>("url", Need::required),
                                                              json::field<&R::user>("user", Need::defaulted),
                                                              json::field<&R::secret>("secret", Need::required),
                                                              json::field<&R::classes>("classes", Need::defaulted)});
    return desc;
}

// `pat` and `auth` may both be absent or both be present, and neither case is refused here.
// Choosing between them is left to the code that uses the source.
const json::RecordDesc& json_record(const Source::AzureDevops*) {
    using R = Source::AzureDevops;
    static const auto desc = json::make_record("AzureDevops", {json::field<&R::org>("org", Need::required),
                                                               json::field<&R::projects>("projects", Need::defaulted),
                                                               json::field<&R::vaults>("vaults", Need::defaulted),
                                                               json::field<&R::pat>("pat", Need::defaulted),
                                                               json::field<&R::auth>("auth", Need::defaulted)});
    return desc;
}

namespace {
// Gives the address of the static table for one nested struct. The typed null pointer picks the
// json_record overload at compile time, so a struct without an overload fails to build.
template <class A>
const json::RecordDesc* of() {
    return &json_record(static_cast<const A*>(nullptr));
}
} // namespace

// `tls` is taken as free text, so a misspelt word passes the reader and is settled by
// PgConn::tls_level(). `port` is optional and accepts null, while `trust` is a plain boolean and
// refuses it.
const json::RecordDesc& json_record(const PgConn*) {
    // Order decides which missing field is named first: host, database, user.
    static const auto desc = json::make_record(
        "Postgres",
        {json::field<&PgConn::host>("host", Need::required), json::field<&PgConn::port>("port", Need::defaulted),
         json::field<&PgConn::database>("database", Need::required), json::field<&PgConn::user>("user", Need::required),
         json::field<&PgConn::password>("password", Need::defaulted),
         json::field<&PgConn::redshift>("redshift", Need::defaulted), json::field<&PgConn::tls>("tls", Need::defaulted),
         json::field<&PgConn::trust>("trust", Need::defaulted)});
    return desc;
}

// The entries stand in the same order as the alternatives of Source::variant; keep the two lists
// in step. The order also shows in the "unknown variant" message, which a test compares word for
// word. Tags are case-sensitive: "jira" matches, "Jira" does not. Postgres alone carries an extra
// flag, and it is the entry whose array form the tests expect to be refused.
const json::UnionDesc& json_union(const Source*) {
    // Passwords, tokens and keys travel here: nothing given is echoed.
    static const auto desc =
        json::make_union("Source", "tool",
                         {{"purview", "Purview", of<Source::Purview>()},
                          {"atlas_file", "AtlasFile", of<Source::AtlasFile>()},
                          {"collibra", "Collibra", of<Source::Collibra>()},
                          {"alation", "Alation", of<Source::Alation>()},
                          {"fabric", "Fabric", of<Source::Fabric>()},
                          {"postgres", "Postgres", &json_record(static_cast<const PgConn*>(nullptr)), true},
                          {"bigquery", "Bigquery", of<Source::Bigquery>()},
                          {"pasted", "Pasted", of<Source::Pasted>()},
                          {"tableau", "Tableau", of<Source::Tableau>()},
                          {"looker", "Looker", of<Source::Looker>()},
                          {"qlik", "Qlik", of<Source::Qlik>()},
                          {"terraform", "Terraform", of<Source::Terraform>()},
                          {"bicep", "Bicep", of<Source::Bicep>()},
                          {"aws", "Aws", of<Source::Aws>()},
                          {"gcp", "Gcp", of<Source::Gcp>()},
                          {"schema_registry", "SchemaRegistry", of<Source::SchemaRegistry>()},
                          {"event_hubs", "EventHubs", of<Source::EventHubs>()},
                          {"jira", "Jira", of<Source::Jira>()},
                          {"confluence", "Confluence", of<Source::Confluence>()},
                          {"service_now", "ServiceNow", of<Source::ServiceNow>()},
                          {"azure_devops", "AzureDevops", of<Source::AzureDevops>()}},
                         true);
    return desc;
}

} // namespace quav::core::sources
