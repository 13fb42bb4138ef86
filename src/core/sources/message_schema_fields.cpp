/*
 * Turns the text of a message schema into a flat list of columns. read_protobuf_fields is the
 * entry for all three formats: it chooses by schema type, and whatever is neither PROTOBUF nor
 * JSON is read as Avro. Protobuf is matched by pattern in cleaned text, the other two are read
 * from a parsed JSON tree, and text that does not parse gives no columns. Only the Avro reader
 * recurses, passing the path so far as a prefix and appending to one shared list.
 */
#include "core/sources/message_schema_fields.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "core/sources/json_schema_steps.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace quav::core::sources {
namespace {

using base::json::member_or_null;
using base::json::Value;
using model::Column;

const base::Regex& message_header() {
    static const base::Regex regex = base::Regex::must_compile(R"(\bmessage\s+\w+\s*\{)");
    return regex;
}

// Group 1 is the label, 2 the type and 3 the name. A match starts at the beginning of a line,
// which is why the cleaning step has to keep line breaks.
const base::Regex& protobuf_field() {
    static const base::Regex regex =
        base::Regex::must_compile(R"((?m)^\s*(optional\s+|repeated\s+)?([A-Za-z_][\w.]*)\s+([A-Za-z_]\w*)\s*=\s*\d+)");
    return regex;
}

// Comments and string literals blanked, line breaks kept, so that "message" in a comment or an
// option's text is never taken for a declaration and fields keep their lines.
std::string without_comments_and_strings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            if (i < text.size()) out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
                if (text[i] == '\n') out += '\n';
                ++i;
            }
            ++i; // past the closing "/"
        } else if (c == '"' || c == '\'') {
            // Only the quotes are kept: "a{b" becomes "", so a brace in a literal cannot upset the
            // depth count in first_message_body.
            out += c;
            ++i;
            // A literal never spans lines in a .proto file; an unclosed one ends at the line break.
            while (i < text.size() && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
            if (i < text.size() && text[i] == '\n') out += '\n';
            else out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Returns a view of what lies between the braces of the first message. The header match ends just
// past "{", so depth starts at 0 and the first "}" met at 0 closes the message; an inner "enum E {
// X = 0; }" takes it to 1 and back. No header gives nothing, a missing "}" the whole rest.
std::string_view first_message_body(std::string_view text) {
    const auto header = message_header().first_match(text);
    if (!header) return {};
    std::string_view rest = text.substr(header->start + header->group(0)->size());
    std::size_t depth = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '{') ++depth;
        else if (rest[i] == '}') {
            if (depth == 0) return rest.substr(0, i);
            --depth;
        }
    }
    return rest;
}

std::vector<Column> protobuf_fields(std::string_view schema) {
    // Must live until the matching is done, since the body and the groups are views into it.
    const std::string text = without_comments_and_strings(schema);
    std::vector<Column> columns;
    protobuf_field().for_each_match(first_message_body(text), [&](const base::RegexMatch& match) {
        const auto label = match.group(1);
        Column column;
        column.name = std::string(*match.group(3));
        const std::string_view type = *match.group(2);
        column.data_type =
            label && base::trim_white_space(*label) == "repeated" ? "repeated " + std::string(type) : std::string(type);
        // Either label makes the column nullable, repeated as well as optional; a field without
        // one is not.
        column.nullable = label.has_value();
        columns.push_back(std::move(column));
    });
    return columns;
}

// Reads the top-level properties only. Nullability comes from the "required" list alone, not from
// "null" in a type array. The type ["integer", "null", "string"] gives "integer|string", unless
// the property has a format, which then replaces it.
std::vector<Column> json_schema_fields(std::string_view schema) {
    const auto parsed = base::json::parse(schema);
    std::vector<Column> columns;
    if (!parsed) return columns;
    std::set<std::string_view, std::less<>> required;
    for (const std::string_view name : collect_json_strs(&member_or_null(*parsed, "required"))) required.insert(name);
    const Value& properties = member_or_null(*parsed, "properties");
    if (!properties.is_object()) return columns;
    // The value tree keeps object members in byte order of their names already.
    for (const auto& [name, property] : properties.items()) {
        const Value& type = member_or_null(property, "type");
        std::string type_text;
        if (type.is_string()) type_text = type.get<std::string>();
        else if (type.is_array())
            for (const std::string_view item : json_schema_type_names(type)) {
                if (!type_text.empty()) type_text += '|';
                type_text += item;
            }
        Column column;
        column.name = name;
        const std::string format = base::json::json_text_or_empty(property, "format");
        column.data_type = format.empty() ? std::move(type_text) : format;
        column.nullable = !required.contains(name);
        column.description = base::json::json_text_or_empty(property, "description");
        columns.push_back(std::move(column));
    }
    return columns;
}

// A logical type wins over the type beneath it: "long" with logicalType "timestamp-millis" gives
// "timestamp-millis". If the member found is not a string, the answer is "record"; a value that is
// neither string nor object gives an empty text.
std::string avro_data_type(const Value& type) {
    if (type.is_string()) return type.get<std::string>();
    if (!type.is_object()) return {};
    for (const std::string_view member : {"logicalType", "type"})
        if (const auto found = type.find(member); found != type.end())
            return found->is_string() ? found->get<std::string>() : std::string("record");
    return "record";
}

} // namespace

std::vector<Column> read_protobuf_fields(std::string_view schema_type, std::string_view schema) {
    const std::string type = base::to_upper(schema_type);
    if (type == "PROTOBUF") return protobuf_fields(schema);
    if (type == "JSON") return json_schema_fields(schema);
    std::vector<Column> columns;
    if (const auto parsed = base::json::parse(schema)) read_avro_fields(*parsed, "", columns);
    return columns;
}

void read_avro_fields(const Value& record, std::string_view prefix, std::vector<Column>& out) {
    const Value& fields = member_or_null(record, "fields");
    if (!fields.is_array()) return;
    static const Value kNoType;
    for (const Value& field : fields) {
        const std::string full_name = std::string(prefix) + base::json::json_text_or_empty(field, "name");
        const Value& declared = member_or_null(field, "type");
        const Value* effective = &declared;
        bool nullable = false;
        // A union is nullable when "null" is among its members and takes its type from the first
        // other one: ["null", "string", "int"] gives a nullable "string". With "null" alone the
        // type stays empty.
        if (declared.is_array()) {
            effective = &kNoType;
            nullable = std::ranges::any_of(declared, [](const Value& member) { return member == "null"; });
            for (const Value& member : declared) {
                if (member == "null") continue;
                if (!member.is_null()) effective = &member;
                break;
            }
        }
        // The dots in prefix count the nesting: "" has none, "a." one, "a.b." two. A record c
        // found under "a.b." is therefore not opened but becomes one column "a.b.c" of type
        // "record", which also bounds the recursion.
        if (effective->is_object() && member_or_null(*effective, "type") == "record" &&
            std::ranges::count(prefix, '.') < 2) {
            read_avro_fields(*effective, full_name + ".", out);
            continue;
        }
        Column column;
        column.name = full_name;
        column.data_type = avro_data_type(*effective);
        column.nullable = nullable;
        column.description = base::json::json_text_or_empty(field, "doc");
        out.push_back(std::move(column));
    }
}

} // namespace quav::core::sources
