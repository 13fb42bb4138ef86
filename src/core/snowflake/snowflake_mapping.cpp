/*
 * Turns one metadata record into an import result by running stages in a fixed order over a shared
 * MappingRun. The run carries the graph, the ids of the databases seen and the ids that belong in
 * the lineage view. Tables and columns create elements; stable ids and keys only add to elements
 * found by id; procedures add links and whatever tables or callees their bodies name. The last
 * step empties the run into views, relationships and elements, so no stage can follow it.
 */
#include "core/snowflake/snowflake_mapping.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/column_keys.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/merge/database_selections.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/snowflake/snowflake_stages.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

namespace quav::core::snowflake {

namespace {

using model::ElementKind;
using vocabulary::RelKind;

// A database of exactly 300 tables still shows them in full; from 301 its data model view is
// narrowed to tables with key columns.
constexpr std::size_t kLargeDatabase = 300;
// Caps the ids shown in the lineage view only; elements and relationships beyond it are still
// imported.
constexpr std::size_t kLineageViewSize = 400;

// The id must be in the graph, as the lookup isn't checked: callers pass one just ensured or
// found. The reference stays valid while further elements are added, since a std::map doesn't move
// its nodes.
model::Element& element_at(MappingRun& run, const std::string& id) { return run.graph.elements.find(id)->second; }

// An optional "+", then digits only, below 2^64: written back without sign or leading zeros.
std::optional<std::string> unsigned_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12a", and a value of 2^64 or more fails as out
    // of range. "+007" comes back as "7".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return std::to_string(value);
}

// An optional sign, then digits only, within the signed 64-bit range; 0 otherwise.
std::int64_t ordinal_of(std::string_view text) {
    // from_chars takes a minus sign itself but no plus, and a sign after a sign fails it.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return 0;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A column without a readable ordinal gets 0 and so sorts ahead of those numbered from 1.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// The cells a column row is read from, placed once per block.
struct ColumnCells {
    // Each place accepts the header spellings of more than one result layout. The positions are
    // plain indexes into this block's headers, so another block needs an object of its own.
    explicit ColumnCells(const std::vector<std::string>& headers)
        : database(headers, {"database_name", "table_catalog"}), schema(headers, {"schema_name", "table_schema"}),
          table(headers, {"table_name"}), name(headers, {"column_name"}), ordinal(headers, {"ORDINAL_POSITION"}),
          type(headers, {"data_type"}), length(headers, {"character_maximum_length"}),
          precision(headers, {"numeric_precision"}), scale(headers, {"numeric_scale"}),
          nullable(headers, {"is_nullable"}), comment(headers, {"comment"}) {}
    HeaderPosition database, schema, table, name, ordinal, type, length, precision, scale, nullable, comment;
};

// TEXT with length 255 becomes VARCHAR(255), and NUMBER with precision 10 and no scale becomes
// NUMBER(10,0). Without a length or precision the type stays as read, as does every other type.
std::string column_type(const ColumnCells& cells, const ResultRows::Row& row) {
    const std::string_view type = cells.type(row);
    // Sized exactly: a wide account holds thousands of these.
    if (type == "TEXT") {
        const std::string_view length = cells.length(row);
        if (!length.empty()) return connectors::joined_text({"VARCHAR(", length, ")"});
    }
    if (type == "NUMBER") {
        const std::string_view precision = cells.precision(row);
        if (!precision.empty()) {
            std::string_view scale = cells.scale(row);
            if (scale.empty()) scale = "0";
            return connectors::joined_text({"NUMBER(", precision, ",", scale, ")"});
        }
    }
    return std::string(type);
}

// "sf:{account}{what}{id}": every column of a large account keeps one.
std::string stable_id(std::string_view account, std::string_view what, std::string_view id) {
    // Account xy12345.snowflakecomputing.com with ":table:" and "42" gives
    // sf:xy12345.snowflakecomputing.com:table:42.
    return connectors::joined_text({"sf:", account, what, id});
}

// The database, schema and object texts of the row before, so a run of rows of one table
// builds and looks up its ids once.
struct LastObject {
    bool held = false;
    // Views into the row data, not copies, so this object must not outlive the rows it was fed
    // from.
    std::string_view database, schema, object;

    [[nodiscard]] bool same(std::string_view d, std::string_view s, std::string_view o) const {
        // The flag makes the first row count as new even when its three texts are empty and would
        // equal the defaults. The comparison is exact: a change of letter case costs one more
        // lookup but leads to the same element.
        return held && d == database && s == schema && o == object;
    }
    void hold(std::string_view d, std::string_view s, std::string_view o) {
        held = true;
        database = d;
        schema = s;
        object = o;
    }
};

// Takes the key as an rvalue so that its two id texts move into the record instead of being
// copied.
merge::ImportRelationship relationship_of(LinkKey&& key, const LinkNotes& notes) {
    auto& [source, target, kind] = key;
    merge::ImportRelationship relationship{
        .source = std::move(source), .target = std::move(target), .technology = "Snowflake", .kind = kind};
    // One note from access history is enough to label the link as observed, whatever other notes
    // it holds.
    for (const std::string_view note : notes.list()) {
        if (note.size() > 13 && note.starts_with("access history")) {
            relationship.label = "observed";
            break;
        }
    }
    if (kind == RelKind::references) {
        // Notes of a references link are column pairs, so a two-column key reads "a>x,b>y". They
        // come in byte order, not in the order of the key's columns. The source is the referencing
        // table, which makes the cardinality n:1.
        relationship.properties[std::string(model::kColumnPairs)] = notes.joined(",");
        relationship.properties[std::string(model::kCardinality)] = "n:1";
    } else {
        relationship.properties[std::string(model::kEvidence)] = notes.joined("; ");
    }
    return relationship;
}

// Views are built first because they read the elements still in the graph; after that the links
// and then the elements are drained. The run is empty afterwards.
merge::ImportResult import_result_of(MappingRun& run, const SnowflakeMetadata& metadata) {
    merge::ImportResult result{.source = "snowflake"};
    // Copied now, because the set of database ids is released further down.
    result.scope_ids.assign(run.database_ids.begin(), run.database_ids.end());
    for (const std::string& database_id : run.database_ids) {
        // sqldb:host/sales becomes sqlobj:host/sales. with a closing dot; without that dot, tables
        // of a database called sales2 would match too.
        const std::string prefix = "sqlobj:" + database_id.substr(std::string_view("sqldb:").size()) + ".";
        auto tables = merge::tables_under_prefix(run.graph.elements, prefix);
        if (tables.size() > kLargeDatabase) tables = merge::tables_with_key_columns(std::move(tables));
        // A database without matching tables gets no view but stays in the scope ids.
        if (tables.empty()) continue;
        const auto database = run.graph.elements.find(database_id);
        const std::string name = database == run.graph.elements.end() ? std::string() : database->second.name;
        merge::ImportViewSpec view{.id = "snowflake-erd:" + database_id,
                                   .name = name + " data model",
                                   .description = "Snowflake tables and keys",
                                   .viewpoint = vocabulary::Viewpoint::data_model};
        view.element_ids.reserve(tables.size());
        // These are pointers into the graph's map, so the ids have to be copied before the
        // elements are extracted below.
        for (const model::Element* table : tables) view.element_ids.push_back(table->id);
        result.views.push_back(std::move(view));
    }
    if (!run.lineage_ids.empty()) {
        merge::ImportViewSpec view{.id = "snowflake-lineage:" + metadata.account,
                                   .name = "Snowflake lineage",
                                   .description = "Procedure code, view dependencies and observed access history",
                                   .viewpoint = vocabulary::Viewpoint::data_lineage};
        view.element_ids.reserve(std::min(run.lineage_ids.size(), kLineageViewSize));
        for (const std::string& id : run.lineage_ids) {
            // The set is ordered, so the cut keeps the first 400 ids in text order and the choice
            // is the same for the same input.
            if (view.element_ids.size() == kLineageViewSize) break;
            view.element_ids.push_back(id);
        }
        result.views.push_back(std::move(view));
    }
    // What only the views needed goes before the links become records, the largest step.
    std::set<std::string>().swap(run.lineage_ids);
    std::set<std::string>().swap(run.database_ids);
    // Each entry leaves its map as its record is made, so a large account's links and elements
    // are never held twice over, once in the maps and once in the lists.
    result.relationships.reserve(run.graph.links.size());
    while (!run.graph.links.empty()) {
        // Extracting the node makes its key writable, which a key inside a map is not, and so lets
        // the texts be moved out.
        auto link = run.graph.links.extract(run.graph.links.begin());
        result.relationships.push_back(relationship_of(std::move(link.key()), link.mapped()));
    }
    result.elements.reserve(run.graph.elements.size());
    while (!run.graph.elements.empty())
        result.elements.push_back(std::move(run.graph.elements.extract(run.graph.elements.begin()).mapped()));
    return result;
}

} // namespace

void map_account(MappingRun& run, const SnowflakeMetadata& metadata) {
    auto account = connectors::host_element(metadata.account, ElementKind::data_warehouse, "Snowflake");
    // The name keeps the part before the first dot: xy12345.snowflakecomputing.com shows as
    // "Snowflake xy12345". Without a dot, find gives npos and the whole text is used.
    account.name = "Snowflake " + metadata.account.substr(0, metadata.account.find('.'));
    account.icon = "brand:snowflake";
    std::string id = account.id;
    run.graph.elements.insert_or_assign(std::move(id), std::move(account));
}

// Creates the listed tables and views with their database and schema, and records each database
// for scope and views. This has to run before the column stage, which would make a missing view as
// a plain table.
void map_tables(MappingRun& run, const SnowflakeMetadata& metadata) {
    for (const StatementRows& block : metadata.tables) {
        const auto& headers = block.columns;
        const HeaderPosition name_at(headers, {"table_name"}), database_at(headers, {"table_catalog"}),
            schema_at(headers, {"table_schema"}), type_at(headers, {"table_type"}), comment_at(headers, {"comment"}),
            rows_at(headers, {"row_count"});
        // An optional, so that an empty database text on the first row still counts as a change.
        // It only spares repeated id building for neighbouring rows; the set itself removes
        // duplicates.
        std::optional<std::string_view> last_database;
        for (const ResultRows::Row row : block.rows) {
            const std::string_view name = name_at(row);
            if (name.empty()) continue;
            const std::string_view database = database_at(row);
            const std::string_view schema = schema_at(row);
            const std::string_view type = type_at(row);
            const std::string_view technology =
                type.find("VIEW") != std::string_view::npos ? "Snowflake view" : "Snowflake table";
            const std::string id =
                ensure_snowflake_object(run.graph, database, schema, name, ElementKind::table, technology);
            if (last_database != database) {
                run.database_ids.insert(connectors::sql_database_id(run.graph.server, database));
                last_database = database;
            }
            model::Element& element = element_at(run, id);
            // Assigned even when the element existed, so a later row for the same table replaces
            // the description, with an empty one if its comment is NULL.
            element.description = std::string(comment_at(row));
            element.properties.insert_or_assign(std::string(model::kSqlType), std::string(type));
            // A count that is missing or not a plain number writes no property, rather than a zero
            // that would read as an empty table.
            if (auto rows = unsigned_decimal(rows_at(row)))
                element.properties.insert_or_assign(std::string(model::kRows), std::move(*rows));
        }
    }
}

// Works in two passes over each block: the first groups row numbers by table, the second sorts
// each group and builds its columns. Rows of one table may therefore lie apart or out of order
// within the block.
void map_columns(MappingRun& run, const SnowflakeMetadata& metadata) {
    struct Place {
        std::int64_t ordinal;
        std::size_t row;
    };
    for (const StatementRows& block : metadata.columns) {
        const ColumnCells cells(block.columns);
        // Each table's rows by their place in the block; its columns are made once, in ordinal
        // order, straight into the table.
        std::vector<std::pair<model::Element*, std::vector<Place>>> tables;
        // Keyed by the element's address, so two spellings of a name that lead to one element
        // share a group. The addresses hold while more tables are added, because the graph's map
        // never moves its nodes.
        std::unordered_map<const model::Element*, std::size_t> table_slot;
        LastObject last;
        std::size_t slot = 0;
        for (std::size_t index = 0; index < block.rows.size(); ++index) {
            const ResultRows::Row row = block.rows[index];
            const std::string_view database = cells.database(row);
            const std::string_view schema = cells.schema(row);
            const std::string_view table = cells.table(row);
            // An empty schema is accepted here, while a row without a database or table can't be
            // placed.
            if (database.empty() || table.empty()) continue;
            if (!last.same(database, schema, table)) {
                const std::string id =
                    ensure_snowflake_object(run.graph, database, schema, table, ElementKind::table, "Snowflake table");
                // Must come before the new row is held, or the comparison would see the current
                // database instead of the last one.
                if (!last.held || last.database != database)
                    run.database_ids.insert(connectors::sql_database_id(run.graph.server, database));
                model::Element* element = &element_at(run, id);
                const auto [found, fresh] = table_slot.try_emplace(element, tables.size());
                if (fresh) tables.emplace_back(element, std::vector<Place>());
                slot = found->second;
                last.hold(database, schema, table);
            }
            tables[slot].second.push_back({ordinal_of(cells.ordinal(row)), index});
        }
        for (auto& [element, places] : tables) {
            // Stable, so columns with equal ordinals, such as several unreadable ones at 0, keep
            // the order of their rows.
            std::ranges::stable_sort(places, {}, &Place::ordinal);
            std::vector<model::Column> columns;
            columns.reserve(places.size());
            for (const Place& place : places) {
                const ResultRows::Row row = block.rows[place.row];
                columns.push_back(model::Column{.name = std::string(cells.name(row)),
                                                .data_type = column_type(cells, row),
                                                .nullable = cells.nullable(row) != "NO",
                                                .description = std::string(cells.comment(row))});
            }
            // The list is replaced whole: columns the table already had, also from an earlier
            // block, don't remain beside the new ones.
            element->columns = std::move(columns);
        }
    }
}

// Adds Snowflake's own table and column ids to what the earlier stages made. It looks elements up
// and never creates them, so it must follow the column stage; rows about unlisted tables are
// dropped.
void map_stable_ids(MappingRun& run, const SnowflakeMetadata& metadata) {
    if (!metadata.column_ids) return;
    const auto& headers = metadata.column_ids->columns;
    const HeaderPosition database_at(headers, {"database_name", "table_catalog"}),
        schema_at(headers, {"schema_name", "table_schema"}), table_at(headers, {"table_name"}),
        table_id_at(headers, {"table_id"}), column_name_at(headers, {"column_name"}),
        column_id_at(headers, {"column_id"});
    LastObject last;
    model::Element* element = nullptr;
    std::optional<std::string_view> written_table_id; // the stable id the held table last took
    for (const ResultRows::Row row : metadata.column_ids->rows) {
        const std::string_view database = database_at(row);
        const std::string_view schema = schema_at(row);
        const std::string_view table = table_at(row);
        if (!last.same(database, schema, table)) {
            const auto id = find_snowflake_object(run.graph, database, schema, table);
            // A failed lookup is remembered as null, so the remaining rows of that table are
            // skipped without another search.
            element = id ? &element_at(run, *id) : nullptr;
            written_table_id.reset();
            last.hold(database, schema, table);
        }
        if (element == nullptr) continue;
        // The table id repeats on the table's rows, one per column; it is written once and again
        // only if it differs.
        if (const std::string_view table_id = table_id_at(row); !table_id.empty() && written_table_id != table_id) {
            element->properties.insert_or_assign(std::string(model::kIdentityStableId),
                                                 stable_id(metadata.account, ":table:", table_id));
            written_table_id = table_id;
        }
        const std::string_view column_name = column_name_at(row);
        const std::string_view column_id = column_id_at(row);
        if (column_id.empty()) continue;
        // Matches names without regard to ASCII case and stops at the first hit, so one column
        // takes the id.
        for (model::Column& column : element->columns) {
            if (!base::ascii_equal_ignoring_case(column.name, column_name)) continue;
            column.details.insert_or_assign("stable_id", stable_id(metadata.account, ":column:", column_id));
            break;
        }
    }
}

// Reads two row shapes in one loop: a primary key row names its table and column plainly, a
// foreign key row names both sides with pk and fk headers. Either way the key's own side is marked
// primary.
void map_keys(MappingRun& run, const SnowflakeMetadata& metadata) {
    for (const StatementRows& block : metadata.keys) {
        const auto& headers = block.columns;
        for (const ResultRows::Row row : block.rows) {
            const std::string_view pk_column = cell_by_either(headers, row, "pk_column_name", "column_name");
            const std::string key_table = connectors::sql_object_id(
                run.graph.server, cell_by_either(headers, row, "PK_DATABASE_NAME", "database_name"),
                cell_by_either(headers, row, "pk_schema_name", "schema_name"),
                cell_by_either(headers, row, "pk_table_name", "table_name"));
            connectors::mark_column_key(run.graph.elements, key_table, pk_column, model::ColumnKey::primary);
            const std::string_view fk_table = cell_by_names(headers, row, {"fk_table_name"});
            // Without a referencing table this is a primary key row and its work is done.
            if (fk_table.empty()) continue;
            const std::string referencing =
                connectors::sql_object_id(run.graph.server, cell_by_names(headers, row, {"FK_DATABASE_NAME"}),
                                    cell_by_names(headers, row, {"fk_schema_name"}), fk_table);
            // The ids above were only computed, not ensured. A link needs both ends in the graph,
            // so a key to a table outside the scan is left out.
            if (!run.graph.elements.contains(referencing) || !run.graph.elements.contains(key_table)) continue;
            const std::string_view fk_column = cell_by_names(headers, row, {"fk_column_name"});
            connectors::mark_column_key(run.graph.elements, referencing, fk_column, model::ColumnKey::foreign);
            // The note has the form "customer_id>id". Each column of a composite key adds one note
            // to the same link, and the notes later become its column pairs.
            add_snowflake_link(run.graph, RelKind::references, referencing, key_table,
                               std::string(fk_column) + ">" + std::string(pk_column));
        }
    }
}

// Scans each procedure body for the tables it reads and writes and the procedures it calls, and
// turns these into links. Names in a body resolve against the procedure's own database and schema,
// and are added to the graph if unknown.
void map_procedures(MappingRun& run, const SnowflakeMetadata& metadata) {
    for (const StatementRows& block : metadata.procedures) {
        const auto& headers = block.columns;
        for (const ResultRows::Row row : block.rows) {
            const std::string_view database = cell_by_names(headers, row, {"PROCEDURE_CATALOG"});
            const std::string_view schema = cell_by_names(headers, row, {"PROCEDURE_SCHEMA"});
            const std::string_view name = cell_by_names(headers, row, {"procedure_name"});
            const std::string_view body = cell_by_names(headers, row, {"PROCEDURE_DEFINITION"});
            // A procedure without a body gives nothing to scan; it appears only if another body
            // calls it.
            if (name.empty() || body.empty()) continue;
            const std::string technology =
                "Snowflake procedure (" + std::string(cell_by_names(headers, row, {"PROCEDURE_LANGUAGE"})) + ")";
            const std::string id =
                ensure_snowflake_object(run.graph, database, schema, name, ElementKind::pipeline, technology);
            model::Element& procedure = element_at(run, id);
            // A procedure first met as another body's callee was made before its language was
            // known; its own row completes the text.
            if (procedure.kind == ElementKind::pipeline && procedure.technology == "Snowflake procedure")
                procedure.technology = technology;
            // The procedure reference above stays valid while the links below add elements, as map
            // nodes keep their place.
            const scan::SqlLineage lineage = scan::scan_sql(body);
            if (!lineage.joins.empty())
                element_at(run, id).properties.insert_or_assign(std::string(model::kSqlJoins),
                                                                scan::join_with_semicolon(lineage.joins));
            const std::string display = std::string(database) + "." + std::string(schema) + "." + std::string(name);
            // Data flows from the table into the procedure here and the other way for targets, so
            // a table that is both read and written gets two links. The lineage ids are added
            // inside these loops, which keeps a procedure that only calls others from entering the
            // view on its own account.
            for (const std::string& source : lineage.sources) {
                const std::string table = resolve_snowflake_table(database, schema, run.graph, source);
                add_snowflake_link(run.graph, RelKind::data_flow, table, id, display + " reads");
                run.lineage_ids.insert(table);
                run.lineage_ids.insert(id);
            }
            for (const std::string& target : lineage.targets) {
                const std::string table = resolve_snowflake_table(database, schema, run.graph, target);
                add_snowflake_link(run.graph, RelKind::data_flow, id, table, display + " writes");
                run.lineage_ids.insert(table);
                run.lineage_ids.insert(id);
            }
            // A callee is a procedure: one not listed yet is made as one, and a table that shares
            // the name keeps its kind.
            for (const std::string& callee : lineage.calls) {
                const std::string target = resolve_snowflake_object(database, schema, run.graph, callee,
                                                                    ElementKind::pipeline, "Snowflake procedure");
                // A procedure that calls itself leaves no trace, since links from an element to
                // itself are dropped.
                add_snowflake_link(run.graph, RelKind::triggers, id, target, display + " calls");
            }
        }
    }
}

namespace {

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void release(std::vector<StatementRows>& blocks) { std::vector<StatementRows>().swap(blocks); }
void release(std::optional<StatementRows>& block) { block.reset(); }

// The stages in order; `done` is told of each block of rows once its stage has read it.
template <class Done>
merge::ImportResult map_in_stages(const SnowflakeMetadata& metadata, Done done) {
    // The order carries meaning: tables set the view texts before columns can create plain tables,
    // and columns exist before stable ids and keys look for them. Each stage must leave only owned
    // text in the run, because its rows may be freed as soon as it returns.
    MappingRun run;
    run.graph.server = metadata.account;
    map_account(run, metadata);
    map_tables(run, metadata);
    done(&SnowflakeMetadata::tables);
    map_columns(run, metadata);
    done(&SnowflakeMetadata::columns);
    map_stable_ids(run, metadata);
    done(&SnowflakeMetadata::column_ids);
    map_keys(run, metadata);
    done(&SnowflakeMetadata::keys);
    map_procedures(run, metadata);
    done(&SnowflakeMetadata::procedures);
    map_tasks(run, metadata);
    done(&SnowflakeMetadata::tasks);
    map_task_runs(run, metadata);
    done(&SnowflakeMetadata::task_runs);
    map_dynamic_tables(run, metadata);
    done(&SnowflakeMetadata::dynamic_tables);
    map_object_dependencies(run, metadata);
    done(&SnowflakeMetadata::object_dependencies);
    map_access_history(run, metadata);
    done(&SnowflakeMetadata::access_history);
    map_table_usage(run, metadata);
    done(&SnowflakeMetadata::table_usage);
    // Still reads the account text, which is why that is never passed to the release callback.
    return import_result_of(run, metadata);
}

} // namespace

merge::ImportResult map_snowflake_metadata(const SnowflakeMetadata& metadata) {
    // The caller keeps the record, so the callback does nothing and the rows stay whole.
    return map_in_stages(metadata, [](auto) {});
}

merge::ImportResult map_snowflake_metadata(SnowflakeMetadata&& metadata) {
    // The stages see the record as const while this callback empties the same object through its
    // own reference, one member between two stages. Memory for rows thus shrinks as the graph
    // grows, and the caller's record is left without the released blocks. The generic lambda picks
    // the overload for a list of blocks or for a single optional one.
    return map_in_stages(metadata, [&metadata](auto member) { release(metadata.*member); });
}

} // namespace quav::core::snowflake
