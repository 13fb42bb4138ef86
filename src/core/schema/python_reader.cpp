/*
 * Turns Python source into tables and references in one pass over the lines, with indentation as
 * the sign of where a class or method ends. A line at column zero closes the open class and may
 * open another; an indented one goes to read_indented_line, which takes it as a table name, a
 * docstring, a column call or an annotation, or drops it. All of them share one Reading.
 * References are first recorded under Python class names, because a class may be mentioned before
 * it is read, and are resolved through class_keys once the last class is closed.
 */
#include "core/schema/python_reader.hpp"

#include "base/unicode_text.hpp"
#include "base/regex.hpp"
#include "core/schema/schema_text.hpp"

#include <map>
#include <set>

namespace quav::core::schema {
namespace {

struct PythonPatterns {
    base::Regex class_header = base::Regex::must_compile(R"(^class\s+(\w+)\s*(?:\(([^)]*)\))?\s*:)");
    base::Regex table_name = base::Regex::must_compile(R"(__tablename__\s*=\s*['"]([\w.]+)['"])");
    // Groups are the attribute, its optional annotation, the callee and the arguments. The closing
    // bracket has to end the line, so a call spread over several lines does not match.
    base::Regex column_call = base::Regex::must_compile(
        R"(^(\w+)\s*(?::\s*([^=]+?))?\s*=\s*(?:\w+\.)?(Column|mapped_column|Field|field)\s*\((.*)\)\s*$)");
    base::Regex annotation = base::Regex::must_compile(R"(^(\w+)\s*:\s*([^=]+?)\s*(?:=\s*(.*))?$)");
    // Takes a quoted target only; ForeignKey(User.id) gives a column but no reference.
    base::Regex foreign_key = base::Regex::must_compile(R"(ForeignKey\s*\(\s*['"]([\w.]+)['"])");
    base::Regex foreign_key_argument = base::Regex::must_compile(R"(\bforeign_key\s*=\s*['"]([\w.]+)['"])");
    // Reads the type from the first argument and drops a module prefix: "sa.Boolean, ..." gives
    // Boolean, and "String(120), ..." keeps its length.
    base::Regex call_type = base::Regex::must_compile(R"(^\s*(?:\w+\.)?([A-Z]\w*(?:\([^)]*\))?))");
    base::Regex mapped_type = base::Regex::must_compile(R"(Mapped\[\s*(?:Optional\[)?([\w.]+))");
    base::Regex comment = base::Regex::must_compile(R"((?:comment|description|doc)\s*=\s*['"]([^'"]*)['"])");
    base::Regex annotation_type = base::Regex::must_compile(R"(^(?:Optional\[|List\[|list\[)?([\w.]+))");
};

const PythonPatterns& patterns() {
    // Compiled once, on the first call, and shared by later ones.
    static const PythonPatterns compiled;
    return compiled;
}

const std::set<std::string_view>& known_types() {
    static const std::set<std::string_view> names{"Any", "UUID", "Dict", "Decimal", "Literal", "HttpUrl", "EmailStr"};
    return names;
}

// Only a first guess by the capital letter. A name that passes without being a class in the text,
// such as Owner, costs nothing, as read_python_models drops links whose target it has not read.
bool is_model_type(std::string_view base) {
    return !base.empty() && base[0] >= 'A' && base[0] <= 'Z' && !known_types().contains(base);
}

// The Python name is kept apart from the table's name, which __tablename__ may replace, because
// links and foreign keys are recorded under the Python name.
struct OpenClass {
    std::string name;
    SchemaTable table;
    bool model = false;
};

struct AttributeLink {
    std::string owner;
    std::string attribute;
    std::string target;
};

struct Reading {
    std::optional<OpenClass> open;
    std::map<std::string, std::string, std::less<>> class_keys;
    std::vector<AttributeLink> links;
    SchemaImport result;
    // Indentation of the "def" whose body is being passed over, while one is.
    std::optional<std::size_t> def_indent;
};

// Does nothing when no class is open, so it can be called at every column-zero line and again at
// the end. A class that is no model or has no columns leaves no table and no key. The key has to
// be taken before the table is moved away.
void finish_class(Reading& reading) {
    if (!reading.open) return;
    OpenClass done = std::move(*reading.open);
    reading.open.reset();
    if (!done.model || done.table.columns.empty()) return;
    reading.class_keys[done.name] = table_key(done.table);
    reading.result.tables.push_back(std::move(done.table));
}

// Needs an open class. from_table holds the Python class name for now, since __tablename__ may
// still follow; the target stays as the source spells it, so "users.id" gives users and id.
void add_foreign_key(Reading& reading, const model::Column& column, std::string_view target) {
    auto [table, target_column] = split_column_ref(target);
    SchemaRef ref;
    ref.from_table = reading.open->name;
    ref.from_columns = {column.name};
    ref.to_table = std::move(table);
    ref.to_columns = {std::move(target_column)};
    reading.result.refs.push_back(std::move(ref));
}

// The annotation's base type: "Optional[int]" gives int; "Mapped[Optional[int]]" gives int.
std::string annotation_base(std::string_view annotation) {
    const auto& p = patterns();
    if (auto mapped = p.mapped_type.first_match(annotation)) return std::string(*mapped->group(1));
    if (auto base = p.annotation_type.first_match(trim(annotation))) return std::string(*base->group(1));
    return std::string(trim(annotation));
}

void read_column_call(Reading& reading, const base::RegexMatch& match) {
    const auto& p = patterns();
    const std::string_view arguments = *match.group(4);
    const auto annotation = match.group(2);
    const bool field_call = *match.group(3) == "Field" || *match.group(3) == "field";
    std::string data_type;
    if (field_call && annotation) {
        // A Field(...) says nothing of the type: the annotation does.
        data_type = annotation_base(*annotation);
    } else if (auto call_type = p.call_type.first_match(arguments); call_type && !call_type->group(1)->starts_with("ForeignKey")) {
        data_type = std::string(*call_type->group(1));
    } else if (annotation) {
        if (auto mapped = p.mapped_type.first_match(*annotation)) data_type = std::string(*mapped->group(1));
    }
    model::Column column = new_column(*match.group(1), data_type);
    if (arguments.find("primary_key=True") != std::string_view::npos) {
        column.key = model::ColumnKey::primary;
        column.nullable = false;
    }
    if (arguments.find("nullable=False") != std::string_view::npos) {
        column.nullable = false;
    } else if (annotation && annotation->find("Mapped") != std::string_view::npos &&
               annotation->find("Optional") == std::string_view::npos) {
        column.nullable = false;
    } else if (field_call && annotation && column.key.empty()) {
        column.nullable = annotation->find("Optional") != std::string_view::npos ||
                          annotation->find("None") != std::string_view::npos;
    }
    if (auto comment = p.comment.first_match(arguments)) column.description = std::string(*comment->group(1));
    if (auto target = p.foreign_key.first_match(arguments)) {
        add_foreign_key(reading, column, *target->group(1));
    } else if (auto argument = p.foreign_key_argument.first_match(arguments)) {
        add_foreign_key(reading, column, *argument->group(1));
    }
    reading.open->table.columns.push_back(std::move(column));
}

void read_annotation(Reading& reading, const base::RegexMatch& match) {
    const auto& p = patterns();
    const std::string annotation(trim(*match.group(2)));
    const auto default_value = match.group(3);
    // Class variables and relationship(...) attributes are not stored columns.
    if (annotation.starts_with("ClassVar") || annotation.find("relationship(") != std::string::npos ||
        (default_value && default_value->find("relationship(") != std::string_view::npos)) {
        return;
    }
    std::string base_type = annotation;
    if (auto found = p.annotation_type.first_match(annotation)) base_type = std::string(*found->group(1));
    model::Column column = new_column(*match.group(1), annotation);
    column.nullable = annotation.find("Optional") != std::string::npos || annotation.find("None") != std::string::npos;
    if (base::ascii_lower(column.name) == "id") column.key = model::ColumnKey::primary;
    if (is_model_type(base_type)) {
        reading.links.push_back({reading.open->name, column.name, base_type});
        // The "[]" also carries information: read_python_models looks for it to decide which way
        // the reference runs. lines: List[OrderLine] becomes OrderLine[].
        if (annotation.starts_with("List") || annotation.starts_with("list")) column.data_type = base_type + "[]";
    }
    reading.open->table.columns.push_back(std::move(column));
}

void read_indented_line(Reading& reading, std::string_view line, std::string_view t, std::size_t indent) {
    const auto& p = patterns();
    // Lines deeper than the def belong to its body. The first one at its level or further out ends
    // the body and is itself read on below, so a field after a method is not lost.
    if (reading.def_indent) {
        if (indent > *reading.def_indent) return;
        reading.def_indent.reset();
    }
    if (!reading.open) return;
    if (t.starts_with("def ") || t.starts_with("async def ")) {
        reading.def_indent = indent;
        return;
    }
    if (indent > 8) return;
    if (t.starts_with("@") || t.starts_with("class ")) return;
    // Has to come before the test for "__", which would drop __tablename__ with the other dunder
    // names.
    if (auto name = p.table_name.first_match(t)) {
        std::tie(reading.open->table.schema, reading.open->table.name) = split_qualified_name(*name->group(1));
        return;
    }
    if (t.starts_with("__") || t.starts_with("model_config") || t.starts_with("\"\"\"")) {
        if (t.starts_with("\"\"\"") && reading.open->table.description.empty()) {
            std::string_view doc = t;
            while (!doc.empty() && doc.front() == '"') doc.remove_prefix(1);
            while (!doc.empty() && doc.back() == '"') doc.remove_suffix(1);
            reading.open->table.description = std::string(trim(doc));
        }
        return;
    }
    // Tried before the plain annotation, whose pattern would also match id: int = Field(...) and
    // miss the key and the foreign key in the arguments.
    if (auto call = p.column_call.first_match(t)) {
        read_column_call(reading, *call);
        return;
    }
    if (auto annotated = p.annotation.first_match(t)) read_annotation(reading, *annotated);
    (void)line;
}

} // namespace

SchemaImport read_python_models(std::string_view text) {
    const auto& p = patterns();
    Reading reading;
    for (std::string_view line : split_lines(text)) {
        const std::string_view t = trim(line);
        // Passed over before indentation is looked at, so a comment at column zero does not close
        // the class around it.
        if (t.empty() || t.starts_with("#")) continue;
        const std::size_t indent = line.find_first_not_of(" \t");
        if (indent == 0) {
            reading.def_indent.reset();
            finish_class(reading);
            auto header = p.class_header.first_match(t);
            // Any other top-level line, such as a def or an import, leaves no class open, and the
            // indented lines under it are then ignored.
            if (!header) continue;
            const std::string_view bases = header->group(2).value_or("");
            OpenClass open;
            open.name = std::string(*header->group(1));
            open.table.name = open.name;
            open.model = bases.find("Enum") == std::string_view::npos && bases.find("Exception") == std::string_view::npos;
            reading.open = std::move(open);
            continue;
        }
        read_indented_line(reading, line, t, indent);
    }
    // The last class has no column-zero line after it to close it, and its key is needed for the
    // lookups below.
    finish_class(reading);
    auto& result = reading.result;
    for (auto& ref : result.refs) {
        if (auto found = reading.class_keys.find(ref.from_table); found != reading.class_keys.end()) {
            ref.from_table = found->second;
        }
    }
    for (const auto& link : reading.links) {
        const auto owner = reading.class_keys.find(link.owner);
        const auto target = reading.class_keys.find(link.target);
        // Both ends must have become tables; otherwise the attribute stays a plain column without
        // a reference.
        if (owner == reading.class_keys.end() || target == reading.class_keys.end()) continue;
        bool list = false;
        for (const auto& table : result.tables) {
            if (table_key(table) != owner->second) continue;
            for (const auto& column : table.columns) {
                if (column.name != link.attribute) continue;
                list = column.data_type.ends_with("[]");
                break;
            }
            break;
        }
        SchemaRef ref;
        // A list puts the many side at the target: lines: List[OrderLine] in Order gives
        // orderline>order as n:1, labelled lines and without columns, as OrderLine names none for
        // it. A single customer: Customer gives order(customer)>customer.
        if (list) {
            ref.from_table = target->second;
            ref.to_table = owner->second;
            ref.cardinality = "n:1";
            ref.label = link.attribute;
        } else {
            ref.from_table = owner->second;
            ref.from_columns = {link.attribute};
            ref.to_table = target->second;
        }
        result.refs.push_back(std::move(ref));
    }
    return result;
}

} // namespace quav::core::schema
