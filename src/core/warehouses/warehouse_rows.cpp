/*
 * Sorts the results of catalogue queries into a warehouse import. A block is recognised by its
 * header alone and handed to one reader, which looks up the places of its columns once and then
 * goes through the rows. The readers share one way of naming objects, with lower-cased keys,
 * defaults for missing parts and the first spelling kept aside, and that is what lets separate
 * blocks meet on the same object. Header names are compared exactly, so they must arrive in upper
 * case. Column facts, index definitions and type definitions attach to objects read before, so
 * their blocks have to follow the table or column listing.
 */
#include "core/warehouses/warehouse_rows.hpp"

#include "base/unicode_text.hpp"
#include "core/model/column_constraints.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>

namespace quav::core::warehouses {

namespace {

using Names = std::initializer_list<std::string_view>;

// In this and the following lists the order is a ranking: a header with both OWNER and
// TABLE_SCHEMA gives the schema from TABLE_SCHEMA, wherever the two stand.
const Names kCatalog{"TABLE_CATALOG", "DATABASE", "TABLE_CAT", "PROJECT", "CATALOG"};
const Names kSchema{"TABLE_SCHEMA", "OWNER", "SCHEMA", "SCHEMANAME", "TABLE_SCHEM", "DATASET", "ROUTINE_SCHEMA"};
// The widest list, for blocks that are about whole objects. Adding a name here also widens which
// headers count as usage or table blocks, since the dispatcher tests against it.
const Names kObjectName{"TABLE_NAME", "VIEW_NAME", "VIEWNAME", "OBJECT_NAME", "NAME", "ROUTINE_NAME", "TABLE"};
// Narrower than the object names, so that a column called NAME in a column, index or type block is
// not taken for the table.
const Names kColumnBlockName{"TABLE_NAME", "TABLE"};
const Names kKeyBlockName{"TABLE_NAME"};
const Names kDependentName{"NAME"};
// Besides finding the text, this list decides whether a block is read as definitions at all, so a
// plain TEXT column is enough to send it there unless an earlier test claims it.
const Names kDefinition{"VIEW_DEFINITION", "DEFINITION", "ROUTINE_DEFINITION", "TEXT"};

using Header = std::vector<std::string>;
using Row = std::vector<std::string>;

// An exact comparison that respects case. If a header repeats a name, the first occurrence counts.
std::optional<std::size_t> column_of(const Header& header, std::string_view name) {
    const auto found = std::ranges::find(header, name);
    if (found == header.end()) return std::nullopt;
    return static_cast<std::size_t>(found - header.begin());
}

// The first name of the list that occurs anywhere in the header, whatever its position.
std::optional<std::size_t> first_column(const Header& header, Names names) {
    // The names form the outer loop, so rank beats position; looping over the header first would
    // let column order decide.
    for (const auto name : names)
        if (auto at = column_of(header, name)) return at;
    return std::nullopt;
}

bool has_any(const Header& header, Names names) { return first_column(header, names).has_value(); }

// A column the header lacks and a row that is too short both read as empty text, so the readers
// need no checks of their own. The result is a view into the row and must not outlive the block.
std::string_view cell(const Row& row, std::optional<std::size_t> at) {
    if (!at || *at >= row.size()) return {};
    return row[*at];
}

std::string trimmed_lower(std::string_view text) { return base::to_lower(base::trim_white_space(text)); }

// Lower-cased, every blank as "_": "BASE TABLE" reads base_table.
std::string type_word(std::string_view text) {
    std::string word = base::to_lower(text);
    std::ranges::replace(word, ' ', '_');
    return word;
}

// A type as the catalogue wrote it, lower-cased outside its quoted literals and quoted names:
// MySQL's enum('G','PG-13') keeps the values its rows hold, and PostgreSQL's domain "Name" stays
// itself and does not become its built-in type name.
std::string type_text(std::string_view text) {
    // Works in turns of plain text, which is lower-cased, and a quoted stretch, which is copied.
    // ENUM('G','PG-13') gives "enum(", then 'G', a comma, 'PG-13' and the closing bracket.
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto open = text.find_first_of("'\"", from);
        out += base::to_lower(text.substr(from, open == std::string_view::npos ? std::string_view::npos : open - from));
        if (open == std::string_view::npos) break;
        // The stretch ends at the same kind of quote that opened it, so a double quote inside a
        // single-quoted literal is ordinary text.
        const char quote = text[open];
        auto close = open + 1;
        // A doubled quote stays inside the literal or the name.
        while (close < text.size() && (text[close] != quote || (close + 1 < text.size() && text[close + 1] == quote)))
            close += text[close] == quote ? 2 : 1;
        // With a closing quote, the end lies one past it. Without one, the search ran to the end
        // of the text, and the limit keeps the copy inside it: the rest is taken over unchanged.
        const auto end = std::min(close + 1, text.size());
        out.append(text.substr(open, end - open));
        from = end;
    }
    return out;
}

// Where the three parts of an object's name stand. A missing catalog or schema is filled from the
// import's defaults; without a name column no row of the block can name an object.
struct NameColumns {
    std::optional<std::size_t> catalog;
    std::optional<std::size_t> schema;
    std::optional<std::size_t> name;
};

NameColumns name_columns(const Header& header, Names catalog, Names schema, Names name) {
    return {first_column(header, catalog), first_column(header, schema), first_column(header, name)};
}

// Gives the key under which all readers file an object, and notes its spelling in the import on
// the way. A blank name yields nothing, and the callers then skip the row or treat the reference
// as absent.
std::optional<WarehouseName> row_object_name(WarehouseImport& import, const Row& row, const NameColumns& at) {
    const std::string_view name_cell = base::trim_white_space(cell(row, at.name));
    std::string name = base::to_lower(name_cell);
    if (name.empty()) return std::nullopt;
    std::string_view database_cell = base::trim_white_space(cell(row, at.catalog));
    std::string database = base::to_lower(database_cell);
    // Key and spelling fall back together. The default enters the key as it stands, without
    // lower-casing, so it has to be in lower case already to meet names read from cells.
    if (database.empty()) database = import.default_database, database_cell = import.default_database;
    std::string_view schema_cell = base::trim_white_space(cell(row, at.schema));
    std::string schema = base::to_lower(schema_cell);
    if (schema.empty()) schema = import.default_schema, schema_cell = import.default_schema;
    WarehouseName key{std::move(database), std::move(schema), std::move(name)};
    // The first spelling wins: after "Film", a later "FILM" finds the key film present and changes
    // nothing. The check also spares building three strings for each further row.
    if (!import.spelt.contains(key))
        import.spelt.emplace(key, WarehouseName{std::string(database_cell), std::string(schema_cell), std::string(name_cell)});
    return key;
}

// Accepts a number just when it fills the whole text. "3" gives 3 and "+3" too, while "12.0", "
// 3", empty text and a value too large for 64 bits give nothing, and callers then fall back to the
// row's index.
std::optional<std::int64_t> whole_number(std::string_view text) {
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A decimal number of 0 or more, as a count of rows may be written (12, 12.0, 1.2e3).
bool count_text(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // from_chars would also read "inf" and "nan" as numbers, so letters other than the exponent's
    // are refused beforehand. The parse below still has to use up the whole text, which stops
    // strings such as "1-2".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= 0;
}

// Expects one row for each column of a constraint and goes by the first letter of its type, so
// both the one-letter codes of Oracle (P, R, U, C) and words such as "FOREIGN KEY" work. Rows with
// another letter or no type are ignored.
void read_keys(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto child_at = name_columns(header, kCatalog, kSchema, kKeyBlockName);
    const auto parent_at = name_columns(header, {"REF_CATALOG"}, {"REF_SCHEMA"}, {"REF_TABLE"});
    const auto column_at = column_of(header, "COLUMN_NAME");
    const auto type_at = column_of(header, "CONSTRAINT_TYPE");
    const auto ref_column_at = column_of(header, "REF_COLUMN");
    const auto constraint_at = column_of(header, "CONSTRAINT_NAME");
    const auto position_at = first_column(header, {"KEY_POSITION", "ORDINAL_POSITION", "POSITION"});
    const auto check_at = first_column(header, {"CHECK_CLAUSE", "SEARCH_CONDITION"});
    const auto delete_at = first_column(header, {"DELETE_RULE", "ON_DELETE"});
    const auto update_at = first_column(header, {"UPDATE_RULE", "ON_UPDATE"});
    for (std::size_t index = 0; index < block.rows.size(); ++index) {
        const Row& row = block.rows[index];
        auto child = row_object_name(import, row, child_at);
        if (!child) continue;
        // Lower-cased here, while the column listing keeps its spelling, so whoever matches the
        // two must lower-case the listed name.
        std::string column = base::to_lower(cell(row, column_at));
        const std::string type = base::to_upper(cell(row, type_at));
        const char mark = type.empty() ? '\0' : type.front();
        if (mark == 'P') {
            // Without a readable position the row's index takes its place, which keeps the key
            // columns in listing order. The ordered list is filled before the set below, because
            // that insertion moves the table and the column away.
            const auto position = whole_number(cell(row, position_at)).value_or(static_cast<std::int64_t>(index));
            import.key_order[*child].emplace_back(position, column);
            import.primary_keys.emplace(std::move(*child), std::move(column));
        } else if (mark == 'F' || mark == 'R') {
            // A foreign key without a named parent leads nowhere and is left out.
            auto parent = row_object_name(import, row, parent_at);
            if (!parent) continue;
            // Without any catalog column the parent lives beside its child.
            if (!parent_at.catalog) parent->database = child->database;
            import.foreign_keys.push_back({std::move(*child), std::move(column), std::move(*parent),
                                           base::to_lower(cell(row, ref_column_at)),
                                           std::string(cell(row, constraint_at)),
                                           base::to_upper(base::trim_white_space(cell(row, delete_at))),
                                           base::to_upper(base::trim_white_space(cell(row, update_at)))});
        } else if (mark == 'U' || mark == 'C' || mark == 'X') {
            // One row a column: the rows of one constraint gather on the one record.
            const std::string name(cell(row, constraint_at));
            // Two rows of a unique constraint uq on a and on b find the same record and give it
            // the columns a, b. Rows without a constraint name match nothing, as unrelated
            // constraints would otherwise run together, so each starts its own record.
            auto found = std::ranges::find_if(import.constraints, [&](const WarehouseConstraint& constraint) {
                return constraint.table == *child && constraint.type == mark && constraint.name == name &&
                       !name.empty();
            });
            if (found == import.constraints.end()) {
                std::string definition(base::trim_white_space(cell(row, check_at)));
                // A check or exclusion says nothing without its text, so it is skipped; a unique
                // constraint is told by its columns and may lack one. A bare "qty > 0" becomes
                // "CHECK (qty > 0)" below, whereas a text that starts with "check" in any case
                // stays as it is.
                if ((mark == 'C' || mark == 'X') && definition.empty()) continue;
                // MySQL's check clause is the bare condition; PostgreSQL's is the whole CHECK (…).
                if (mark == 'C' && !base::ascii_lower(definition).starts_with("check"))
                    definition = "CHECK (" + definition + ")";
                import.constraints.push_back({*child, name, mark, {}, std::move(definition)});
                // Adding may move the whole list in memory, so the place is taken anew from the
                // list instead of reusing the earlier iterator.
                found = import.constraints.end() - 1;
            }
            // A constraint on the table as a whole may name no column; its record stays, with an
            // empty column list.
            if (!column.empty()) found->columns.push_back(std::move(column));
        }
    }
}

// What a column holds beside its type, where the block has it: its default, whether it is an
// identity, the expression that computes it.
struct ColumnFacts {
    // These are places in the header and not values, so one object serves all rows of a block.
    std::optional<std::size_t> fallback;
    std::optional<std::size_t> identity;
    std::optional<std::size_t> generated;
    std::optional<std::size_t> extra; // MySQL's "auto_increment", "STORED GENERATED" …
    std::optional<std::size_t> charset;
    std::optional<std::size_t> collation;
    std::optional<std::size_t> identity_options; // "START WITH 100 INCREMENT BY 5"

    explicit ColumnFacts(const Header& header)
        : fallback(column_of(header, "COLUMN_DEFAULT")), identity(column_of(header, "IDENTITY_GENERATION")),
          generated(column_of(header, "GENERATION_EXPRESSION")), extra(column_of(header, "EXTRA")),
          charset(column_of(header, "CHARACTER_SET_NAME")), collation(column_of(header, "COLLATION_NAME")),
          identity_options(column_of(header, "IDENTITY_OPTIONS")) {}

    // Decides whether a block without types counts as a block of facts. Character set, collation
    // and identity options do not count by themselves: they are read when one of these four
    // columns is there too.
    [[nodiscard]] bool any() const { return fallback || identity || generated || extra; }

    // A tool's export may write a missing value as NULL (mariadb --batch does).
    static std::string_view present(std::string_view text) {
        text = base::trim_white_space(text);
        // Just the bare word in capitals counts as missing. A default that is the string 'NULL'
        // still has its quotes and is kept.
        return text == "NULL" ? std::string_view{} : text;
    }

    // A value that is present replaces what an earlier block left, while a missing one leaves it
    // alone, so facts from several blocks add up on the same column.
    void read(const Row& row, model::Column& column) const {
        const std::string_view computed = present(cell(row, generated));
        const std::string lower_extra = base::ascii_lower(cell(row, extra));
        // A computed column gets its expression and no default, even if the row fills both cells.
        if (!computed.empty()) {
            column.details.insert_or_assign(std::string(model::kDetailGenerated), computed);
        } else if (const auto text = present(cell(row, fallback)); !text.empty()) {
            column.details.insert_or_assign(std::string(model::kDetailDefault), text);
        }
        // MySQL's extra "on update current_timestamp()" (MariaDB) or "DEFAULT_GENERATED on update
        // CURRENT_TIMESTAMP" (MySQL).
        if (const auto on_update = lower_extra.find("on update "); on_update != std::string::npos) {
            const std::string_view raw = base::trim_white_space(cell(row, extra));
            const std::string_view action = base::trim_white_space(raw.substr(on_update + 10));
            // "on update" without an action after it leaves no detail.
            if (!action.empty()) column.details.insert_or_assign(std::string(model::kDetailOnUpdate), action);
        }
        if (const auto text = present(cell(row, charset)); !text.empty())
            column.details.insert_or_assign(std::string(model::kDetailCharset), base::ascii_lower(text));
        // MySQL's collation names are lower case whatever a tool prints; PostgreSQL's quoted ones
        // ("C", "en-x-icu") keep their case.
        if (const auto text = present(cell(row, collation)); !text.empty())
            column.details.insert_or_assign(std::string(model::kDetailCollation),
                                            text.starts_with('"') ? std::string(text) : base::ascii_lower(text));
        // PostgreSQL's ALWAYS and BY DEFAULT are compared in lower case. MySQL tells of an
        // identity just in the extra column, and its auto_increment accepts a value given by the
        // insert, which is what "by default" means.
        std::string identity_text = base::ascii_lower(present(cell(row, identity)));
        if (identity_text.empty() && lower_extra.find("auto_increment") != std::string::npos) identity_text = "by default";
        // Any other word is no identity, and its options are then not read either.
        if (identity_text == "always" || identity_text == "by default") {
            column.details.insert_or_assign(std::string(model::kDetailIdentity), identity_text);
            if (const auto options = present(cell(row, identity_options)); !options.empty())
                column.details.insert_or_assign(std::string(model::kDetailIdentityOptions), options);
        }
    }
};

// A block of those facts alone, for columns read before: PostgreSQL reads them apart, as older
// servers lack some of the catalogue's columns.
void read_column_facts(WarehouseImport& import, const ResultBlock& block) {
    // Fills in columns that are there and adds neither objects nor columns, so the column listing
    // has to come first.
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kColumnBlockName);
    const auto column_at = column_of(header, "COLUMN_NAME");
    const auto comment_at = first_column(header, {"COLUMN_COMMENT", "COMMENTS", "DESCRIPTION", "REMARKS"});
    const ColumnFacts facts(header);
    for (const Row& row : block.rows) {
        auto name = row_object_name(import, row, names);
        if (!name) continue;
        // Looks up with find, since indexing would create an empty object for a table that was not
        // read.
        const auto object = import.objects.find(*name);
        if (object == import.objects.end()) continue;
        const std::string_view column_name = cell(row, column_at);
        for (auto& column : object->second.columns) {
            // Compared exactly, case included, because the listing kept the catalogue's spelling;
            // quoted names such as "Id" and "id" can be two columns of one table.
            if (column.column.name != column_name) continue;
            facts.read(row, column.column);
            // An empty comment does not erase one that the column listing brought.
            if (const auto comment = cell(row, comment_at); !comment.empty())
                column.column.description = std::string(comment);
            break;
        }
    }
}

void read_columns(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kColumnBlockName);
    const auto column_at = column_of(header, "COLUMN_NAME");
    const auto position_at = first_column(header, {"ORDINAL_POSITION", "COLUMN_ID", "POSITION"});
    // The ranking matters for MySQL, whose listing can carry both: DATA_TYPE is taken before the
    // fuller COLUMN_TYPE when a block has the two.
    const auto type_at = first_column(header, {"DATA_TYPE", "TYPE", "COLUMN_TYPE"});
    const auto nullable_at = first_column(header, {"IS_NULLABLE", "NULLABLE"});
    const auto comment_at = first_column(header, {"COLUMN_COMMENT", "COMMENTS", "DESCRIPTION", "REMARKS"});
    const ColumnFacts facts(header);
    for (std::size_t index = 0; index < block.rows.size(); ++index) {
        const Row& row = block.rows[index];
        auto name = row_object_name(import, row, names);
        if (!name) continue;
        WarehouseColumn column;
        facts.read(row, column.column);
        // The position is stored and nothing is sorted here. Rows without a number get their index
        // in the block, which follows the listing.
        column.position = whole_number(cell(row, position_at)).value_or(static_cast<std::int64_t>(index));
        column.column.name = std::string(cell(row, column_at));
        column.column.data_type = type_text(cell(row, type_at));
        const std::string nullable = trimmed_lower(cell(row, nullable_at));
        // An unknown answer counts as nullable, so a listing without this column claims no NOT
        // NULL. "NO", "N" and "0" all end as not nullable.
        column.column.nullable =
            nullable.empty() || nullable == "y" || nullable == "1" || nullable == "yes" || nullable == "true";
        column.column.description = std::string(cell(row, comment_at));
        import.objects[std::move(*name)].columns.push_back(std::move(column));
    }
}

void read_definitions(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kObjectName);
    // Sets the type given to objects that come without one: procedure for a routine block, view
    // for any other.
    const bool routines = column_of(header, "ROUTINE_DEFINITION") || column_of(header, "ROUTINE_NAME");
    const auto text_at = first_column(header, kDefinition);
    const auto routine_type_at = column_of(header, "ROUTINE_TYPE");
    // A source listing (Oracle's ALL_SOURCE) names each object's kind and numbers its lines,
    // which need not arrive in order.
    const auto type_at = column_of(header, "TYPE");
    const auto line_at = column_of(header, "LINE");

    // The text is a view into the block's rows, which outlive this call, so long sources are
    // copied once, into the definition.
    struct Piece {
        std::int64_t line = 0;
        std::string_view text;
    };
    // Gathered by object, because the rows of several objects may be mixed and can be put in order
    // just when all have been seen.
    std::map<WarehouseName, std::vector<Piece>> numbered;
    for (std::size_t index = 0; index < block.rows.size(); ++index) {
        const Row& row = block.rows[index];
        auto name = row_object_name(import, row, names);
        if (!name) continue;
        WarehouseObject& object = import.objects[*name];
        // A type from an earlier block is kept, so a definition does not turn a known table or
        // materialized view into a plain view.
        if (object.object_type.empty()) {
            if (routines) {
                object.object_type = type_word(cell(row, routine_type_at));
                if (object.object_type.empty()) object.object_type = "procedure";
            } else {
                object.object_type = type_word(cell(row, type_at));
                if (object.object_type.empty()) object.object_type = "view";
            }
        }
        if (line_at) {
            // A row whose line number cannot be read takes its index in the block as its line.
            const auto line = whole_number(cell(row, line_at)).value_or(static_cast<std::int64_t>(index));
            numbered[std::move(*name)].push_back({line, cell(row, text_at)});
            continue;
        }
        // Without line numbers the rows are appended as they come, so a text split over several
        // rows grows together. The line break keeps the last word of one row from joining the
        // first of the next.
        object.definition.append(cell(row, text_at));
        object.definition.push_back('\n');
    }
    for (auto& [name, pieces] : numbered) {
        std::ranges::stable_sort(pieces, {}, &Piece::line);
        std::string& definition = import.objects[name].definition;
        for (const Piece& piece : pieces) {
            definition.append(piece.text);
            definition.push_back('\n');
        }
    }
}

void read_flows(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto source_at = name_columns(header, {"SOURCE_CATALOG"}, {"SOURCE_SCHEMA"}, {"SOURCE_TABLE"});
    const auto target_at = name_columns(header, {"TARGET_CATALOG"}, {"TARGET_SCHEMA"}, {"TARGET_TABLE"});
    const auto runs_at = first_column(header, {"RUNS", "JOBS", "QUERIES"});
    // Each row is kept as a flow of its own, repeated pairs included, and the run count stays text
    // and is not checked here. Neither end needs to have been read as an object.
    for (const Row& row : block.rows) {
        auto source = row_object_name(import, row, source_at);
        auto target = row_object_name(import, row, target_at);
        // Both names were resolved before this test, so the spelling of one end is noted even when
        // the other end is blank and the row is dropped.
        if (!source || !target) continue;
        import.observed_flows.push_back({std::move(*source), std::move(*target), std::string(cell(row, runs_at))});
    }
}

void read_dependencies(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto dependent_at = name_columns(header, kCatalog, kSchema, kDependentName);
    const auto referenced_at =
        name_columns(header, {"REFERENCED_CATALOG"}, {"REFERENCED_OWNER", "REFERENCED_SCHEMA"}, {"REFERENCED_NAME"});
    const auto referenced_type_at = column_of(header, "REFERENCED_TYPE");
    const auto type_at = column_of(header, "TYPE");
    for (const Row& row : block.rows) {
        auto dependent = row_object_name(import, row, dependent_at);
        auto referenced = row_object_name(import, row, referenced_at);
        if (!dependent || !referenced) continue;
        const std::string referenced_type = base::to_lower(cell(row, referenced_type_at));
        // A source that gives no type is taken at its word. Otherwise just tables and views pass,
        // so a dependency on a function or a sequence makes no link. The comparison uses a blank
        // in "materialized view", as the text did not go through the underscore form.
        if (!referenced_type.empty() && referenced_type != "view" && referenced_type != "table" &&
            referenced_type != "materialized view")
            continue;
        // The dependent object is created if it was not read yet; the referenced one is not, and
        // stays a name in the pair.
        WarehouseObject& object = import.objects[*dependent];
        if (object.object_type.empty()) object.object_type = type_word(cell(row, type_at));
        import.dependencies.push_back({std::move(*dependent), std::move(*referenced)});
    }
}

// Kept apart from the objects, under the same keys, so usage may arrive before the tables. A
// second row for the same table replaces the first, and the figures stay as text.
void read_usage(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kObjectName);
    const auto reads_at = column_of(header, "READS");
    const auto readers_at = column_of(header, "READERS");
    const auto last_read_at = column_of(header, "LAST_READ");
    const auto last_write_at = column_of(header, "LAST_WRITE");
    for (const Row& row : block.rows) {
        auto name = row_object_name(import, row, names);
        if (!name) continue;
        import.usage[std::move(*name)] = {std::string(cell(row, reads_at)), std::string(cell(row, readers_at)),
                                          std::string(cell(row, last_read_at)), std::string(cell(row, last_write_at))};
    }
}

// A table's index definitions, or the definitions of the types its columns use: one a row.
void read_table_definitions(WarehouseImport& import, const ResultBlock& block, std::string_view column,
                            std::vector<std::string> WarehouseObject::* into) {
    // The member pointer chooses the list to fill, indexes or types, which lets both kinds of
    // block share this loop.
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kColumnBlockName);
    const auto definition_at = column_of(header, column);
    for (const Row& row : block.rows) {
        auto name = row_object_name(import, row, names);
        const std::string_view definition = base::trim_white_space(cell(row, definition_at));
        if (!name || definition.empty()) continue;
        // Definitions for a table that was not read are dropped and do not create it.
        const auto object = import.objects.find(*name);
        if (object != import.objects.end()) (object->second.*into).emplace_back(definition);
    }
}

void read_tables(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    const auto names = name_columns(header, kCatalog, kSchema, kObjectName);
    const auto type_at = first_column(header, {"TABLE_TYPE", "OBJECT_TYPE"});
    const auto comment_at = first_column(header, {"TABLE_COMMENT", "COMMENTS", "DESCRIPTION", "REMARKS"});
    const auto count_at = first_column(header, {"ROW_COUNT", "NUM_ROWS", "ROWS"});
    // Parents have no catalog column of their own, so the row's catalog serves for both and a
    // parent is sought in the database of its child.
    const auto parent_at = name_columns(header, kCatalog, {"PARENT_SCHEMA"}, {"PARENT_TABLE"});
    const auto inherits_at = name_columns(header, kCatalog, {"INHERITS_SCHEMA"}, {"INHERITS_TABLE"});
    const auto key_at = column_of(header, "PARTITION_KEY");
    const auto bound_at = column_of(header, "PARTITION_BOUND");
    const auto collation_at = column_of(header, "TABLE_COLLATION");
    for (const Row& row : block.rows) {
        auto name = row_object_name(import, row, names);
        if (!name) continue;
        auto parent = parent_at.name ? row_object_name(import, row, parent_at) : std::nullopt;
        // A blank parent schema means the child's own and not the import's default:
        // sales.payment_p1 with the parent payment belongs to sales.payment, even where the
        // default is public.
        if (parent && parent_at.schema && cell(row, parent_at.schema).empty()) parent->schema = name->schema;
        auto inherits = inherits_at.name ? row_object_name(import, row, inherits_at) : std::nullopt;
        // Indexing finds the object a column listing may have made already, and its columns stay,
        // as just the fields of this listing are set. It moves the name away, so the parent's
        // schema had to be settled above.
        WarehouseObject& object = import.objects[std::move(*name)];
        object.partition_of = std::move(parent);
        object.inherits = std::move(inherits);
        object.partition_key = std::string(base::trim_white_space(cell(row, key_at)));
        object.partition_bound = std::string(base::trim_white_space(cell(row, bound_at)));
        object.collation = base::ascii_lower(ColumnFacts::present(cell(row, collation_at)));
        // Set without a look at the old value, so the table listing overrules a type that a
        // definition block assumed.
        object.object_type = type_word(cell(row, type_at));
        object.comment = std::string(cell(row, comment_at));
        const auto count = cell(row, count_at);
        // The text is kept as written, so "1.2e3" stays that, and anything that is no count
        // becomes empty, which stands for unknown and not for zero rows.
        object.row_count = count_text(count) ? std::string(count) : std::string();
    }
}

} // namespace

// The tests run from the most telling header to the vaguest, and their order is part of the rule,
// as headers overlap. False means that the block matched none of them and the import is unchanged.
bool read_warehouse_rows(WarehouseImport& import, const ResultBlock& block) {
    const auto& header = block.header;
    if (header.empty()) return false;
    // Comes first because a key block also has table and column names, and could pass for a column
    // listing if a type column were added.
    if (column_of(header, "CONSTRAINT_TYPE")) {
        read_keys(import, block);
    } else if (column_of(header, "INDEX_DEFINITION") && has_any(header, kColumnBlockName)) {
        read_table_definitions(import, block, "INDEX_DEFINITION", &WarehouseObject::indexes);
    } else if (column_of(header, "TYPE_DEFINITION") && has_any(header, kColumnBlockName)) {
        read_table_definitions(import, block, "TYPE_DEFINITION", &WarehouseObject::types);
    } else if (column_of(header, "COLUMN_NAME") && has_any(header, {"DATA_TYPE", "TYPE", "COLUMN_TYPE"})) {
        // A block with types is a full listing, and its reader takes the defaults and identities
        // along, so the next test is left with blocks that carry facts alone.
        read_columns(import, block);
    } else if (column_of(header, "COLUMN_NAME") && ColumnFacts(header).any()) {
        read_column_facts(import, block);
    } else if (has_any(header, kDefinition)) {
        read_definitions(import, block);
    } else if (column_of(header, "TARGET_TABLE") && column_of(header, "SOURCE_TABLE")) {
        read_flows(import, block);
    } else if (column_of(header, "REFERENCED_NAME")) {
        read_dependencies(import, block);
    } else if (has_any(header, {"LAST_READ", "LAST_WRITE", "READS"}) && has_any(header, kObjectName)) {
        // Tested before the table listing, so a block with both READS and TABLE_TYPE is read as
        // usage and its types are not used.
        read_usage(import, block);
    } else if (has_any(header, {"TABLE_TYPE", "OBJECT_TYPE"}) && has_any(header, kObjectName)) {
        read_tables(import, block);
    } else {
        return false;
    }
    // Says that the header was understood, not that anything was stored: a block without rows, or
    // with rows that were all skipped, returns true as well.
    return true;
}

// Blocks are read in the order given, which matters for those that add to objects read before. The
// result counts recognised blocks, empty ones included.
std::size_t read_warehouse_blocks(WarehouseImport& import, const std::vector<ResultBlock>& blocks) {
    std::size_t recognised = 0;
    for (const ResultBlock& block : blocks) {
        if (read_warehouse_rows(import, block)) {
            ++recognised;
        } else if (!block.header.empty()) {
            // The warning lists the header's names, as in "Skipped a block with columns A, B", so
            // that a user can see which query did not fit. A block without a header has nothing to
            // list and is passed over without a warning.
            std::string names;
            for (const auto& name : block.header) names += (names.empty() ? "" : ", ") + name;
            import.warnings.push_back("Skipped a block with columns " + names);
        }
    }
    return recognised;
}

} // namespace quav::core::warehouses
