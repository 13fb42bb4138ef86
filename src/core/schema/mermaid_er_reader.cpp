/*
 * Turns the text of a Mermaid ER diagram into tables, columns and references. Entity blocks are
 * read first, each becoming a table with one column per attribute line that fits the pattern.
 * Relationships are then collected in two passes, symbols and words, brought to one common form
 * and sorted back into text order. Each one becomes a reference pointing from the "many" side to
 * the "one" side, adds an empty table for an end that has no block, and looks for the foreign key
 * column behind it. That search needs the columns, so the entities must come first.
 */
#include "base/unicode_text.hpp"
#include "core/schema/bracket_blocks.hpp"
#include "base/regex.hpp"
#include "core/schema/mermaid_reader.hpp"
#include "core/schema/schema_text.hpp"

#include <algorithm>
#include <vector>

namespace quav::core::schema {
namespace {

// An entity may carry an alias, the title mermaid draws: `p[Person] {` or `p["Person"] {`.
// Relationships are written with symbols (`||--o{`) or in words (`one or more to zero or more`).
struct ErPatterns {
    // The alias is matched but not captured, so a table is named by the id before the bracket,
    // which is also what relationship lines use. The match ends on the opening brace, and the code
    // that finds the body relies on that.
    base::Regex entity = base::Regex::must_compile(R"((?m)^\s*([\w-]+|"[^"]+")\s*(?:\[(?:"[^"]*"|[^\]"\n]*)\])?\s*\{)");
    // Applied to one line at a time and anchored at both ends: `string id PK "the key"` gives type
    // string, name id, the markers and the description, while a line with anything else left over
    // is no attribute.
    base::Regex attribute =
        base::Regex::must_compile(R"re(^\s*([\w\[\](),-]+)\s+([\w-]+)\s*((?:PK|FK|UK|,|\s)*)\s*(?:"([^"]*)")?\s*$)re");
    base::Regex relationship = base::Regex::must_compile(
        R"((?m)^\s*([\w-]+|"[^"]+")\s*([|}o][|o])(--|\.\.)([|o][|{o])\s*([\w-]+|"[^"]+")\s*:\s*(.*)$)");
    // Gaps are spaces and tabs only, so a match can't run across a line break. The groups have the
    // same numbers as in the symbol pattern.
    base::Regex worded_relationship = base::Regex::must_compile(
        R"((?mi)^[ \t]*([\w-]+|"[^"]+")[ \t]+)" R"((one or zero|zero or one|one or more|one or many|many\(1\)|1\+|zero or more|zero or many|many\(0\)|0\+|only one|1))"
        R"([ \t]+(to|optionally to)[ \t]+)" R"((one or zero|zero or one|one or more|one or many|many\(1\)|1\+|zero or more|zero or many|many\(0\)|0\+|only one|1))"
        R"([ \t]+([\w-]+|"[^"]+")[ \t]*:[ \t]*(.*)$)");
};

// The symbol of a cardinality written in words, on the left end (`}o`) or the right (`o{`).
std::string_view cardinality_symbol(std::string_view words, bool left) {
    const std::string lower = base::to_lower(words);
    if (lower == "one or zero" || lower == "zero or one") return left ? "|o" : "o|";
    if (lower == "one or more" || lower == "one or many" || lower == "many(1)" || lower == "1+") return left ? "}|" : "|{";
    if (lower == "zero or more" || lower == "zero or many" || lower == "many(0)" || lower == "0+") return left ? "}o" : "o{";
    // What remains of the words the pattern admits is "only one" and "1", which read the same on
    // both ends.
    return "||";
}

// One relationship line, whichever way it is written.
struct Relationship {
    std::size_t start = 0;
    std::string left;
    // Both tokens and the label are views, into the diagram text or string literals, so they are
    // valid only while that text lives.
    std::string_view left_token;
    std::string_view right_token;
    std::string right;
    std::string_view label;
};

const ErPatterns& patterns() {
    static const ErPatterns compiled;
    return compiled;
}

// The match is exact, including case. The pointer goes stale once a table is added to the vector.
SchemaTable* table_named(std::vector<SchemaTable>& tables, std::string_view name) {
    for (auto& table : tables) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

// The first bytes of a lower-cased name, cut back to a whole character.
std::string_view name_prefix(std::string_view lower) {
    if (lower.size() <= 4) return lower;
    // Byte 4 exists here because shorter names have returned. In "cafés" it is the second byte of
    // "é", so the cut moves back to 3 and gives "caf".
    std::size_t cut = 4;
    while (cut > 0 && (static_cast<unsigned char>(lower[cut]) & 0xC0) == 0x80) --cut;
    return lower.substr(0, cut);
}

} // namespace

SchemaImport read_mermaid_er(std::string_view text) {
    const auto& p = patterns();
    SchemaImport result;
    // Mermaid quotes only with double quotes: an apostrophe in a comment is text.
    const BracketBlocks blocks(text, '{', '"');
    const LineNumbers lines(text);
    UnclosedBlocks unclosed;
    p.entity.for_each_match(text, [&](const base::RegexMatch& match) {
        // Start plus length minus one is the offset of the opening brace, the last character of
        // the match.
        auto body = blocks.body_at(match.start + match.groups[0]->size() - 1);
        if (!body) {
            // The line is taken from the name, not from the start of the match, which may lie on a
            // blank line above.
            unclosed.add("entity", clean_ident(*match.group(1)), lines.line_of(offset_in(text, *match.group(1))));
            return;
        }
        SchemaTable table;
        table.name = clean_ident(*match.group(1));
        for (std::string_view line : split_lines(body->body)) {
            auto attribute = p.attribute.first_match(line);
            if (!attribute) continue;
            model::Column column;
            column.name = clean_ident(*attribute->group(2));
            column.data_type = std::string(*attribute->group(1));
            column.description = std::string(attribute->group(4).value_or(""));
            const std::string_view markers = *attribute->group(3);
            // A column holds one key kind and PK is tested first, so "PK, FK" gives a primary key.
            // UK alone leaves the key unset.
            if (markers.find("PK") != std::string_view::npos) {
                column.key = model::ColumnKey::primary;
                column.nullable = false;
            } else if (markers.find("FK") != std::string_view::npos) {
                column.key = model::ColumnKey::foreign;
            }
            table.columns.push_back(std::move(column));
        }
        result.tables.push_back(std::move(table));
    });
    if (auto note = unclosed.note()) result.notes.push_back(std::move(*note));
    std::vector<Relationship> relationships;
    p.relationship.for_each_match(text, [&](const base::RegexMatch& match) {
        relationships.push_back({match.start, clean_ident(*match.group(1)), *match.group(2), *match.group(4),
                                 clean_ident(*match.group(5)), *match.group(6)});
    });
    p.worded_relationship.for_each_match(text, [&](const base::RegexMatch& match) {
        relationships.push_back({match.start, clean_ident(*match.group(1)), cardinality_symbol(*match.group(2), true),
                                 cardinality_symbol(*match.group(4), false), clean_ident(*match.group(5)),
                                 *match.group(6)});
    });
    // The two passes each append in their own order; sorting by offset restores the order of the
    // diagram, which also decides the order of tables added below.
    std::ranges::stable_sort(relationships, {}, &Relationship::start);
    for (const auto& relationship : relationships) {
        const std::string& left = relationship.left;
        const std::string& right = relationship.right;
        for (const auto* name : {&left, &right}) {
            if (table_named(result.tables, *name) == nullptr) result.tables.push_back(SchemaTable{.schema = {}, .name = *name, .description = {}, .columns = {}});
        }
        const std::string_view left_token = relationship.left_token;
        const std::string_view right_token = relationship.right_token;
        // A brace in a token marks the "many" end: it opens to the left in `}o` and to the right
        // in `o{`.
        const bool left_many = left_token.find('}') != std::string_view::npos;
        const bool right_many = right_token.find('{') != std::string_view::npos;
        SchemaRef ref;
        if (left_many && right_many) {
            ref.from_table = left;
            ref.to_table = right;
            ref.cardinality = "n:n";
        } else if (left_many) {
            ref.from_table = left;
            ref.to_table = right;
            ref.cardinality = left_token.find('o') != std::string_view::npos ? "0..n:1" : "n:1";
        } else if (right_many) {
            ref.from_table = right;
            ref.to_table = left;
            // `CUSTOMER ||--o{ ORDER` arrives here: the reference goes from ORDER to CUSTOMER, and
            // the "o" makes it "0..n:1"; with `|{` it would be "n:1".
            ref.cardinality = right_token.find('o') != std::string_view::npos ? "0..n:1" : "n:1";
        } else {
            ref.from_table = left;
            ref.to_table = right;
            ref.cardinality = "1:1";
        }
        std::string_view label = trim(relationship.label);
        while (!label.empty() && label.front() == '"') label.remove_prefix(1);
        while (!label.empty() && label.back() == '"') label.remove_suffix(1);
        ref.label = std::string(label);
        // Looked up only now, after both ends have been added, since adding a table may move the
        // others.
        if (const SchemaTable* from = table_named(result.tables, ref.from_table)) {
            const std::string target = base::to_lower(ref.to_table);
            const std::string_view prefix = name_prefix(target);
            const model::Column* picked = nullptr;
            for (const auto& column : from->columns) {
                // For the target CUSTOMER the prefix is "cust", so a foreign key named cust_id or
                // customer_id is picked; the first in column order wins.
                if (column.key == model::ColumnKey::foreign && base::to_lower(column.name).starts_with(prefix)) {
                    picked = &column;
                    break;
                }
            }
            // The second try accepts the whole target name anywhere in the column, as in
            // billing_customer_id.
            if (picked == nullptr) {
                for (const auto& column : from->columns) {
                    if (column.key == model::ColumnKey::foreign &&
                        base::to_lower(column.name).find(target) != std::string::npos) {
                        picked = &column;
                        break;
                    }
                }
            }
            // With no match the reference keeps its two tables and leaves the columns empty.
            if (picked != nullptr) ref.from_columns = {picked->name};
        }
        result.refs.push_back(std::move(ref));
    }
    return result;
}

} // namespace quav::core::schema
