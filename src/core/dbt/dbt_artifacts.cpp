/*
 * Turns a dbt manifest, with an optional catalog, into elements, relationships and views for
 * import. The artifacts are located, read through shapes that drop members the importer does not
 * use, checked for a nodes object, and then handed to read_dbt_manifest. That function works in
 * passes over one DbtReadContext, whose unique_ids map leads from dbt ids to element ids: elements
 * come first, then data flow, then keys from tests, then exposures, because each later pass looks
 * up ids the first one recorded. A manifest member that the import code starts to read must also
 * be listed in the shapes, or it will look absent.
 */
#include "core/dbt/dbt_artifacts.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/dbt_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>

namespace quav::core::dbt {
namespace {

using base::json::Value;
using merge::ImportAccumulator;
using model::ElementKind;
using vocabulary::RelKind;

// Past 100 MB an artifact is refused from its size before anything is read, as the diagram
// readers refuse theirs: the reader's tree grows with the text, and a manifest far past the limit,
// read whole, grew the program by more than its own size before it was refused.
constexpr std::uint64_t kMaxArtifactBytes = std::uint64_t{100} << 20;
// Shared by the two size checks, so a file on disk and a manifest passed in as text are refused
// with the same words.
constexpr std::string_view kTooLarge = "that file is over 100 MB";
// Applies to the descriptions of sources, models, seeds and snapshots; those of exposures and
// columns are taken at full length.
constexpr std::size_t kDescriptionChars = 600;
// Limits the lineage view alone. Elements past the cap are still imported with their
// relationships.
constexpr std::size_t kLineageViewCap = 600;

// Calls are chained without a check between the steps, as in meta then owner, and the caller
// judges the kind of the last value.
const Value& member(const Value& value, std::string_view key) { return connectors::json_member(value, key); }

// Gives a view into the value's own string, so the tree must outlive it. A value of another kind
// reads as empty text; callers that must tell that from an empty string test is_string themselves.
std::string_view text_of(const Value& value) {
    if (!value.is_string()) return {};
    return value.get_ref<const std::string&>();
}

std::string_view text_member(const Value& value, std::string_view key) { return text_of(member(value, key)); }

// Takes off every double quote at either end and leaves those inside. A test may name its column
// with the quotes SQL needs, and these would keep it from matching the bare column name.
std::string strip_quotes(std::string_view text) {
    while (text.starts_with('"')) text.remove_prefix(1);
    while (text.ends_with('"')) text.remove_suffix(1);
    return std::string(text);
}

// The first `count` characters, never cutting one in half.
std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10 and belong to a character already counted.
        // With a count of 2, the five bytes of "été" are cut where the third character starts,
        // leaving the three bytes of "ét".
        if ((static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) continue;
        if (seen == count) return std::string(text.substr(0, i));
        ++seen;
    }
    return std::string(text);
}

// Keeps the order in which tags first arrive and drops repeats, so a node tagged "dbt" in its
// project does not carry the tag twice.
void add_tag(model::Element& element, std::string_view tag) {
    if (std::ranges::find(element.tags, tag) == element.tags.end()) element.tags.emplace_back(tag);
}

bool is_web_address(std::string_view url) {
    const std::string lowered = base::ascii_lower(url.substr(0, 8));
    if (!lowered.starts_with("https://") && !lowered.starts_with("http://")) return false;
    // A blank, control character or DEL anywhere refuses the whole address. The cast matters:
    // where char is signed, bytes of letters outside ASCII would be negative and be refused too.
    return std::ranges::none_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// Expects the platform in lower case, as read_dbt_manifest stores it. Any other platform,
// including the "sql" used when no adapter is named, gives a plain server.
ElementKind host_kind_for(std::string_view platform) {
    for (const std::string_view warehouse : {"fabric", "synapse", "bigquery", "redshift", "snowflake"})
        if (platform == warehouse) return ElementKind::data_warehouse;
    return ElementKind::server;
}

// Builds the columns from two sources: the catalog gives the order and types of the real table,
// then the manifest's documented columns add descriptions and whatever the catalog lacks. Without
// a catalog entry, the documented columns alone make the list, in the order the manifest tree
// gives them.
std::vector<model::Column> table_columns(const DbtReadContext& context, const std::string& unique_id,
                                         const Value& node) {
    std::vector<model::Column> columns;
    if (context.catalog != nullptr) {
        const Value* listed = &member(member(member(*context.catalog, "nodes"), unique_id), "columns");
        // The catalog lists models and sources apart, and this function is not told which kind the
        // id is, so sources are tried when nodes has no columns object for it.
        if (!listed->is_object()) listed = &member(member(member(*context.catalog, "sources"), unique_id), "columns");
        if (listed->is_object()) {
            auto found = catalog_columns(*listed);
            // The catalog's columns arrive in the order of their JSON keys, so the index restores
            // the table's order. Name and type settle equal indexes, which keeps the result the
            // same from run to run.
            std::ranges::stable_sort(found, [](const CatalogColumn& a, const CatalogColumn& b) {
                return std::tie(a.index, a.name, a.type) < std::tie(b.index, b.name, b.type);
            });
            for (auto& column : found) {
                model::Column made;
                made.name = base::to_lower(column.name);
                made.data_type = std::move(column.type);
                columns.push_back(std::move(made));
            }
        }
    }
    const Value& documented = member(node, "columns");
    if (!documented.is_object()) return columns;
    for (const auto& [key, entry] : documented.items()) {
        const std::string_view description = text_member(entry, "description");
        const std::string_view data_type = text_member(entry, "data_type");
        const auto known = std::ranges::find_if(
            columns, [&](const model::Column& c) { return base::ascii_equal_ignoring_case(c.name, key); });
        // The search also covers columns added earlier in this loop, so two documented keys that
        // differ only in ASCII case end up as one column. The documented description replaces the
        // one held, while the catalog's type stays and the documented type fills in only when it
        // is empty.
        if (known != columns.end()) {
            known->description = std::string(description);
            if (known->data_type.empty()) known->data_type = std::string(data_type);
            continue;
        }
        model::Column made;
        made.name = base::to_lower(key);
        made.data_type = std::string(data_type);
        made.description = std::string(description);
        columns.push_back(std::move(made));
    }
    return columns;
}

// Joins the parts with dots, so ["shop", "staging", "stg_orders"] becomes shop.staging.stg_orders.
// Parts that are not strings are passed over, and a missing or malformed fqn gives empty text, for
// which the caller sets no property.
std::string joined_fqn(const Value& node) {
    const Value& fqn = member(node, "fqn");
    if (!fqn.is_array()) return {};
    std::string joined;
    for (const auto& part : fqn) {
        if (!part.is_string()) continue;
        if (!joined.empty()) joined += '.';
        joined += part.get_ref<const std::string&>();
    }
    return joined;
}

// Gathers, for one column of one dbt node, which of the two tests were met. Each test is a
// manifest node of its own, so the answer is known only after all of them have been read.
struct KeyFlags {
    bool unique = false;
    bool not_null = false;
};

// Adds one dashboard, notebook, application or the like as an element, with a data flow from each
// upstream node that was imported. It must run after the sources and nodes, since it finds the
// upstream elements through unique_ids.
void read_exposure(DbtReadContext& context, ImportAccumulator& accumulator, const std::string& unique_id,
                   const Value& exposure) {
    const Value& type_value = member(exposure, "type");
    const std::string_view type = text_of(type_value);
    // Stays for every type not named below, and also when the type is missing or not text.
    ElementKind kind = ElementKind::application;
    if (type_value.is_string() && type == "ml") kind = ElementKind::pipeline;
    else if (type_value.is_string() && (type == "dashboard" || type == "notebook" || type == "analysis"))
        kind = ElementKind::report;

    const std::string_view label = text_member(exposure, "label");
    // A label of nothing but white space counts as missing, so the exposure then shows its name.
    const std::string_view name = base::trim_white_space(label).empty() ? text_member(exposure, "name") : label;
    auto element = model::new_element(fmt::format("dbt:exposure:{}", merge::slug(unique_id)), kind, std::string(name));
    element.description = std::string(text_member(exposure, "description"));
    element.technology = fmt::format("dbt exposure ({})", type);
    // The address is shown and may be opened from the model; anything but a web address (a
    // javascript: or file: link in a shared project) is not kept.
    if (const std::string_view url = text_member(exposure, "url"); !url.empty() && is_web_address(url))
        element.properties[std::string(model::kUrl)] = std::string(url);
    const Value& owner = member(exposure, "owner");
    // The email is preferred to the name; only one of them is kept, as both would go under the
    // same property.
    if (member(owner, "email").is_string())
        element.properties[std::string(model::kOwner)] = std::string(text_member(owner, "email"));
    else if (member(owner, "name").is_string())
        element.properties[std::string(model::kOwner)] = std::string(text_member(owner, "name"));
    // The id used from here on is the one add_element returns, not the one composed above.
    const std::string id = merge::add_element(accumulator, std::move(element));

    const Value& depends = member(member(exposure, "depends_on"), "nodes");
    if (depends.is_array()) {
        for (const auto& upstream : depends) {
            if (!upstream.is_string()) continue;
            const auto found = context.unique_ids.find(upstream.get_ref<const std::string&>());
            // An upstream id without an element, such as that of a node kind the import does not
            // read, is passed over without an error.
            if (found == context.unique_ids.end()) continue;
            merge::add_relationship_str(accumulator, RelKind::data_flow, found->second, id, "", "dbt exposure");
        }
    }
    // Done even when no upstream was found, so an exposure with no links can still appear in the
    // lineage view.
    context.lineage_members.insert(id);
}

} // namespace

// Lists the columns as they stand in the catalog, in key order and unsorted; table_columns does
// the sorting. The name is taken from the entry's own "name" member, not from its key. Anything
// but an object gives an empty list.
std::vector<CatalogColumn> catalog_columns(const Value& columns) {
    std::vector<CatalogColumn> found;
    if (!columns.is_object()) return found;
    for (const auto& [key, column] : columns.items()) {
        CatalogColumn made;
        made.name = std::string(text_member(column, "name"));
        const Value& index = member(column, "index");
        if (index.is_number_integer()) {
            // An integer can be held as signed or unsigned, and the unsigned range reaches past
            // int64. A value above INT64_MAX becomes 0 instead of wrapping to a negative index; a
            // fraction or a text leaves the field's default.
            if (index.is_number_unsigned()) {
                const auto value = index.get<std::uint64_t>();
                made.index = value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(value) : 0;
            } else {
                made.index = index.get<std::int64_t>();
            }
        }
        made.type = std::string(text_member(column, "type"));
        found.push_back(std::move(made));
    }
    return found;
}

// Returns both ends of each references relationship the accumulator holds, so an element with
// several keys is listed several times.
std::vector<std::string> reference_endpoints(const ImportAccumulator& accumulator) {
    std::vector<std::string> ids;
    for (const auto& [key, entry] : accumulator.relationships) {
        if (key.kind != RelKind::references) continue;
        ids.emplace_back(key.source);
        ids.emplace_back(key.target);
    }
    return ids;
}

// The SQL dialect of a dbt adapter, as the DDL names dialects; empty for an adapter of none.
std::string_view adapter_dialect(std::string_view adapter) {
    // The results are spelled as dialect_name spells them. Several adapters share a dialect:
    // redshift is written as postgres, and fabric and synapse as sql_server.
    if (adapter == "postgres" || adapter == "redshift") return "postgres";
    if (adapter == "sqlserver" || adapter == "fabric" || adapter == "synapse") return "sql_server";
    if (adapter == "snowflake") return "snowflake";
    if (adapter == "databricks" || adapter == "spark") return "databricks";
    if (adapter == "mysql" || adapter == "mariadb") return "my_sql";
    // The caller sets no dialect property in this case, as for bigquery.
    return {};
}

// Makes one source, seed, snapshot or model of the manifest into an element, and records its id
// for the later passes. The catalog enters only through table_columns. When the function returns
// early, the dbt id stays out of unique_ids, so later edges, keys and exposures that name it pass
// it over.
void read_dbt_catalog(DbtReadContext& context, ImportAccumulator& accumulator, const std::string& unique_id,
                      const Value& node, std::string_view technology, std::string_view resource_type) {
    std::string_view relation;
    // The first of these that is not empty names the relation, so an alias or identifier that
    // differs from the dbt name wins, as that is what the database holds.
    for (const std::string_view key : {"alias", "identifier", "name"}) {
        relation = text_member(node, key);
        if (!relation.empty()) break;
    }
    if (relation.empty()) return;
    const std::string_view database = text_member(node, "database");
    const std::string_view schema = text_member(node, "schema");

    std::optional<std::string> id;
    // Spark and Databricks tables go under a catalog and schema without a server, so the host
    // option has no effect for them. A node without a database is placed in hive_metastore: schema
    // sales and relation orders give hive_metastore.sales.orders.
    if (context.platform == "spark" || context.platform == "databricks") {
        const std::string_view catalog = database.empty() ? std::string_view("hive_metastore") : database;
        id = merge::add_uc_schema(accumulator, fmt::format("{}.{}.{}", catalog, schema, relation), technology);
    } else {
        const std::string_view typed = base::trim_white_space(context.host);
        const std::string server = typed.empty() ? fmt::format("dbt-{}", context.platform) : std::string(typed);
        id = merge::ensure_sql_object(accumulator, server, host_kind_for(context.platform),
                                      database.empty() ? std::string_view("default") : database, schema, relation,
                                      technology);
    }
    if (!id) return;

    const auto found = accumulator.elements.find(*id);
    if (found != accumulator.elements.end()) {
        // The element is changed in place inside the accumulator, after it has been placed under
        // its server or catalog.
        model::Element& element = found->second;
        element.technology = std::string(technology);
        if (const auto dialect = adapter_dialect(context.platform); !dialect.empty())
            element.properties.insert_or_assign(model::kSqlDialect, dialect);
        if (const std::string_view description = text_member(node, "description"); !description.empty())
            element.description = first_chars(description, kDescriptionChars);
        add_tag(element, "dbt");
        // Sources pass an empty resource type and so get no tag for it; the others are tagged
        // seed, snapshot or model.
        if (!resource_type.empty()) add_tag(element, resource_type);
        if (const Value& tags = member(node, "tags"); tags.is_array())
            for (const auto& tag : tags)
                if (tag.is_string()) add_tag(element, tag.get_ref<const std::string&>());
        element.properties[std::string(model::kDbtUniqueId)] = unique_id;
        if (const std::string_view path = text_member(node, "original_file_path"); !path.empty())
            element.properties[std::string(model::kDbtPath)] = std::string(path);
        // Selection by folder ("dbt run -s staging") goes through the fqn, dbt's default method.
        if (std::string fqn = joined_fqn(node); !fqn.empty())
            element.properties[std::string(model::kDbtFqn)] = std::move(fqn);
        // The owner in the node's own meta wins over the one under config.meta, and one that is
        // not text counts as absent.
        if (const Value& owner = member(member(node, "meta"), "owner"); owner.is_string())
            element.properties[std::string(model::kOwner)] = owner.get<std::string>();
        else if (const Value& configured = member(member(member(node, "config"), "meta"), "owner");
                 configured.is_string())
            element.properties[std::string(model::kOwner)] = configured.get<std::string>();
        // An empty list does not replace columns the element already has.
        if (auto columns = table_columns(context, unique_id, node); !columns.empty())
            element.columns = std::move(columns);
    }
    // Recorded only once the element's id is known. Everything that later joins nodes together,
    // from depends_on to tests and exposures, goes through this map.
    context.unique_ids[unique_id] = *id;
    context.lineage_members.insert(*id);
}

// Marks one column as a key, and does nothing when the element or the column is unknown, as with a
// test on a column that neither the catalog nor the documentation lists.
void set_column_key(ImportAccumulator& accumulator, std::string_view element_id, std::string_view column,
                    model::ColumnKey marker) {
    const auto found = accumulator.elements.find(element_id);
    if (found == accumulator.elements.end()) return;
    auto& columns = found->second.columns;
    const auto target = std::ranges::find_if(
        columns, [&](const model::Column& c) { return base::ascii_equal_ignoring_case(c.name, column); });
    if (target == columns.end()) return;
    // Primary overwrites whatever is there, while foreign is set only on a column without a key. A
    // column that is both thus ends as primary whichever call comes first. A primary key is also
    // marked as not nullable.
    if (marker == model::ColumnKey::primary) {
        target->key = model::ColumnKey::primary;
        target->nullable = false;
        return;
    }
    if (marker == model::ColumnKey::foreign && target->key.empty()) target->key = model::ColumnKey::foreign;
}

// Runs the passes in the order their lookups need and then builds the views. The catalog may be
// null, in which case columns come from the manifest's documentation alone. The manifest and
// catalog must outlive the call, as the context points into the catalog instead of copying it.
merge::ImportResult read_dbt_manifest(const Value& manifest, const Value* catalog, const DbtOptions& options) {
    ImportAccumulator accumulator("dbt");
    const Value& metadata = member(manifest, "metadata");
    // Lowered once here, because host_kind_for, adapter_dialect and the Spark and Databricks test
    // compare it exactly.
    const std::string adapter = base::ascii_lower(text_member(metadata, "adapter_type"));
    const Value& nodes = member(manifest, "nodes");

    std::string project;
    if (member(metadata, "project_name").is_string()) project = std::string(text_member(metadata, "project_name"));
    else if (nodes.is_object() && !nodes.empty())
        project = std::string(text_member(nodes.begin().value(), "package_name"));
    else project = "dbt project";

    DbtReadContext context;
    context.platform = adapter.empty() ? "sql" : adapter;
    context.host = options.host;
    context.catalog = catalog;
    // Kept outside the accumulator and added to the finished result at the end, so that each
    // distinct key stays a relationship of its own even when two join the same tables.
    std::vector<merge::ImportRelationship> foreign_keys;

    if (const Value& sources = member(manifest, "sources"); sources.is_object())
        for (const auto& [unique_id, source] : sources.items())
            read_dbt_catalog(context, accumulator, unique_id, source, "dbt source", "");

    if (nodes.is_object()) {
        // The first pass only creates elements. Tests and other kinds get none here, which is what
        // makes the next pass skip them.
        for (const auto& [unique_id, node] : nodes.items()) {
            const std::string_view type = text_member(node, "resource_type");
            if (type == "seed") read_dbt_catalog(context, accumulator, unique_id, node, "dbt seed", type);
            else if (type == "snapshot") read_dbt_catalog(context, accumulator, unique_id, node, "dbt snapshot", type);
            else if (type == "model") {
                const Value& materialized = member(member(node, "config"), "materialized");
                // An incremental model reads "dbt model (incremental)"; when the materialisation
                // is missing or not text, the resource type fills the brackets and gives "dbt
                // model (model)".
                const std::string technology =
                    fmt::format("dbt model ({})", materialized.is_string() ? text_of(materialized) : type);
                read_dbt_catalog(context, accumulator, unique_id, node, technology, type);
            }
        }

        // A second pass is needed because a node may depend on one that comes later in the map,
        // whose id would not have been recorded yet.
        for (const auto& [unique_id, node] : nodes.items()) {
            const auto self = context.unique_ids.find(unique_id);
            if (self == context.unique_ids.end()) continue;
            const Value& depends = member(member(node, "depends_on"), "nodes");
            if (!depends.is_array()) continue;
            const std::string note = fmt::format("dbt {}", text_member(node, "original_file_path"));
            for (const auto& upstream : depends) {
                if (!upstream.is_string()) continue;
                const auto found = context.unique_ids.find(upstream.get_ref<const std::string&>());
                if (found == context.unique_ids.end()) continue;
                // The flow runs from the upstream node to the one that depends on it, the way the
                // data moves.
                merge::add_relationship(accumulator, RelKind::data_flow, found->second, self->second, "", note);
            }
        }

        // Keyed by the dbt id and the lowered column name, so that unique and not_null tests on
        // the same column meet in one entry.
        std::map<std::pair<std::string, std::string>, KeyFlags> key_tests;
        // One relationships test is one key: two tests from a model to one parent are two keys,
        // not one key of two columns.
        std::set<std::tuple<std::string, std::string, std::string, std::string>> keys_seen;
        for (const auto& [unique_id, node] : nodes.items()) {
            if (text_member(node, "resource_type") != "test") continue;
            const Value& test = member(node, "test_metadata");
            const Value& kwargs = member(test, "kwargs");
            // The test's own argument is preferred, and the column recorded on the test node is
            // used when there is none.
            const Value& column_value =
                member(kwargs, "column_name").is_string() ? member(kwargs, "column_name") : member(node, "column_name");
            // Quotes are stripped and the name lowered to agree with the column names
            // table_columns stores, so "Order_ID" written with quotes becomes order_id.
            const std::string column = base::to_lower(strip_quotes(text_of(column_value)));
            const Value& depends = member(member(node, "depends_on"), "nodes");
            std::string attached(text_member(node, "attached_node"));
            // When the manifest names no attached node, the first dependency is taken as the
            // tested one.
            if (!member(node, "attached_node").is_string() && depends.is_array() && !depends.empty())
                attached = std::string(text_of(depends.front()));

            const std::string_view kind = text_member(test, "name");
            if (kind == "unique") key_tests[{attached, column}].unique = true;
            else if (kind == "not_null") key_tests[{attached, column}].not_null = true;
            else if (kind == "relationships") {
                const std::string parent_column = base::to_lower(strip_quotes(text_member(kwargs, "field")));
                std::string parent;
                if (depends.is_array())
                    for (const auto& upstream : depends)
                        if (upstream.is_string() && upstream.get_ref<const std::string&>() != attached) {
                            parent = upstream.get<std::string>();
                            break;
                        }
                const auto child_id = context.unique_ids.find(attached);
                const auto parent_id = context.unique_ids.find(parent);
                if (child_id == context.unique_ids.end() || parent_id == context.unique_ids.end()) continue;
                // Two dbt ids can lead to the same element, for instance a source and a model over
                // one table. A key from a column to itself would then say nothing and is dropped;
                // a key between two different columns of that table is kept.
                if (child_id->second == parent_id->second && column == parent_column) continue;
                // A repeated test with the same tables and columns adds no second relationship.
                // The column marks below are set again in that case, which changes nothing.
                if (keys_seen.emplace(child_id->second, parent_id->second, column, parent_column).second) {
                    merge::ImportRelationship& key = foreign_keys.emplace_back();
                    key.source = child_id->second;
                    key.target = parent_id->second;
                    key.kind = RelKind::references;
                    key.technology = "dbt";
                    // The pair is written child first: a test on customer_id against the field id
                    // gives customer_id>id. Many child rows may share one parent row, hence n:1.
                    key.properties.emplace(std::string(model::kColumnPairs), column + ">" + parent_column);
                    key.properties.emplace(std::string(model::kCardinality), "n:1");
                }
                set_column_key(accumulator, child_id->second, column, model::ColumnKey::foreign);
                set_column_key(accumulator, parent_id->second, parent_column, model::ColumnKey::primary);
            }
        }
        // A column is primary only when it has both tests, since a unique column may still hold
        // nulls. Each column that qualifies is marked, and one already marked as foreign becomes
        // primary.
        for (const auto& [key, flags] : key_tests) {
            if (!flags.unique || !flags.not_null) continue;
            const auto found = context.unique_ids.find(key.first);
            if (found != context.unique_ids.end())
                set_column_key(accumulator, found->second, key.second, model::ColumnKey::primary);
        }
    }

    // Exposures come last, when every source and node they can depend on has its id.
    if (const Value& exposures = member(manifest, "exposures"); exposures.is_object())
        for (const auto& [unique_id, exposure] : exposures.items())
            read_exposure(context, accumulator, unique_id, exposure);

    std::vector<merge::ImportViewSpec> views;
    merge::ImportViewSpec lineage;
    lineage.id = fmt::format("dbt-lineage:{}", merge::slug(project));
    lineage.name = fmt::format("dbt lineage: {}", project);
    lineage.description = fmt::format("Models, sources and exposures of the {} dbt project ({})", project, adapter);
    lineage.viewpoint = vocabulary::Viewpoint::data_lineage;
    for (const auto& id : context.lineage_members) {
        // The size is checked before adding, so the view holds at most 600 elements.
        if (lineage.element_ids.size() == kLineageViewCap) break;
        lineage.element_ids.push_back(id);
    }
    views.push_back(std::move(lineage));

    // Must be read before finish_import takes the accumulator. The keys held apart are added by
    // hand, since the accumulator knows nothing of them.
    auto endpoints = reference_endpoints(accumulator);
    for (const auto& key : foreign_keys) {
        endpoints.push_back(key.source);
        endpoints.push_back(key.target);
    }
    // The data model view is made only when there is at least one key, while the lineage view is
    // made in any case.
    if (!endpoints.empty()) {
        merge::ImportViewSpec erd;
        erd.id = fmt::format("dbt-erd:{}", merge::slug(project));
        erd.name = fmt::format("dbt data model: {}", project);
        erd.description = "Keys from dbt relationships, unique and not_null tests";
        erd.viewpoint = vocabulary::Viewpoint::data_model;
        erd.element_ids = std::move(endpoints);
        views.push_back(std::move(erd));
    }
    auto result = merge::finish_import(std::move(accumulator), "dbt", {}, std::move(views));
    // The keys join the result only here. Their ends were copied into the view above, so moving
    // them now takes nothing from it.
    for (auto& key : foreign_keys) result.relationships.push_back(std::move(key));
    return result;
}

namespace {

// The first of the folder's manifest.json and target/manifest.json that is there but is no
// regular file (a folder, a named pipe, a link to a device).
std::optional<std::filesystem::path> irregular_manifest(const std::filesystem::path& folder) {
    for (const auto& candidate : {folder / "manifest.json", folder / "target" / "manifest.json"}) {
        if (!base::irregular_file_kind(candidate).empty()) return candidate;
    }
    return std::nullopt;
}

} // namespace

// Accepts the manifest itself, under any file name, or a folder that holds it directly or in
// target, tried in that order. The later branches serve only to say why nothing was found: a
// device or pipe, a manifest that is no regular file, or no manifest at all.
model::CoreResult<DbtArtifactPaths> locate_dbt_artifacts(std::string_view path) {
    const std::string trimmed(base::trim_white_space(path));
    const std::filesystem::path given(trimmed);
    std::error_code error;
    DbtArtifactPaths found;
    // The error code overload makes a missing or unreadable path count as no file instead of
    // throwing. The test for empty text is repeated in the branches because an empty path joined
    // with "manifest.json" would look in the working directory.
    if (!trimmed.empty() && std::filesystem::is_regular_file(given, error)) {
        found.manifest = given;
    } else if (!trimmed.empty() && std::filesystem::is_regular_file(given / "manifest.json", error)) {
        found.manifest = given / "manifest.json";
    } else if (!trimmed.empty() && std::filesystem::is_regular_file(given / "target" / "manifest.json", error)) {
        found.manifest = given / "target" / "manifest.json";
    } else if (const std::string_view kind = trimmed.empty() ? std::string_view() : base::irregular_file_kind(given);
               !kind.empty() && kind != "a folder") {
        // A named pipe or a device is no manifest, and reading one could wait for ever.
        return std::unexpected(model::CoreError::input(
            fmt::format("{} is {}, not a file: it was not read; give the manifest.json or the project folder",
                        trimmed, kind)));
    } else if (const auto met = trimmed.empty() ? std::nullopt : irregular_manifest(given)) {
        // A manifest.json that is a named pipe or a link to a device is there but no file: "no
        // manifest.json" sent the user to run dbt again for one that was in its place.
        return std::unexpected(model::CoreError::input(base::file_read_refusal(*met, base::not_a_regular_file())));
    } else {
        return std::unexpected(model::CoreError::input(fmt::format(
            "no manifest.json in {} or its target folder; run `dbt compile` or `dbt docs generate` first", trimmed)));
    }
    // Looked for beside the manifest that was found, so for a project folder it is usually the one
    // in target.
    const auto catalog = found.manifest.parent_path() / "catalog.json";
    if (std::filesystem::is_regular_file(catalog, error)) {
        found.catalog = catalog;
    } else if (const std::string_view kind = base::irregular_file_kind(catalog); !kind.empty() && kind != "a folder") {
        // The catalog is optional, so the import goes on; but without a word the columns' types
        // went missing as if no catalog had been generated.
        found.catalog_passed_over = base::file_read_refusal(catalog, base::not_a_regular_file());
    }
    return found;
}

namespace {

// What of an artifact is kept: a value whole, or of an object the listed members (each with its
// own shape), or every member of an object with one shape (a map of nodes). A manifest holds each
// node's SQL, compiled SQL, checksums and configuration, most of its weight; the reader above
// reads a few members of each, so only those are kept. A value of another kind than the shape
// expects is kept whole, as the reader above judges kinds itself.
struct Shape;
// Names one member to keep and the shape its value is read with.
struct ShapeMember {
    std::string_view key;
    const Shape* shape;
};
// Owns nothing: the span and the pointer refer to the constant tables below, which last as long as
// the program. When `each` is set it applies to every key, and the member list is not looked at.
struct Shape {
    std::span<const ShapeMember> members; // none, and no `each`: the whole value
    const Shape* each = nullptr;
};

const Shape kWhole{};
constexpr ShapeMember kOwnerMembers[] = {{"owner", &kWhole}};
const Shape kMeta{kOwnerMembers};
// Config blocks can be large, and the import uses just the materialisation and the owner under
// meta.
constexpr ShapeMember kConfigMembers[] = {{"meta", &kMeta}, {"materialized", &kWhole}};
const Shape kConfig{kConfigMembers};
constexpr ShapeMember kDependsMembers[] = {{"nodes", &kWhole}};
const Shape kDepends{kDependsMembers};
constexpr ShapeMember kKwargsMembers[] = {{"column_name", &kWhole}, {"field", &kWhole}};
const Shape kKwargs{kKwargsMembers};
constexpr ShapeMember kTestMembers[] = {{"name", &kWhole}, {"kwargs", &kKwargs}};
const Shape kTest{kTestMembers};
constexpr ShapeMember kDocumentedMembers[] = {{"description", &kWhole}, {"data_type", &kWhole}};
const Shape kDocumented{kDocumentedMembers};
const Shape kDocumentedColumns{{}, &kDocumented};
// Sources and nodes share this list, so it joins what read_dbt_catalog, table_columns, joined_fqn
// and the passes over nodes and tests read. A member missing here is skipped while reading and
// then looks to them as if dbt had not written it.
constexpr ShapeMember kNodeMembers[] = {
    {"alias", &kWhole},        {"identifier", &kWhole},         {"name", &kWhole},
    {"database", &kWhole},     {"schema", &kWhole},             {"description", &kWhole},
    {"tags", &kWhole},         {"original_file_path", &kWhole}, {"fqn", &kWhole},
    {"meta", &kMeta},          {"config", &kConfig},            {"columns", &kDocumentedColumns},
    {"resource_type", &kWhole}, {"package_name", &kWhole},      {"depends_on", &kDepends},
    {"test_metadata", &kTest}, {"column_name", &kWhole},        {"attached_node", &kWhole},
};
const Shape kNode{kNodeMembers};
const Shape kNodes{{}, &kNode};
constexpr ShapeMember kExposureOwnerMembers[] = {{"email", &kWhole}, {"name", &kWhole}};
const Shape kExposureOwner{kExposureOwnerMembers};
constexpr ShapeMember kExposureMembers[] = {
    {"type", &kWhole},        {"label", &kWhole}, {"name", &kWhole},          {"description", &kWhole},
    {"url", &kWhole},         {"owner", &kExposureOwner}, {"depends_on", &kDepends},
};
const Shape kExposure{kExposureMembers};
const Shape kExposures{{}, &kExposure};
// The metadata is kept whole because several parts of it are used: the adapter type, the project
// name and, under env, the project id that read_dbt_artifacts_task takes.
constexpr ShapeMember kManifestMembers[] = {
    {"metadata", &kWhole}, {"nodes", &kNodes}, {"sources", &kNodes}, {"exposures", &kExposures}};
const Shape kManifest{kManifestMembers};

// These are the three members catalog_columns reads.
constexpr ShapeMember kCatalogColumnMembers[] = {{"name", &kWhole}, {"index", &kWhole}, {"type", &kWhole}};
const Shape kCatalogColumn{kCatalogColumnMembers};
const Shape kCatalogColumns{{}, &kCatalogColumn};
constexpr ShapeMember kCatalogNodeMembers[] = {{"columns", &kCatalogColumns}};
const Shape kCatalogNode{kCatalogNodeMembers};
const Shape kCatalogNodes{{}, &kCatalogNode};
constexpr ShapeMember kCatalogMembers[] = {{"nodes", &kCatalogNodes}, {"sources", &kCatalogNodes}};
const Shape kCatalog{kCatalogMembers};

// A null result means the member is not wanted, which is different from kWhole, whose value is
// kept entire.
const Shape* member_shape(const Shape& shape, std::string_view key) {
    if (shape.each != nullptr) return shape.each;
    for (const ShapeMember& member : shape.members)
        if (member.key == key) return member.shape;
    return nullptr;
}

// As the whole tree holds it, less what the shape leaves out: a member given twice keeps its
// later value, as in the tree.
base::json::Result<Value> read_shaped(base::json::Source& source, const Shape& shape) {
    // Besides a whole value, this takes any value that is not an object where one was expected.
    // The recursion below goes no deeper than the nesting of the shapes, as everything under a
    // whole value is left to read_value.
    if ((shape.members.empty() && shape.each == nullptr) || TRY(source.peek()) != base::json::Kind::object)
        return base::json::read_value(source);
    TRY(source.enter_object());
    Value out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    for (;;) {
        // An empty key marks the end of the object, and the members gathered so far are returned.
        const auto key = TRY(source.next_key_view());
        if (!key) return out;
        const Shape* inner = member_shape(shape, *key);
        if (inner == nullptr) {
            // The value must still be consumed, or the source would not stand at the next key.
            TRY(source.skip());
            continue;
        }
        // Taken before the value's own keys, which the view does not outlive.
        std::string name(*key);
        Value item = TRY(read_shaped(source, *inner));
        // dbt writes its maps in key order, so each member mostly goes at the end.
        members.insert_or_assign(members.end(), std::move(name), std::move(item));
    }
}

base::json::Result<Value> read_members(std::string_view text, const Shape& shape) {
    // Streamed: the fast reader's index of a file of hundreds of megabytes would weigh more than
    // the tree it saves.
    Value value;
    // The callback can report only success or failure, so the tree leaves through the captured
    // variable. It is returned only if the whole reading succeeded; TRY hands any error on first.
    TRY(base::json::read_text_streaming(text, [&](base::json::Source& source) -> base::json::Result<void> {
        value = TRY(read_shaped(source, shape));
        return {};
    }));
    return value;
}

using MemberReader = base::json::Result<Value> (*)(std::string_view);

// An artifact's text read as the dbt file it is: without a UTF-8 mark, its encoding named when it
// is another, and a failure named with the file (never as a service's "unexpected response").
model::CoreResult<Value> read_artifact_text(std::string_view text, const std::string& name, MemberReader read) {
    // A manifest handed over as text never went through read_whole_file, so the limit is checked
    // here too, before any parsing.
    if (text.size() > kMaxArtifactBytes)
        return std::unexpected(model::CoreError::unreadable(name, std::string(kTooLarge)));
    const std::string_view readable = TRY(base::utf8_text(text, name));
    auto value = read(readable);
    if (!value) return std::unexpected(model::CoreError::unreadable(name, value.error().text()));
    return std::move(*value);
}

// Gives the size limit to the file reader, so a file past it is refused there. Both that refusal
// and a system error come back as an unreadable file named by its path.
model::CoreResult<Value> read_json_file(const std::filesystem::path& path, MemberReader read) {
    auto text = base::read_whole_file(path, kMaxArtifactBytes);
    if (!text) {
        const std::string reason =
            text.error() == std::errc::file_too_large ? std::string(kTooLarge) : text.error().message();
        return std::unexpected(model::CoreError::unreadable(path.string(), reason));
    }
    return read_artifact_text(*text, path.string(), read);
}

} // namespace

// Plain functions with the shape filled in, so that they fit MemberReader, which has no place for
// a shape.
base::json::Result<Value> read_manifest_members(std::string_view text) { return read_members(text, kManifest); }
base::json::Result<Value> read_catalog_members(std::string_view text) { return read_members(text, kCatalog); }

// A manifest given as text wins over the path, which then serves only as the name in messages.
// Otherwise the files are located from the path and read from disk.
model::CoreResult<DbtArtifacts> load_dbt_artifacts(const DbtOptions& options) {
    if (!options.manifest.empty()) {
        // A manifest read by the page comes alone: no folder to find a catalog.json beside it.
        auto manifest = TRY(read_artifact_text(options.manifest, options.path.empty() ? std::string("manifest.json") : options.path,
                                                 read_manifest_members));
        // Any JSON file can be read without an error, so the nodes object is what tells a manifest
        // from another file. Without this check a wrong file would come through as an empty
        // import.
        if (!member(manifest, "nodes").is_object())
            return std::unexpected(model::CoreError::input(fmt::format("{} is not a dbt manifest", options.path)));
        return DbtArtifacts{std::move(manifest), std::nullopt, {}};
    }
    const auto paths = TRY(locate_dbt_artifacts(options.path));
    auto manifest = TRY(read_json_file(paths.manifest, read_manifest_members));
    if (!member(manifest, "nodes").is_object())
        return std::unexpected(
            model::CoreError::input(fmt::format("{} is not a dbt manifest", paths.manifest.string())));
    DbtArtifacts artifacts{std::move(manifest), std::nullopt, paths.catalog_passed_over};
    // A catalog that is a regular file but cannot be read fails the whole load. One passed over
    // for not being a regular file leaves only a remark, and the import goes on without it.
    if (paths.catalog) artifacts.catalog = TRY(read_json_file(*paths.catalog, read_catalog_members));
    return artifacts;
}

std::string dbt_summary_note(const Value& manifest, bool catalog_loaded) {
    const Value& adapter = member(member(manifest, "metadata"), "adapter_type");
    return fmt::format("Read manifest.json{} ({} adapter).", catalog_loaded ? " and catalog.json" : "",
                       adapter.is_string() ? text_of(adapter) : std::string_view("unknown"));
}

// Does the whole import, from the options to the result and the note the user reads. Any failure
// to locate or read an artifact ends it before a note is made.
model::CoreResult<DbtArtifactRead> read_dbt_artifacts_task(const DbtOptions& options) {
    const auto artifacts = TRY(load_dbt_artifacts(options));
    DbtArtifactRead read;
    read.note = dbt_summary_note(artifacts.manifest, artifacts.catalog.has_value());
    // The reason has no full stop of its own here, so one is added to make it a second sentence of
    // the note.
    if (!artifacts.catalog_passed_over.empty()) read.note += " " + artifacts.catalog_passed_over + ".";
    // The id may be a text or a whole number: 1234 and "1234" both give the text 1234. An empty
    // text, or a value of another kind, leaves the field unset.
    const Value& project = member(member(member(artifacts.manifest, "metadata"), "env"), "DBT_CLOUD_PROJECT_ID");
    if (project.is_string() && !project.get_ref<const std::string&>().empty())
        read.cloud_project_id = project.get<std::string>();
    else if (project.is_number_integer()) read.cloud_project_id = project.dump();
    // The pointer refers to the artifacts held in this function, which stay alive until the import
    // has been built.
    read.import = read_dbt_manifest(artifacts.manifest, artifacts.catalog ? &*artifacts.catalog : nullptr, options);

    return read;
}

} // namespace quav::core::dbt
