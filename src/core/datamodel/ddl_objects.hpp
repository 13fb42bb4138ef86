// What a PostgreSQL catalogue holds beside its tables that a DDL script has to write back or
// name: indexes as pg_get_indexdef writes them, the sequence a default draws from, and the
// extensions a default, a type or an index needs before the table can be made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::datamodel {

// CREATE [UNIQUE] INDEX name ON [ONLY] table USING method (keys) [tail], read apart.
struct IndexDefinition {
    bool unique = false;
    std::string name;   // as written: quoted when it has to be
    std::string method; // "btree", "gist", …
    std::string keys;   // the text between the brackets after the method
    std::string tail;   // INCLUDE (…), WITH (…), WHERE (…), as written; empty for none
    // The keys when each is a bare column name (unquoted), in order; empty when any is an
    // expression, has an operator class, a collation or an order.
    std::vector<std::string> columns;
};

[[nodiscard]] std::optional<IndexDefinition> read_index_definition(std::string_view text);

// CREATE TYPE name AS ENUM ('a', 'b') or CREATE DOMAIN name [AS] base [COLLATE c] [DEFAULT d]
// [CONSTRAINT n] [NOT NULL | NULL] [CHECK (…)]…, read apart, as a catalogue or a script writes it.
struct TypeDefinition {
    bool domain = false;
    std::string name;      // as written, quotes and schema with it
    std::string labels;    // an enum's: the text between its brackets
    std::string base;      // a domain's type
    std::string collation; // as written after COLLATE
    std::string fallback;  // the DEFAULT expression
    bool not_null = false;
    std::vector<std::string> checks; // each CHECK's expression, without its brackets
};

[[nodiscard]] std::optional<TypeDefinition> read_type_definition(std::string_view text);

// The sequence of a nextval('…') default as written inside the quotes ("payment_payment_id_seq",
// "rk.history_entry_seq", "\"Orders_Id_seq\""), when it is one plain name.
[[nodiscard]] std::optional<std::string> nextval_sequence(std::string_view expression);

// The last part of a sequence name without its quotes: what serial's own name is compared with.
[[nodiscard]] std::string unquoted_last_part(std::string_view name);

// The extensions (by name, as CREATE EXTENSION takes them) whose functions or types the text
// uses: uuid_generate_v4() needs "uuid-ossp", citext needs "citext", a GiST exclusion "WITH ="
// needs "btree_gist".
[[nodiscard]] std::vector<std::string_view> extensions_used(std::string_view text);

} // namespace quav::core::datamodel
