/*
 * Describes how the option structs are read from JSON and reads the sync options, whose scope keys
 * lie in the same flat object as their own. The descriptions are built on first use and shared
 * afterwards. Sync options take two passes over one buffered object, first for their own keys and
 * then for the scope, before the caller's source moves on.
 */
#include "core/databricks/options.hpp"

#include "base/json/full_value.hpp"

#include <limits>

namespace quav::core::databricks {

namespace json = base::json;
using json::Need;

namespace {

// A count read as the platform's size: refusals name "usize".
template <auto Member>
json::FieldEntry size_field(std::string_view key) {
    // Starts from the ordinary optional field and swaps its reader, so the key and the default
    // handling stay the same.
    json::FieldEntry entry = json::field<Member>(key, Need::defaulted);
    // Member is a template argument, so the lambda captures nothing. The cast is unchecked:
    // `record` must point to the struct that Member belongs to.
    entry.read = [](json::Source& source, void* record) -> json::Result<void> {
        using R = typename json::detail::MemberOf<decltype(Member)>::record;
        static_cast<R*>(record)->*Member =
            TRY(json::read_unsigned(source, std::numeric_limits<std::uint64_t>::max(), "usize"));
        return {};
    };
    return entry;
}

// Lists no scope keys; a scope key added here as well would be read in both passes. "warehouse_id"
// is the one required key.
const json::RecordDesc& sync_own_keys() {
    using R = SyncOptions;
    static const auto desc = json::make_record(
        "SyncOptions", {json::field<&R::warehouse_id>("warehouse_id", Need::required),
                        json::field<&R::include_columns>("include_columns", Need::defaulted),
                        json::field<&R::include_entities>("include_entities", Need::defaulted),
                        json::field<&R::create_views>("create_views", Need::defaulted),
                        json::field<&R::include_keys>("include_keys", Need::defaulted),
                        json::field<&R::include_column_lineage>("include_column_lineage", Need::defaulted),
                        json::field<&R::include_job_code>("include_job_code", Need::defaulted),
                        size_field<&R::max_code_files>("max_code_files"),
                        json::field<&R::include_health>("include_health", Need::defaulted),
                        json::field<&R::known_tables>("known_tables", Need::defaulted),
                        json::field<&R::all_columns>("all_columns", Need::defaulted),
                        json::field<&R::stable_ids>("stable_ids", Need::defaulted)});
    return desc;
}

} // namespace

// The pointer only selects the overload by its type and is never read, so callers can pass null.
const json::RecordDesc& json_record(const Scope*) {
    static const auto desc = json::make_record("Scope", {json::field<&Scope::catalogs>("catalogs", Need::defaulted),
                                                         json::field<&Scope::schemas>("schemas", Need::defaulted),
                                                         json::field<&Scope::tables>("tables", Need::defaulted),
                                                         json::field<&Scope::days>("days", Need::defaulted)});
    return desc;
}

// Has its own catalogs, schemas and tables fields instead of a nested scope, so one pass is
// enough.
const json::RecordDesc& json_record(const MapOptions*) {
    using R = MapOptions;
    static const auto desc =
        json::make_record("MapOptions", {json::field<&R::catalogs>("catalogs", Need::defaulted),
                                         json::field<&R::schemas>("schemas", Need::defaulted),
                                         json::field<&R::tables>("tables", Need::defaulted),
                                         json::field<&R::include_entities>("include_entities", Need::defaulted),
                                         json::field<&R::create_views>("create_views", Need::defaulted)});
    return desc;
}

// The two counts go through size_field to get its "usize" wording in refusals.
const json::RecordDesc& json_record(const MlOptions*) {
    using R = MlOptions;
    static const auto desc = json::make_record(
        "MlOptions", {json::field<&R::catalogs>("catalogs", Need::defaulted), size_field<&R::versions>("versions"),
                      json::field<&R::code>("code", Need::defaulted), size_field<&R::max_models>("max_models")});
    return desc;
}

json::Result<SyncOptions> read_sync_options(json::Source& source) {
    // Two passes need a value that can be read again, so a source that is no tree is refused with
    // the same error as a value that is no object.
    auto* tree = dynamic_cast<json::TreeSource*>(&source);
    const json::Value* value = tree == nullptr ? nullptr : tree->current();
    if (value == nullptr || !value->is_object()) return std::unexpected(source.wrong_type("struct SyncOptions"));
    SyncOptions out;
    {
        // Reads from the value itself, leaving `source` where it is. The quiet setting is carried
        // over to the new reader.
        json::ValueSource own(*value);
        own.set_quiet(source.quiet());
        // A failure returns here, so a missing "warehouse_id" is reported before any error in the
        // scope.
        TRY(json::read_record(own, sync_own_keys(), &out));
    }
    // The scope's keys were skipped above; read as a buffered copy they are the scope.
    json::ContentSource rest(*value);
    rest.set_quiet(source.quiet());
    // The typed null picks the Scope overload of json_record.
    TRY(json::read_record(rest, json_record(static_cast<const Scope*>(nullptr)), &out.scope));
    // Both passes used readers of their own, so the caller's source must still be moved past the
    // object.
    TRY(source.skip());
    return out;
}

} // namespace quav::core::databricks
