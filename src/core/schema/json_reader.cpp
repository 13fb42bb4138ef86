/*
 * Turns one parsed value into tables, references and notes by trying the shapes in a set order:
 * named definitions, the root as a schema, a list of tables or an object of tables, then a list of
 * references. The readers append to one shared SchemaImport, so the order of calls is the order of
 * the output, and the object of tables is tried only while no table has been found. Columns
 * written as texts and columns written as objects meet in read_json_column, which reaches its
 * table and the reference list through a ColumnContext.
 */
#include "core/schema/json_reader.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "base/regex.hpp"
#include "core/schema/schema_composition.hpp"
#include "core/schema/schema_text.hpp"

#include <algorithm>
#include <iterator>
#include <set>

namespace quav::core::schema {
namespace {

using base::json::Value;

struct JsonPatterns {
    base::Regex primary_word = base::Regex::must_compile(R"((?i)\b(?:pk|primary)\b)");
    // Group 1 is the target, with the separator optional: "ref: customers.id" gives "customers.id"
    // and "REF>customers" gives "customers".
    base::Regex reference = base::Regex::must_compile(R"((?i)\b(?:references|ref|fk)\b\s*[:>]?\s*([\w.]+))");
    base::Regex first_word = base::Regex::must_compile(R"(^\s*([A-Za-z]\w*))");
};

const JsonPatterns& patterns() {
    static const JsonPatterns compiled;
    return compiled;
}

// Answers null both for a missing key and for a value that is no object, so callers can ask
// without checking first. A key that holds JSON null still gives a pointer, which matters where
// one key is a fallback for another. The pointer leads into the value and must not outlive it.
const Value* member(const Value& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> text_member(const Value& value, std::string_view key) {
    const Value* found = member(value, key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An empty text is passed over like a missing one: {"type": "", "data_type": "int"} gives "int".
std::string first_nonempty_text(const Value& value, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) {
        if (auto text = text_member(value, key); text && !text->empty()) return *text;
    }
    return {};
}

// Numbers count as false, 1 included; of the texts only "true" and "yes" count, in any case of
// letters.
bool truthy(const Value* value) {
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (!value->is_string()) return false;
    const std::string lower = base::ascii_lower(value->get<std::string>());
    return lower == "true" || lower == "yes";
}

// The table and the reference list are borrowed and must outlive the context; the key is a copy,
// so the table must have its schema and name before the context is made.
struct ColumnContext {
    std::string key;
    SchemaTable& table;
    std::vector<SchemaRef>& refs;
};

void add_reference(ColumnContext& context, const std::string& column, std::string_view target) {
    auto [table, target_column] = split_column_ref(target);
    SchemaRef ref;
    ref.from_table = context.key;
    ref.from_columns = {column};
    ref.to_table = std::move(table);
    // A target without a column, such as "customers", leaves to_columns empty instead of holding
    // one empty name.
    if (!target_column.empty()) ref.to_columns = {std::move(target_column)};
    context.refs.push_back(std::move(ref));
}

// The name comes from the caller, or is empty for an object in a list, which then has to name
// itself. A value that is neither text nor object adds a column with nothing but its name.
void read_json_column(ColumnContext& context, std::string name, const Value& value) {
    model::Column column = new_column(name, "");
    const auto& p = patterns();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        const std::string_view trimmed = trim(text);
        // The type is the first word: "int pk" gives "int". Without a blank the search gives npos
        // and substr takes the whole text. The trimmed view points into text, which therefore has
        // to stay alive here.
        column.data_type = std::string(trimmed.substr(0, trimmed.find_first_of(" \t\r\n")));
        // Whole words only: "text default 'pkg'" holds no primary key, "prefix" no reference.
        if (p.primary_word.matches_somewhere(text)) {
            column.key = model::ColumnKey::primary;
            column.nullable = false;
        }
        const std::string lower = base::to_lower(text);
        if (lower.find("not null") != std::string::npos || lower.find("required") != std::string::npos) {
            column.nullable = false;
        }
        // Only the first match is taken, so a column text yields at most one reference.
        if (auto reference = p.reference.first_match(text)) add_reference(context, column.name, *reference->group(1));
    } else if (value.is_object()) {
        // The key the object stands under wins; its own "name" is asked only when there was no
        // key.
        if (column.name.empty()) {
            if (auto text = text_member(value, "name")) column.name = *text;
        }
        column.data_type = first_nonempty_text(value, {"type", "data_type", "dataType"});
        column.description = first_nonempty_text(value, {"description", "note", "comment"});
        const auto key_text = text_member(value, "key");
        if (truthy(member(value, "pk")) || truthy(member(value, "primary_key")) || truthy(member(value, "primaryKey")) ||
            (key_text && base::ascii_lower(*key_text) == "pk")) {
            column.key = model::ColumnKey::primary;
            column.nullable = false;
        }
        const Value* nullable = member(value, "nullable");
        // Of the texts only the exact "NO" counts, the spelling of information_schema; "no" leaves
        // the column nullable. The other branch is reached even when "nullable" is true, so
        // "required" beside it still makes the column not null.
        if (nullable != nullptr && ((nullable->is_boolean() && !nullable->get<bool>()) ||
                                    (nullable->is_string() && nullable->get<std::string>() == "NO"))) {
            column.nullable = false;
        } else if (truthy(member(value, "required")) || truthy(member(value, "not_null"))) {
            column.nullable = false;
        }
        const std::string target = first_nonempty_text(value, {"ref", "references", "fk", "foreign_key"});
        if (!target.empty()) add_reference(context, column.name, target);
    }
    // A column without a name is dropped, while a reference read from it above stays in the list
    // with an empty column name.
    if (!column.name.empty()) context.table.columns.push_back(std::move(column));
}

// Finds the definition a property points to, by its own "$ref" or else by that of its "items", and
// keeps what follows the last slash: "#/$defs/Customer" gives "Customer". An empty result means
// the property points nowhere.
std::string ref_target(const Value& property) {
    const Value* ref = member(property, "$ref");
    if (ref == nullptr) {
        if (const Value* items = member(property, "items")) ref = member(*items, "$ref");
    }
    if (ref == nullptr || !ref->is_string()) return {};
    const std::string text = ref->get<std::string>();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Reads one definition through its composed properties, one column for each. A definition without
// properties, such as a plain enumeration, gives no table.
void read_definition_table(std::string_view name, const Value& schema, Composition& composition, SchemaImport& result) {
    const auto composed = composition.composed(name, schema);
    if (composed.properties.empty()) return;
    const auto& required = composed.required;
    SchemaTable table;
    std::tie(table.schema, table.name) = split_qualified_name(name);
    table.description = text_member(schema, "description").value_or("");
    // The table's own side of a reference carries this key, the other side the name as written:
    // the property "customer" of "Order" links "order" to "Customer".
    const std::string key = table_key(table);
    for (const auto& [property_name, held] : composed.properties) {
        const Value& property = *held;
        const std::string target = ref_target(property);
        std::string type_text;
        const Value* type = member(property, "type");
        if (type != nullptr && type->is_string()) {
            type_text = type->get<std::string>();
            // The format goes into the type: "string" with the format "uuid" becomes
            // "string(uuid)".
            if (auto format = text_member(property, "format")) type_text += "(" + *format + ")";
        } else if (type != nullptr && type->is_array()) {
            for (const auto& item : *type) {
                // "null" is left out of a list of types and does not touch nullability: ["string",
                // "null"] gives "string", ["integer", "string"] gives "integer|string".
                if (!item.is_string() || item.get<std::string>() == "null") continue;
                if (!type_text.empty()) type_text += '|';
                type_text += item.get<std::string>();
            }
        } else {
            // A property without a type shows the definition it points to, or an empty type when
            // it points to none.
            type_text = target;
        }
        model::Column column = new_column(property_name, type_text);
        // Nullability follows the "required" list alone; the primary mark below does not change
        // it, so an "id" missing from that list stays nullable.
        column.nullable = !required.contains(property_name);
        column.description = text_member(property, "description").value_or("");
        const Value* primary = member(property, "x-primary-key");
        // The name is compared exactly: "id" is a key, "ID" is not.
        if (property_name == "id" || (primary != nullptr && primary->is_boolean() && primary->get<bool>()))
            column.key = model::ColumnKey::primary;
        if (!target.empty()) {
            SchemaRef ref;
            // A list of references turns the link round, since the many items belong to the one
            // holder: "lines" in "Order" becomes a link from "OrderLine" to "order", n:1, labelled
            // "lines". No column is named, because the items have none that holds the link.
            if (type != nullptr && type->is_string() && type->get<std::string>() == "array") {
                ref.from_table = target;
                ref.to_table = key;
                ref.cardinality = "n:1";
                ref.label = property_name;
            } else {
                ref.from_table = key;
                ref.from_columns = {column.name};
                ref.to_table = target;
            }
            result.refs.push_back(std::move(ref));
        }
        table.columns.push_back(std::move(column));
    }
    result.tables.push_back(std::move(table));
}

void read_table_entry(std::string_view name, const Value& entry, SchemaImport& result) {
    SchemaTable table;
    std::tie(table.schema, table.name) = split_qualified_name(name);
    // The presence of "description" decides, not its type: if it holds no text, the description
    // stays empty and "note" is not asked.
    if (member(entry, "description") != nullptr) {
        table.description = text_member(entry, "description").value_or("");
    } else {
        table.description = text_member(entry, "note").value_or("");
    }
    ColumnContext context{table_key(table), table, result.refs};
    const Value* source = member(entry, "columns");
    if (source == nullptr) source = member(entry, "fields");
    // Without "columns" or "fields" the entry's own members are the columns, so {"name": "users",
    // "id": "int"} also gets a column "name" of type "users".
    if (source == nullptr) source = &entry;
    if (source->is_array()) {
        for (const auto& item : *source) {
            if (!item.is_string()) {
                read_json_column(context, {}, item);
                continue;
            }
            const std::string text = item.get<std::string>();
            std::size_t cut = 0;
            // Splits the name from the rest at the first white space, stepping by whole characters
            // because white space outside ASCII takes several bytes; cut counts bytes. "id int pk"
            // gives "id" and "int pk".
            while (cut < text.size()) {
                const auto decoded = base::decode_char(text, cut);
                if (base::is_white_space(decoded.code)) break;
                cut += decoded.length;
            }
            std::string rest;
            // Skips the one blank found, whatever its length in bytes; further blanks are trimmed
            // when the type is read. A text of one word leaves the rest empty, and so the type.
            if (cut < text.size()) rest = text.substr(cut + base::decode_char(text, cut).length);
            read_json_column(context, text.substr(0, cut), Value(rest));
        }
    } else if (source->is_object()) {
        for (const auto& [key, value] : source->items()) {
            // A column in an object cannot bear one of these names; in a list, "note text" is
            // still read as a column.
            if (key == "note" || key == "schema" || key == "description") continue;
            read_json_column(context, key, value);
        }
    }
    result.tables.push_back(std::move(table));
}

// Type words that a column text begins with; a member whose texts begin with none of them
// (package.json's "scripts" or "dependencies") is no table.
const std::set<std::string, std::less<>>& type_words() {
    // The words must be in lower case, because the lookup lowers the word before it asks.
    static const std::set<std::string, std::less<>> words{
        "array",     "bigint",  "bigserial", "binary",    "bit",       "blob",     "bool",       "boolean",
        "bytea",     "byte",    "bytes",     "char",      "character", "clob",     "date",       "datetime",
        "datetime2", "decimal", "double",    "enum",      "float",     "float32",  "float64",    "geography",
        "geometry",  "guid",    "int",       "int2",      "int4",      "int8",     "int16",      "int32",
        "int64",     "integer", "interval",  "json",      "jsonb",     "long",     "longtext",   "map",
        "mediumint", "money",   "nchar",     "number",    "numeric",   "nvarchar", "object",     "real",
        "serial",    "short",   "smallint",  "string",    "struct",    "text",     "time",       "timestamp",
        "timestamptz", "tinyint", "uuid",    "uniqueidentifier", "varbinary", "varchar", "xml", "year"};
    return words;
}

// An object counts by having a type member, whatever that holds; a text counts by its first word,
// so "varchar(20) not null" is tested as "varchar" and "tsc -p ." fails on "tsc".
bool looks_like_column(const Value& value) {
    if (value.is_object()) {
        return member(value, "type") != nullptr || member(value, "data_type") != nullptr ||
               member(value, "dataType") != nullptr;
    }
    if (!value.is_string()) return false;
    // The match points into the text: the text must outlive it.
    const std::string& text = value.get_ref<const std::string&>();
    auto word = patterns().first_word.first_match(text);
    return word && type_words().contains(base::ascii_lower(*word->group(1)));
}

// Whether a member of an object of tables reads as a table: a list of columns, or an object of
// them. One column that looks like a column is enough; "note", "schema" and "description" sit
// beside the columns and say nothing either way.
bool looks_like_table(const Value& value) {
    if (member(value, "columns") != nullptr || member(value, "fields") != nullptr) return true;
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string()) {
                const std::string text = item.get<std::string>();
                // A text in a list begins with the column's name, so the type is looked for after
                // the first blank: "id int" is tested as "int". Texts of a single word prove
                // nothing.
                const auto blank = text.find_first_of(" \t");
                if (blank != std::string::npos && looks_like_column(Value(text.substr(blank + 1)))) return true;
            } else if (looks_like_column(item)) {
                return true;
            }
        }
        return false;
    }
    if (!value.is_object()) return false;
    for (const auto& [key, item] : value.items()) {
        if (key == "note" || key == "schema" || key == "description") continue;
        if (looks_like_column(item)) return true;
    }
    return false;
}

} // namespace

SchemaImport read_json_schema(const Value& root) {
    SchemaImport result;
    const Value* definitions = member(root, "$defs");
    // The next place is tried only when the key is missing: a "$defs" that holds null still hides
    // "definitions".
    if (definitions == nullptr) definitions = member(root, "definitions");
    if (definitions == nullptr) {
        if (const Value* components = member(root, "components")) definitions = member(*components, "schemas");
    }
    // It is static so that the reference below binds to something that lasts, and const like the
    // other choice so that neither is copied.
    static const Value no_definitions = Value::object();
    const Value& named = definitions != nullptr && definitions->is_object() ? *definitions : no_definitions;
    CompositionNotes notes;
    Composition composition(named, notes);
    for (const auto& [name, schema] : named.items()) read_definition_table(name, schema, composition, result);
    if (member(root, "properties") != nullptr || member(root, "allOf") != nullptr) {
        const Value* type = member(root, "type");
        if (type == nullptr || (type->is_string() && type->get<std::string>() == "object")) {
            // The view passed as the name points into a temporary text that lives until this call
            // has returned, so the callee must not keep it.
            read_definition_table(text_member(root, "title").value_or("root"), root, composition, result);
        }
    }
    if (definitions != nullptr || member(root, "properties") != nullptr) {
        std::set<std::string, std::less<>> external;
        const std::size_t external_count = external_refs(root, external, 5);
        notes.external = std::move(external);
        std::ranges::move(composition_notes(notes, external_count), std::back_inserter(result.notes));
    }
    const Value* list = member(root, "tables");
    if (list == nullptr) list = &root;
    if (list->is_array()) {
        for (const auto& entry : *list) {
            const Value* name = member(entry, "name");
            if (name == nullptr) name = member(entry, "table");
            // An entry without a usable name is skipped; "table" is asked only when "name" is
            // missing, not when it is empty or no text.
            if (name == nullptr || !name->is_string() || name->get<std::string>().empty()) continue;
            read_table_entry(name->get<std::string>(), entry, result);
        }
    } else if (list->is_object() && result.tables.empty()) {
        // Runs only while no table was found: the "properties" of a root schema read above would
        // otherwise look like a table of that name.
        for (const auto& [name, entry] : list->items()) {
            if ((entry.is_array() || entry.is_object()) && looks_like_table(entry)) read_table_entry(name, entry, result);
        }
    }
    const Value* refs = member(root, "refs");
    if (refs == nullptr) refs = member(root, "relationships");
    if (refs != nullptr && refs->is_array()) {
        for (const auto& entry : *refs) {
            SchemaRef ref;
            std::string from_column;
            std::string to_column;
            std::tie(ref.from_table, from_column) = split_column_ref(text_member(entry, "from").value_or(""));
            std::tie(ref.to_table, to_column) = split_column_ref(text_member(entry, "to").value_or(""));
            // Each side gets exactly one column here, an empty one when the text names only a
            // table: "orders" gives the table "orders" and the column "".
            ref.from_columns = {from_column};
            ref.to_columns = {to_column};
            ref.cardinality = text_member(entry, "cardinality").value_or("");
            result.refs.push_back(std::move(ref));
        }
    }
    return result;
}

} // namespace quav::core::schema
