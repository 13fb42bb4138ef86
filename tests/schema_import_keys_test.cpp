// Keys that vendor scripts add by ALTER TABLE, read by the schema import and compared with what
// PostgreSQL 15 lists in its catalogue after running the same script: excerpts of AdventureWorks
// (SQL Server: several constraints after one ADD, over many lines, bracketed names) and Oracle's
// HR schema (ADD ( CONSTRAINT ..., CONSTRAINT ... )). PostgreSQL reads neither dialect, so each
// script is carried over word for word first: only what PostgreSQL spells differently changes
// (quotes, type names, storage clauses, the ADD before each constraint), never a key.
#include "core/schema/schema_import.hpp"
#include "support/database_server.hpp"
#include "support/schema_checks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace quav::core::schema {
namespace {

using Set = std::set<std::string>;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string collapsed_blanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

// Without comment lines, statement by statement (at ";"): an ALTER TABLE's constraint list gets
// an ADD before every constraint and loses Oracle's brackets around it; statements that start
// with one of `drop` are left out.
std::string with_add_per_constraint(std::string_view script, std::initializer_list<std::string_view> drop) {
    std::string code;
    std::istringstream lines{std::string(script)};
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("--")) code += line + "\n";
    std::string out;
    std::istringstream statements{code};
    std::string statement;
    while (std::getline(statements, statement, ';')) {
        std::string text = collapsed_blanks(statement);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (text.empty()) continue;
        bool dropped = false;
        for (auto start : drop) dropped = dropped || text.starts_with(start);
        if (dropped) continue;
        if (text.starts_with("ALTER TABLE")) {
            if (text.find("ADD ( ") != std::string::npos) {
                text = replaced(text, "ADD ( ", "ADD ");
                text.erase(text.rfind(')'));
            }
            text = replaced(text, ", CONSTRAINT", ", ADD CONSTRAINT");
        }
        out += text + ";\n";
    }
    return out;
}

std::string postgres_from_sql_server(std::string script) {
    for (const auto& [from, to] :
         std::initializer_list<std::pair<std::string_view, std::string_view>>{{"\nGO\n", "\n"},
                                                                              {"[nvarchar]", "varchar"},
                                                                              {"[nchar]", "char"},
                                                                              {"[varchar]", "varchar"},
                                                                              {"[int]", "int"},
                                                                              {"[smallint]", "smallint"},
                                                                              {"[datetime]", "timestamp"},
                                                                              {"[money]", "numeric(19,4)"},
                                                                              {" ON [PRIMARY]", ""},
                                                                              {" CLUSTERED", ""},
                                                                              {" WITH CHECK ADD", " ADD"},
                                                                              {"[", "\""},
                                                                              {"]", "\""}}) {
        script = replaced(std::move(script), from, to);
    }
    return with_add_per_constraint(script, {});
}

std::string postgres_from_oracle(std::string script) {
    for (const auto& [from, to] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"VARCHAR2", "VARCHAR"}, {"NUMBER", "NUMERIC"}, {"ORGANIZATION INDEX", ""}}) {
        script = replaced(std::move(script), from, to);
    }
    // Oracle builds each key on the unique index made before it; PostgreSQL makes its own.
    return with_add_per_constraint(script, {"CREATE UNIQUE INDEX"});
}

// "schema.table.column" of every primary-key column and "...>..." of every foreign-key column
// pair, lower-cased, with the public schema left out as the import leaves out a missing one.
struct Keys {
    Set primary;
    Set foreign;
    friend bool operator==(const Keys&, const Keys&) = default;
    friend void PrintTo(const Keys& keys, std::ostream* out) {
        *out << "primary:";
        for (const auto& key : keys.primary) *out << " " << key;
        *out << "\nforeign:";
        for (const auto& key : keys.foreign) *out << " " << key;
    }
};

constexpr const char* kQualified = "lower(case when {0}.nspname = 'public' then '' else {0}.nspname || '.' end || ";

Keys catalogue_keys(const checks::DatabaseServer& server) {
    Keys keys;
    const auto rows = [](const std::string& text) {
        Set out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.insert(line);
        return out;
    };
    keys.primary = rows(server.query(fmt::format(
        "select {} c.relname || '.' || a.attname) from pg_constraint k join pg_class c on c.oid = k.conrelid "
        "join pg_namespace n on n.oid = c.relnamespace join pg_attribute a on a.attrelid = c.oid and a.attnum = "
        "any(k.conkey) "
        "where k.contype = 'p' and n.nspname not in ('pg_catalog', 'information_schema');",
        fmt::format(kQualified, "n"))));
    keys.foreign = rows(server.query(fmt::format(
        "select {} s.relname || '.' || sa.attname) || '>' || {} t.relname || '.' || ta.attname) from pg_constraint k "
        "cross join lateral unnest(k.conkey, k.confkey) as u(sc, tc) "
        "join pg_class s on s.oid = k.conrelid join pg_namespace sn on sn.oid = s.relnamespace "
        "join pg_attribute sa on sa.attrelid = s.oid and sa.attnum = u.sc "
        "join pg_class t on t.oid = k.confrelid join pg_namespace tn on tn.oid = t.relnamespace "
        "join pg_attribute ta on ta.attrelid = t.oid and ta.attnum = u.tc where k.contype = 'f';",
        fmt::format(kQualified, "sn"), fmt::format(kQualified, "tn"))));
    return keys;
}

Keys imported_keys(std::string_view script) {
    auto import = read_schema(script, Format::automatic);
    EXPECT_TRUE(import) << (import ? "" : import.error().text());
    if (!import) return {};
    const auto shape = checks::shape_of(*import, checks::TableNames::keyed);
    return {shape.keys, shape.foreign};
}

TEST(SchemaImportKeys, VendorScriptsGiveTheKeysPostgresListsForThem) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::postgresql, &why);
    if (!server) GTEST_SKIP() << why;
    struct Case {
        const char* file;
        std::string (*to_postgres)(std::string);
        std::size_t primary;
        std::size_t foreign;
    };
    const Case cases[] = {
        {"adventureworks.sql", postgres_from_sql_server, 13, 13},
        {"oracle_hr.sql", postgres_from_oracle, 8, 10},
    };
    for (const auto& c : cases) {
        const std::string script = checks::read_file(checks::source_dir() / "tests/fixtures/schema/keys" / c.file);
        ASSERT_FALSE(script.empty()) << c.file;
        server->fresh_database("quav");
        const auto loaded = server->run_script(c.to_postgres(script));
        ASSERT_TRUE(loaded.ok) << c.file << ": " << loaded.output;
        const Keys catalogue = catalogue_keys(*server);
        EXPECT_EQ(catalogue.primary.size(), c.primary) << c.file;
        EXPECT_EQ(catalogue.foreign.size(), c.foreign) << c.file;
        EXPECT_EQ(imported_keys(script), catalogue) << c.file;
    }
}

} // namespace
} // namespace quav::core::schema
