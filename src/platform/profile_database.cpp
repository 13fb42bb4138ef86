/*
 * Rewrites a Databricks or Snowflake statement into PostgreSQL's SQL and runs it through libpq on
 * one kept connection. A call enters through Runner, which adds its dialect; ProfileDatabase::run
 * then rewrites the text, checks the connection string whenever it has to connect, and wraps the
 * statement in a transaction that ends in ROLLBACK. The rewriter walks the text once, and
 * sample_percent and quoted move its position only on a match. Runners may share one database and
 * so one connection; no lock is taken here, so their calls must not overlap.
 */
#include "platform/profile_database.hpp"
#include "base/try.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace quav::platform {

namespace {

// Long enough for a sampled count over a large table; short enough that a stuck statement ends.
constexpr std::string_view kStatementTimeout = "SET LOCAL statement_timeout = '120s'";

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Decides where a name ends. Bytes from 0x80 up count, so a UTF-8 letter next to a keyword makes
// it part of a longer name; the cast is needed because a plain char may be signed and would then
// never reach 0x80.
bool word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// `word` must be given in upper case, since only the text's side is folded. Both neighbours are
// checked, so SAMPLE is found neither in SAMPLE_ID nor in TABLESAMPLE. Text too short for the word
// gives false, which covers empty text too.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    if (at > 0 && word_char(text[at - 1])) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upper_ascii(text[at + i]) != word[i]) return false;
    return at + word.size() == text.size() || !word_char(text[at + word.size()]);
}

// Reads the sample clause's "(number PERCENT)" or "(number)" after the keyword at `at`; on a
// match returns the number and moves `at` past the closing parenthesis.
std::optional<std::string_view> sample_percent(std::string_view text, std::size_t& at, bool with_percent) {
    // Works on a copy, so a failed match leaves `at` alone and the caller copies the keyword as
    // ordinary text.
    std::size_t i = at;
    const auto skip = [&] {
        while (i < text.size() && space(text[i])) ++i;
    };
    skip();
    if (i >= text.size() || text[i] != '(') return std::nullopt;
    ++i;
    skip();
    const std::size_t start = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    if (i == start) return std::nullopt;
    const auto number = text.substr(start, i - start);
    skip();
    // With the flag set the word is required: for "(5 ROWS)" nothing matches and the clause stays
    // as written.
    if (with_percent) {
        if (!word_at(text, i, "PERCENT")) return std::nullopt;
        i += 7;
        skip();
    }
    if (i >= text.size() || text[i] != ')') return std::nullopt;
    // For " (12.5 PERCENT) LIMIT" the number is 12.5 and `at` ends on the space before LIMIT.
    at = i + 1;
    return number;
}

// The quoted text from `at` (an opening quote) through its closing quote, a doubled quote
// standing for one; `at` moves past it. None when it is not closed.
std::optional<std::string_view> quoted(std::string_view text, std::size_t& at, char quote) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] != quote) {
            ++i;
            continue;
        }
        // A pair is stepped over as one, so the middle of 'it''s' does not end the text. The
        // returned view still holds both characters, and a caller that wants one must drop the
        // other.
        if (i + 1 < text.size() && text[i + 1] == quote) {
            i += 2;
            continue;
        }
        const auto inside = text.substr(at + 1, i - at - 1);
        at = i + 1;
        return inside;
    }
    return std::nullopt;
}

// libpq ends its messages with a newline, which would trail into the errors built here. Null gives
// an empty text.
std::string trimmed_message(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && space(text.back())) text.pop_back();
    return text;
}

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Shares ownership, so the database and its connection live as long as the last runner that uses
// them.
class Runner final : public StatementRunner {
public:
    Runner(std::shared_ptr<ProfileDatabase> database, WarehouseDialect dialect)
        : database_(std::move(database)), dialect_(dialect) {}
    base::CoreResult<StatementRows> run(std::string_view sql) override { return database_->run(dialect_, sql); }

private:
    std::shared_ptr<ProfileDatabase> database_;
    WarehouseDialect dialect_;
};

// A leading slash is how libpq marks a socket directory. The name localhost is refused, because
// what it resolves to is settled outside this check.
bool local_host(std::string_view host) { return host.starts_with('/') || host == "127.0.0.1"; }

} // namespace

// Quotes are consumed before the semicolon and the sample keyword are looked for, so neither is
// seen inside a quoted text or name. Whatever matches no case is copied byte by byte.
base::CoreResult<std::string> postgres_statement(WarehouseDialect dialect, std::string_view sql) {
    std::size_t first = 0;
    while (first < sql.size() && space(sql[first])) ++first;
    if (!word_at(sql, first, "SELECT") && !word_at(sql, first, "WITH"))
        return std::unexpected(base::CoreError::input("the profiling database runs only a SELECT or WITH statement"));

    std::string out;
    // One sample clause fits the spare room: "SAMPLE (0.01)" has 13 characters and its replacement
    // 43, so 30 more. Longer results just make the string grow.
    out.reserve(sql.size() + 32);
    std::size_t at = 0;
    while (at < sql.size()) {
        const char c = sql[at];
        if (c == '\'' || c == '"') {
            const std::size_t start = at;
            const auto inside = quoted(sql, at, c);
            if (!inside) return std::unexpected(base::CoreError::input("the statement has an unclosed quote"));
            // Snowflake keeps a bare name upper-cased, PostgreSQL lower-cased: a quoted Snowflake
            // name without a lower-case letter is the one a bare name would find.
            if (c == '"' && dialect == WarehouseDialect::snowflake &&
                std::ranges::none_of(*inside, [](char letter) { return letter >= 'a' && letter <= 'z'; })) {
                out += '"';
                for (const char letter : *inside)
                    out += letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
                out += '"';
                continue;
            }
            out.append(sql.substr(start, at - start));
            continue;
        }
        if (c == '`') {
            const auto name = quoted(sql, at, '`');
            if (!name) return std::unexpected(base::CoreError::input("the statement has an unclosed quote"));
            out += '"';
            for (std::size_t i = 0; i < name->size(); ++i) {
                // Skipping without a bounds check holds because quoted() lets a back-quote through
                // only as a pair. A double quote has to be doubled in its new quotes: a``b"c
                // becomes "a`b""c".
                if ((*name)[i] == '`') ++i; // a doubled back-quote is one
                if ((*name)[i] == '"') out += '"';
                out += (*name)[i];
            }
            out += '"';
            continue;
        }
        // Even a single trailing semicolon is refused.
        if (c == ';') return std::unexpected(base::CoreError::input("the profiling database runs only one statement"));
        const std::string_view keyword = dialect == WarehouseDialect::databricks ? "TABLESAMPLE" : "SAMPLE";
        if (word_at(sql, at, keyword)) {
            std::size_t after = at + keyword.size();
            if (auto percent = sample_percent(sql, after, dialect == WarehouseDialect::databricks)) {
                // BERNOULLI picks row by row, and the fixed seed makes a repeated statement see
                // the same sample while the table is unchanged.
                out += "TABLESAMPLE BERNOULLI (";
                out += *percent;
                out += ") REPEATABLE (0)";
                at = after;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

std::string local_connection_problem(std::string_view conninfo) {
    static constexpr std::string_view kRefusal =
        "RUVEK_PROFILE_DATABASE must reach a database on this machine (a Unix socket or 127.0.0.1)";
    char* error = nullptr;
    // The parsed options are libpq's own allocation, so PQconninfoFree must release them. On a
    // parse failure the pointer is null and `error` holds a message that is freed separately.
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(std::string(conninfo).c_str(), &error), &PQconninfoFree);
    if (!options) {
        const auto message = trimmed_message(error);
        PQfreemem(error);
        return "RUVEK_PROFILE_DATABASE does not read as a connection string: " + message;
    }
    std::string host;
    std::string hostaddr;
    // The array lists every option libpq knows and ends at a null keyword; `val` is null for those
    // the string leaves out.
    for (auto* option = options.get(); option->keyword; ++option) {
        const std::string_view keyword = option->keyword;
        const std::string value = option->val ? option->val : "";
        if (keyword == "host") host = value;
        if (keyword == "hostaddr") hostaddr = value;
        // A service file may name any host.
        if (keyword == "service" && !value.empty()) return std::string(kRefusal);
    }
    // libpq falls back on the environment for what the string leaves out.
    const auto from_environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    if (host.empty()) host = from_environment("PGHOST");
    if (hostaddr.empty()) hostaddr = from_environment("PGHOSTADDR");
    // Checked even when the string names a host, since a service could still supply a hostaddr.
    if (!from_environment("PGSERVICE").empty()) return std::string(kRefusal);
    // libpq connects to hostaddr when both are set, so a local host alone proves nothing. The
    // whole value must match, which also refuses a list.
    if (!hostaddr.empty() && hostaddr != "127.0.0.1") return std::string(kRefusal);
    // libpq tries a comma-separated list in turn, so each entry has to be local:
    // "/tmp,db.example.com" passes on the first and is refused on the second. With no host at all
    // the loop is skipped and libpq's default applies.
    std::string_view hosts = host;
    while (!hosts.empty()) {
        const auto comma = hosts.find(',');
        if (!local_host(hosts.substr(0, comma))) return std::string(kRefusal);
        if (comma == std::string_view::npos) break;
        hosts.remove_prefix(comma + 1);
    }
    return {};
}

struct ProfileDatabase::Connection {
    PGconn* handle = nullptr;
    ~Connection() {
        if (handle) PQfinish(handle);
    }
};

std::shared_ptr<ProfileDatabase> ProfileDatabase::from_environment() {
    // The constant is a string_view, which promises no terminating zero, so getenv gets a string
    // copy.
    const char* value = std::getenv(std::string(kProfileDatabaseVariable).c_str());
    if (!value || !*value) return nullptr;
    return std::make_shared<ProfileDatabase>(value);
}

ProfileDatabase::ProfileDatabase(std::string conninfo) : conninfo_(std::move(conninfo)) {}
// Defined here because destroying the unique_ptr needs the complete Connection.
ProfileDatabase::~ProfileDatabase() = default;

base::CoreResult<StatementRows> ProfileDatabase::run(WarehouseDialect dialect, std::string_view sql) {
    const auto statement = TRY(postgres_statement(dialect, sql));
    // Once libpq has marked the connection as lost, the next call connects again, and the check on
    // the string is repeated because the environment may have changed.
    if (!connection_ || PQstatus(connection_->handle) != CONNECTION_OK) {
        if (auto problem = local_connection_problem(conninfo_); !problem.empty())
            return std::unexpected(base::CoreError::io(problem));
        // The caller's string comes last, so its own connect_timeout wins over this default.
        const char* keywords[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"10", conninfo_.c_str(), nullptr};
        // Kept in a local until it is known to work. A failed attempt still has a handle to
        // finish, which the destructor does on the early return.
        auto connection = std::make_unique<Connection>();
        connection->handle = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(connection->handle) != CONNECTION_OK)
            return std::unexpected(base::CoreError::io("could not reach the profiling database: " +
                                                       trimmed_message(PQerrorMessage(connection->handle))));
        connection_ = std::move(connection);
    }
    PGconn* handle = connection_->handle;
    const auto command = [&](std::string_view text) { return Result(PQexec(handle, std::string(text).c_str())); };
    const auto failed = [&](const Result& result) {
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    };
    const auto error_of = [&](const Result& result) {
        // Without this the kept connection would stay in the aborted transaction and refuse the
        // next statement.
        command("ROLLBACK");
        return "SQL failed: " + trimmed_message(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(handle));
    };

    if (auto begin = command("BEGIN READ ONLY"); failed(begin))
        return std::unexpected(base::CoreError::io(error_of(begin)));
    // SET LOCAL lasts until the transaction ends, so it has to follow BEGIN.
    if (auto timeout = command(kStatementTimeout); failed(timeout))
        return std::unexpected(base::CoreError::io(error_of(timeout)));
    // The extended protocol takes exactly one statement, whatever the text holds.
    Result result(PQexecParams(handle, statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));

    if (failed(result)) return std::unexpected(base::CoreError::io(error_of(result)));
    // The result is already held in full on this side, so the transaction can end before it is
    // read.
    command("ROLLBACK");

    StatementRows rows;
    const int fields = PQnfields(result.get());
    for (int i = 0; i < fields; ++i) {
        std::string name = PQfname(result.get(), i);
        // The rewritten names come back lower-cased, as id, while a Snowflake caller expects ID.
        if (dialect == WarehouseDialect::snowflake) std::ranges::transform(name, name.begin(), upper_ascii);
        rows.columns.push_back(std::move(name));
    }
    // Only the first row is kept. Without rows first_row stays unset, though the columns are still
    // filled in.
    if (PQntuples(result.get()) > 0) {
        auto& row = rows.first_row.emplace();
        for (int i = 0; i < fields; ++i) {
            // PQgetvalue gives an empty text for a NULL, so this test is what tells the two apart.
            if (PQgetisnull(result.get(), 0, i)) row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(PQgetvalue(result.get(), 0, i),
                                             static_cast<std::size_t>(PQgetlength(result.get(), 0, i))));
        }
    }
    return rows;
}

std::unique_ptr<StatementRunner> profile_database_runner(std::shared_ptr<ProfileDatabase> database,
                                                         WarehouseDialect dialect) {
    return std::make_unique<Runner>(std::move(database), dialect);
}

} // namespace quav::platform
