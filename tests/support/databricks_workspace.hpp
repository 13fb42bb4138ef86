// A fake Databricks workspace on the platform's replay server (127.0.0.1, an ephemeral port), for
// the Databricks client's tests and benchmark: the REST shapes of the public reference (who am I,
// warehouses, Unity Catalog catalogs, schemas and tables with their pages, statements with their
// states, chunks and links, cancel), answered from a seeded workspace.
//
// Statements are recognised by the tables they read and answered from the seed: the per-catalog
// information-schema texts honour their schema and table filters; the system-table texts answer
// the seeded lineage, keys, names and metrics. A result is cut into chunks of `rows_per_chunk`;
// one over `inline_limit` bytes fails as the service fails INLINE results over 25 MiB.
// `fail_when` fails a statement whose text holds a given piece and `answer_when` answers it with
// seeded rows; `pending_polls` keeps statements pending for that many status requests;
// `chunk_stall` holds chosen chunk indexes back.
//
// The ML side answers from its own seed: registered models, their versions (listed and fetched
// one by one), MLflow runs by run id, serving endpoints (listed and fetched by name) and the
// Python source of workspace notebooks (status and export); anything not seeded is a 404.
#pragma once

#include "base/base64.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quav::testing {

using platform::testing::LoggedRequest;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

// One column of a seeded table. Its place in `FakeTable::columns` is its ordinal position, counted
// from 1 in the information-schema rows. `mapping_id` shows up only in the REST table object,
// never in a statement's rows.
struct FakeColumn {
    std::string name;
    std::string type = "string";
    std::optional<long long> mapping_id; // delta.columnMapping.id in type_json
};

// Built positionally by the stress seeding, so the order of these members is part of the contract:
// a new member belongs at the end. Schemas have no seed of their own; one exists because a table
// here names it.
struct FakeTable {
    std::string catalog, schema, name;
    std::vector<FakeColumn> columns;
    std::string last_altered = "2024-05-01 10:00:00";
    std::string type = "MANAGED";
    // When unset, the REST object has no "table_id" key at all, rather than a null.
    std::optional<std::string> table_id;
};

// Requests reach `answer`, which picks a route by path; a posted statement is run against the seed
// at once by `submit` and kept under an id, and later status, chunk and cancel requests look it up
// there. The seed and behaviour members are read without a lock, so set them before the client
// starts asking. The mutex member makes the class neither copyable nor movable, which keeps the
// `this` held by the server's handler pointing at the right object.
class FakeWorkspace {
public:
    using Json = nlohmann::json;

    // A sync keeps up to twenty connections open (four statements, each fetching four chunks).
    FakeWorkspace() : server(ReplayServer::Scheme::http, nullptr, "127.0.0.1", 24) {
        server.handle("/api/", [this](const LoggedRequest& request) { return answer(request); });
    }

    [[nodiscard]] std::string host() const { return server.origin(); }

    // Seed.
    std::string user = "ada@example.com";
    Json warehouses = Json::array({{{"id", "wh1"}, {"name", "Shared"}, {"state", "RUNNING"}}});
    // Listed independently of `tables`: a table's catalog is not added here by itself, so seed
    // both if a client is to discover the table by walking down from the catalogs.
    std::vector<Json> catalogs; // catalog objects as listed
    std::vector<FakeTable> tables;
    // Returned whole to every table-lineage statement, with no filtering by the text. Cells follow
    // `kLineageColumns`, and an empty optional becomes a JSON null.
    std::vector<std::vector<std::optional<std::string>>> lineage_rows; // in the lineage text's columns
    // Nine cells: table catalog, schema, name, column, constraint type, then the referenced
    // catalog, schema, table and column. A primary key leaves the last four null. The rows are
    // returned unfiltered.
    std::vector<std::vector<std::optional<std::string>>> key_rows;
    // The first cell must be exactly "JOB" or "PIPELINE", since `names` selects rows by it.
    std::vector<std::vector<std::optional<std::string>>> name_rows;   // entity_type, entity_id, name
    // The prefix of the metric ("health.", "usage.", "cost.") decides which of the metric
    // statements returns the row; see `metrics`.
    std::vector<std::vector<std::optional<std::string>>> metric_rows; // subject_type, subject, metric, value
    // Six cells: catalog, schema, table, column, detail, value. A tag on the table itself leaves
    // the column null; the first three must be set or the row is skipped.
    std::vector<std::vector<std::optional<std::string>>> tag_rows;    // table_catalog … value
    std::vector<Json> models;                        // registered models as listed
    // An entry with an empty vector lists as no versions, while an absent key is a 404. "version"
    // must be a JSON number, because the lookup of a single version reads it as an int.
    std::map<std::string, std::vector<Json>> model_versions; // by full name, as listed and fetched
    std::map<std::string, Json> runs;                // run id to the "run" member of runs/get
    std::vector<Json> serving_endpoints;             // as listed and fetched
    std::map<std::string, std::string> notebooks;    // workspace path to Python source

    // Behaviour.
    std::size_t page_size = 1000;
    // Must not be zero, as `chunks_of` divides by it. It is read anew for each reply and not
    // stored with the statement, so changing it between submission and a chunk request moves the
    // chunk boundaries.
    std::size_t rows_per_chunk = 1000;
    // When false, chunks carry no link to the next one and a client has only the manifest's
    // "total_chunk_count" to go by.
    bool chunk_links = true;
    // 25 x 1,048,576 = 26,214,400 bytes, measured on the serialised rows of the whole result, not
    // on one chunk.
    std::size_t inline_limit = std::size_t{25} << 20;
    // Copied into each statement when it is submitted; a later change affects only statements
    // submitted after it.
    int pending_polls = 0;
    std::vector<std::pair<std::string, std::string>> fail_when; // piece of the text, error message
    // Keyed by chunk index alone, so it applies to every statement. Chunk 0 delivered inside a
    // statement reply is not held back, only chunks asked for through the chunk route.
    std::map<std::size_t, std::chrono::milliseconds> chunk_stall;
    // A statement whose text holds `piece` answers these columns and rows, before anything else.
    struct Answer {
        // Matched as a plain, case-sensitive substring. The first entry that matches wins, so put
        // the more specific piece first; an empty piece matches every statement.
        std::string piece;
        std::vector<std::string> columns;
        std::vector<std::vector<std::optional<std::string>>> rows;
    };
    std::vector<Answer> answer_when;

    // What the fake saw.
    std::vector<std::string> statements() const {
        // The getters return copies taken under the lock, so a test can read them while requests
        // are still being answered.
        std::lock_guard lock(mutex_);
        return statements_;
    }
    std::vector<std::string> cancelled() const {
        // Statement ids in the order the cancels arrived; an id cancelled twice appears twice.
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // "ask N" when chunk N was asked for, "done N" when its answer left the handler.
    std::vector<std::string> chunk_events() const {
        std::lock_guard lock(mutex_);
        return chunk_events_;
    }

    // The fake's answer to one request, for a wrapper that keeps what it answered (the benchmark
    // times the client against kept answers, not against the fake's own work).
    [[nodiscard]] ScriptedReply reply_to(const LoggedRequest& request) { return answer(request); }

    ReplayServer server;

    // The cell order that `lineage_rows` must follow; `run` sends these names as the columns of
    // the lineage result.
    static constexpr const char* kLineageColumns[] = {"source_table_full_name",
                                                      "source_type",
                                                      "source_path",
                                                      "target_table_full_name",
                                                      "target_type",
                                                      "target_path",
                                                      "entity_type",
                                                      "entity_id",
                                                      "events",
                                                      "last_seen"};

private:
    using Cells = std::vector<std::optional<std::string>>;
    // Nothing checks that each row is as wide as `columns`; the seed has to keep them in step.
    struct Result {
        std::vector<std::string> columns;
        std::vector<Cells> rows;
    };
    // A submitted statement with its outcome already decided. `error` stays hidden until
    // `polls_left` reaches zero, so a failing statement too is first seen as pending.
    struct Statement {
        Result result;
        std::optional<std::string> error;
        int polls_left = 0;
    };

    // Query parameters by decoded name: "?catalog_name=cat00&page_token=page%3A1000" gives
    // catalog_name "cat00" and page_token "page:1000". A repeated name keeps its last value, and a
    // part without "=" is dropped.
    static std::map<std::string, std::string> query_of(const std::string& target) {
        std::map<std::string, std::string> query;
        const auto mark = target.find('?');
        if (mark == std::string::npos) return query;
        std::string rest = target.substr(mark + 1);
        auto decode = [](std::string text) {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '+') out += ' ';
                else if (text[i] == '%' && i + 2 < text.size()) {
                    // Both characters after "%" must be hex digits, or `stoi` may throw. A "%"
                    // with fewer than two characters after it is kept as it stands.
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else out += text[i];
            }
            return out;
        };
        std::size_t at = 0;
        // `at` ends at size + 1, after the last part. A trailing "&" gives one more, empty part,
        // which has no "=" and is dropped.
        while (at <= rest.size()) {
            std::size_t end = rest.find('&', at);
            if (end == std::string::npos) end = rest.size();
            const std::string pair = rest.substr(at, end - at);
            const auto equals = pair.find('=');
            // Split before decoding, so an encoded "&" or "=" stays inside its value; further
            // plain "=" signs also belong to the value.
            if (equals != std::string::npos) query[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
            at = end + 1;
        }
        return query;
    }
    // Without a "?" `find` gives npos, and the whole target is the path.
    static std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

    static ScriptedReply json_reply(const Json& body, int status = 200) {
        return {.status = status, .body = body.dump()};
    }

    // One page of `count` items from the token ("page:N") the request carries; `item(i)` makes
    // the i-th, so a listing of 60,000 tables builds only the page asked for.
    template <class Item>
    ScriptedReply page(const LoggedRequest& request, const char* member, std::size_t count, Item item) const {
        const auto query = query_of(request.target);
        std::size_t start = 0;
        // Skips the five characters of "page:". A token not in that form makes `substr` or `stoul`
        // throw.
        if (auto token = query.find("page_token"); token != query.end()) start = std::stoul(token->second.substr(5));
        std::size_t size = page_size;
        // A request can make the page smaller than `page_size`, never larger.
        if (auto most = query.find("max_results"); most != query.end()) size = std::min(size, std::stoul(most->second));
        Json body = Json::object();
        Json list = Json::array();
        for (std::size_t i = start; i < std::min(count, start + size); ++i) list.push_back(item(i));
        // An empty listing still has its member, as an empty array. A token at or beyond the end
        // gets a body without the member.
        if (!list.empty() || start == 0) body[member] = list;
        // With 2,500 items and pages of 1,000 the tokens are "page:1000" and "page:2000"; the
        // third page holds 500 items and no token, which ends the listing.
        if (start + size < count) body["next_page_token"] = fmt::format("page:{}", start + size);
        return json_reply(body);
    }
    ScriptedReply page(const LoggedRequest& request, const char* member, const std::vector<Json>& items) const {
        return page(request, member, items.size(), [&](std::size_t i) { return items[i]; });
    }

    // The REST form of a table. Names keep the seed's case here, unlike the comparisons in `run`,
    // which are made in lower case.
    Json table_object(const FakeTable& table, bool with_columns) const {
        Json object = {{"name", table.name},
                       {"full_name", table.catalog + "." + table.schema + "." + table.name},
                       {"table_type", table.type},
                       {"catalog_name", table.catalog},
                       {"schema_name", table.schema}};
        if (table.table_id) object["table_id"] = *table.table_id;
        if (!with_columns) return object;
        Json columns = Json::array();
        for (const FakeColumn& column : table.columns) {
            Json metadata = Json::object();
            // A column without a mapping id still has "metadata", as an empty object.
            if (column.mapping_id) metadata["delta.columnMapping.id"] = *column.mapping_id;
            const Json type = {
                {"name", column.name}, {"type", column.type}, {"nullable", true}, {"metadata", metadata}};
            // "type_json" is a string holding JSON, not a nested object, hence the `dump`; the
            // client has to parse it a second time.
            columns.push_back({{"name", column.name}, {"type_json", type.dump()}});
        }
        object["columns"] = columns;
        return object;
    }

    // The texts between single quotes, in order: "'a', 'b'" gives a and b. The names must hold no
    // quote themselves.
    static std::vector<std::string> literals(const std::string& list) {
        std::vector<std::string> out;
        static const std::regex literal("'([^']*)'");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), literal); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    // Whether a table passes a per-catalog filter ("TRUE", "FALSE", schema lists, schema and
    // table pairs) as the query texts write them.
    static bool passes(const std::string& filter, const std::string& schema, const std::string& table) {
        // Tested first and anywhere in the filter, so an upper-case TRUE lets every table of the
        // catalog through. "FALSE" needs no case: it matches neither pattern below and ends at the
        // final `return false`.
        if (filter.find("TRUE") != std::string::npos) return true;
        static const std::regex schema_list(R"(_schema IN \(([^)]*)\))");
        static const std::regex schema_tables(R"(_schema = '([^']*)' AND table_name IN \(([^)]*)\))");
        // The two forms can stand in one filter and any match is enough. With "table_schema IN
        // ('sales') OR (table_schema = 'hr' AND table_name IN ('staff'))" every table of sales
        // passes, and of hr only staff. The leading "_schema" keeps the first pattern from taking
        // a list of table names for schemas.
        for (auto it = std::sregex_iterator(filter.begin(), filter.end(), schema_list); it != std::sregex_iterator();
             ++it)
            for (const auto& name : literals((*it)[1]))
                if (name == schema) return true;
        for (auto it = std::sregex_iterator(filter.begin(), filter.end(), schema_tables); it != std::sregex_iterator();
             ++it) {
            if ((*it)[1] != schema) continue;
            for (const auto& name : literals((*it)[2]))
                if (name == table) return true;
        }
        return false;
    }

    // Picks the answer by substrings of the text; nothing parses the SQL. The order of the tests
    // matters, because a text may hold several of the pieces and the first test that matches
    // decides.
    Result run(const std::string& sql) const {
        for (const Answer& seeded : answer_when)
            if (sql.find(seeded.piece) != std::string::npos) return {seeded.columns, seeded.rows};
        // The catalog between the backticks is compared with the seed's name in lower case, so the
        // text must carry it in lower case too.
        static const std::regex catalog_part("FROM `([^`]*)`\\.information_schema\\.(tables|columns|column_tags)");
        std::smatch match;
        auto lower = [](std::string text) {
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        if (std::regex_search(sql, match, catalog_part)) {
            const std::string catalog = match[1];
            const std::string view = match[2];
            // Cut from WHERE on, so that names earlier in the text cannot be taken for filters. A
            // per-catalog text has to contain WHERE: without it `substr` throws.
            const std::string filter = sql.substr(sql.find("WHERE"));
            Result result;
            if (view == "tables") {
                result.columns = {"table_catalog",      "table_schema", "table_name", "table_type",
                                  "data_source_format", "table_owner",  "comment",    "last_altered"};
                // Lower case is used only to compare; the row returns the names as seeded.
                for (const FakeTable& t : tables)
                    if (lower(t.catalog) == catalog && passes(filter, lower(t.schema), lower(t.name)))
                        result.rows.push_back(
                            {t.catalog, t.schema, t.name, t.type, "DELTA", "owner", std::nullopt, t.last_altered});
            } else if (view == "columns") {
                result.columns = {"table_catalog",    "table_schema",   "table_name",   "column_name",
                                  "ordinal_position", "full_data_type", "is_nullable",  "comment",
                                  "partition_index",  "is_identity",    "is_generated", "generation_expression",
                                  "column_default"};
                for (const FakeTable& t : tables) {
                    if (lower(t.catalog) != catalog || !passes(filter, lower(t.schema), lower(t.name))) continue;
                    // The ordinal is sent as text and starts at 1: the column at index 0 has
                    // position "1".
                    for (std::size_t i = 0; i < t.columns.size(); ++i)
                        result.rows.push_back({t.catalog, t.schema, t.name, t.columns[i].name, std::to_string(i + 1),
                                               t.columns[i].type, "YES", std::nullopt, std::nullopt, "NO", "NO",
                                               std::nullopt, std::nullopt});
                }
            } else {
                result.columns = {"table_catalog", "table_schema", "table_name", "column_name", "detail", "value"};
                // Short rows and rows with a null catalog, schema or table are passed over before
                // their cells are dereferenced.
                for (const Cells& row : tag_rows)
                    if (row.size() > 2 && row[0] && lower(*row[0]) == catalog && row[1] && row[2] &&
                        passes(filter, lower(*row[1]), lower(*row[2])))
                        result.rows.push_back(row);
            }
            return result;
        }
        if (sql.find("system.information_schema.table_constraints") != std::string::npos)
            return {{"table_catalog", "table_schema", "table_name", "column_name", "constraint_type", "ref_catalog",
                     "ref_schema", "ref_table", "ref_column"},
                    key_rows};
        if (sql.find("system.lakeflow.jobs") != std::string::npos) return names("JOB");
        if (sql.find("system.lakeflow.pipelines") != std::string::npos) return names("PIPELINE");
        // Comes before the lineage tests, so a metrics text that reads a lineage table still gets
        // metrics and not lineage rows. The jobs and pipelines tests above take precedence over
        // it.
        if (sql.find("subject_type") != std::string::npos) return metrics(sql);
        // Column lineage has no seed: the result has its columns and no rows. `answer_when` can
        // supply some.
        if (sql.find("system.access.column_lineage") != std::string::npos)
            return {{"source_table_full_name", "source_column_name", "target_table_full_name", "target_column_name",
                     "events"},
                    {}};
        if (sql.find("system.access.table_lineage") != std::string::npos)
            return {std::vector<std::string>(std::begin(kLineageColumns), std::end(kLineageColumns)), lineage_rows};
        if (sql.find("LIKE '%") != std::string::npos) {
            // 7 is the length of "LIKE '%". The pattern runs up to the closing "%'", so "LIKE
            // '%sales%order%'" leaves "sales%order".
            const auto start = sql.find("LIKE '%") + 7;
            const std::string pattern = sql.substr(start, sql.find("%'", start) - start);
            Result result{{"table_catalog", "table_schema", "table_name", "table_type"}, {}};
            for (const FakeTable& t : tables) {
                // "%" between words matches anything, as LIKE does.
                const std::string name = lower(t.catalog + "." + t.schema + "." + t.name);
                // `at` is where the previous word ended, so the words must occur in order and
                // without overlap. In "main.sales.order_items" the word "sales" is found at 5,
                // `at` becomes 10 and "order" is found at 11; "order%sales" would not match. The
                // name is lowered but the pattern is not, so the text must hold it in lower case.
                std::size_t at = 0;
                bool found = true;
                for (std::size_t from = 0; from <= pattern.size();) {
                    std::size_t end = pattern.find('%', from);
                    if (end == std::string::npos) end = pattern.size();
                    const std::string word = pattern.substr(from, end - from);
                    const std::size_t hit = name.find(word, at);
                    if (hit == std::string::npos) {
                        found = false;
                        break;
                    }
                    at = hit + word.size();
                    from = end + 1;
                }
                if (found) result.rows.push_back({t.catalog, t.schema, t.name, t.type});
            }
            return result;
        }
        // An unrecognised text succeeds with one column and no rows instead of failing, so a test
        // may see an empty result where a query text has changed.
        return {{"x"}, {}};
    }

    // Rows whose first cell equals `type`. A null first cell equals no type and is left out.
    Result names(const std::string& type) const {
        Result result{{"entity_type", "entity_id", "name"}, {}};
        for (const Cells& row : name_rows)
            if (!row.empty() && row[0] == type) result.rows.push_back(row);
        return result;
    }

    Result metrics(const std::string& sql) const {
        Result result{{"subject_type", "subject", "metric", "value"}, {}};
        // The quoted metric name found in the text selects a whole group: 'usage.reads' brings
        // every "usage." row. "health.updated" has a statement of its own, so it is tested first
        // and excluded from the other "health." rows. A text with none of the four names gets no
        // rows.
        auto wanted = [&](const std::string& metric) {
            if (sql.find("'health.updated'") != std::string::npos) return metric == "health.updated";
            if (sql.find("'usage.reads'") != std::string::npos) return metric.starts_with("usage.");
            if (sql.find("'health.runs'") != std::string::npos)
                return metric.starts_with("health.") && metric != "health.updated";
            if (sql.find("'cost.dbus'") != std::string::npos) return metric.starts_with("cost.");
            return false;
        };
        for (const Cells& row : metric_rows)
            if (row.size() > 2 && row[2] && wanted(*row[2])) result.rows.push_back(row);
        return result;
    }

    // Rows `from` up to but not including `to`, clamped to the rows there are, so a range past the
    // end gives an empty array. Every cell with a value is sent as a JSON string, numbers
    // included.
    static Json data_array(const std::vector<Cells>& rows, std::size_t from, std::size_t to) {
        Json array = Json::array();
        for (std::size_t i = from; i < to && i < rows.size(); ++i) {
            Json row = Json::array();
            for (const auto& cell : rows[i]) row.push_back(cell ? Json(*cell) : Json());
            array.push_back(row);
        }
        return array;
    }

    std::size_t chunks_of(const Result& result) const {
        // Rounds up: 2,001 rows at 2,000 per chunk make 2 chunks. The floor of 1 is for an empty
        // result, whose reply still carries chunk 0.
        return std::max<std::size_t>(1, (result.rows.size() + rows_per_chunk - 1) / rows_per_chunk);
    }

    Json chunk(const std::string& id, const Result& result, std::size_t index) const {
        Json body = {{"chunk_index", index},
                     {"data_array", data_array(result.rows, index * rows_per_chunk, (index + 1) * rows_per_chunk)}};
        // The last chunk has no link, which is how a client following links knows to stop. An
        // index past the end likewise gets an empty array and no link.
        if (chunk_links && index + 1 < chunks_of(result))
            body["next_chunk_internal_link"] =
                fmt::format("/api/2.0/sql/statements/{}/result/chunks/{}", id, index + 1);
        return body;
    }

    // The state is tested in the order pending, failed, succeeded. Only a succeeded reply has a
    // manifest and a result, and it already includes chunk 0, so a client needs to fetch only from
    // chunk 1 on.
    Json statement_reply(const std::string& id, const Statement& statement) const {
        Json reply = {{"statement_id", id}};
        if (statement.polls_left > 0) {
            reply["status"] = {{"state", "PENDING"}};
            return reply;
        }
        if (statement.error) {
            reply["status"] = {{"state", "FAILED"}, {"error", {{"message", *statement.error}}}};
            return reply;
        }
        Json columns = Json::array();
        for (const auto& name : statement.result.columns) columns.push_back({{"name", name}});
        reply["status"] = {{"state", "SUCCEEDED"}};
        reply["manifest"] = {{"schema", {{"columns", columns}}}, {"total_chunk_count", chunks_of(statement.result)}};
        reply["result"] = chunk(id, statement.result, 0);
        return reply;
    }

    static ScriptedReply not_found() {
        return json_reply({{"error_code", "RESOURCE_DOES_NOT_EXIST"}, {"message", "Not Found"}}, 404);
    }

    // An empty optional means the path is not an ML one and `answer` should go on to its other
    // routes. An ML path whose object is not seeded is a real reply, the 404.
    std::optional<ScriptedReply> answer_ml(const std::string& path, const std::map<std::string, std::string>& query,
                                           const LoggedRequest& request) const {
        static const std::string kModels = "/api/2.1/unity-catalog/models";
        if (path == kModels) return page(request, "registered_models", models);
        if (path.starts_with(kModels + "/")) {
            // Group 1 is the model's full name, taken from the path without decoding; group 3 is
            // the version number and is unmatched when the versions are being listed.
            static const std::regex version_path(R"(/api/2\.1/unity-catalog/models/([^/]+)/versions(/(\d+))?)");
            std::smatch match;
            if (!std::regex_match(path, match, version_path)) return not_found();
            const auto versions = model_versions.find(match[1].str());
            if (versions == model_versions.end()) return not_found();
            if (!match[3].matched) return page(request, "model_versions", versions->second);
            // A seeded version without a "version" member reads as -1, which no number in the path
            // can equal, since the pattern admits digits only.
            for (const Json& version : versions->second)
                if (version.value("version", -1) == std::stoi(match[3].str())) return json_reply(version);
            return not_found();
        }
        if (path == "/api/2.0/mlflow/runs/get") {
            // A missing run_id is looked up as an empty string, which gives a 404 unless a run is
            // seeded under that key.
            const auto run = runs.find(query.contains("run_id") ? query.at("run_id") : "");
            if (run == runs.end()) return not_found();
            return json_reply({{"run", run->second}});
        }
        // All endpoints at once: this listing ignores `page_size`.
        if (path == "/api/2.0/serving-endpoints") return json_reply({{"endpoints", serving_endpoints}});
        if (path.starts_with("/api/2.0/serving-endpoints/")) {
            const std::string name = path.substr(std::string_view("/api/2.0/serving-endpoints/").size());
            for (const Json& endpoint : serving_endpoints)
                if (endpoint.value("name", "") == name) return json_reply(endpoint);
            return not_found();
        }
        if (path == "/api/2.0/workspace/get-status" || path == "/api/2.0/workspace/export") {
            const auto notebook = notebooks.find(query.contains("path") ? query.at("path") : "");
            if (notebook == notebooks.end()) return not_found();
            if (path.ends_with("export")) return json_reply({{"content", base::encode_base64(notebook->second)}});
            // The id is 1000 plus the notebook's place in path order, so with paths /a and /b it
            // is 1000 and 1001. Seeding another notebook that sorts earlier shifts the ids after
            // it.
            return json_reply({{"object_type", "NOTEBOOK"},
                               {"language", "PYTHON"},
                               {"path", notebook->first},
                               {"object_id", 1000 + std::distance(notebooks.begin(), notebook)}});
        }
        return std::nullopt;
    }

    // The single entry point for requests. Exact paths come first, then the ML routes, then the
    // listings derived from `tables`, then statements; whatever is left is a 404.
    ScriptedReply answer(const LoggedRequest& request) {
        const std::string path = path_of(request.target);
        if (path == "/api/2.0/preview/scim/v2/Me") return json_reply({{"userName", user}});
        if (path == "/api/2.0/sql/warehouses") return json_reply({{"warehouses", warehouses}});
        if (path == "/api/2.1/unity-catalog/catalogs") return page(request, "catalogs", catalogs);
        // A workspace without jobs or Lakeflow pipelines, as far as a sync's jobs step asks.
        if (path == "/api/2.2/jobs/list") return json_reply({{"jobs", Json::array()}, {"has_more", false}});
        if (path == "/api/2.0/pipelines") return json_reply({{"statuses", Json::array()}});
        const auto query = query_of(request.target);
        // Must come before the final 404 but needs the decoded query, which the fixed routes above
        // do without.
        if (auto ml = answer_ml(path, query, request)) return *ml;
        if (path == "/api/2.1/unity-catalog/schemas") {
            // The set turns many tables of one schema into one entry and gives a sorted order that
            // stays the same from page to page, which the offsets in the page tokens depend on.
            std::set<std::string> names;
            for (const FakeTable& t : tables)
                if (t.catalog == query.at("catalog_name")) names.insert(t.schema);
            std::vector<Json> items;
            for (const auto& name : names)
                items.push_back({{"name", name}, {"full_name", query.at("catalog_name") + "." + name}});
            return page(request, "schemas", items);
        }
        if (path == "/api/2.1/unity-catalog/tables") {
            // Pointers into `tables`, so filtering copies nothing and `table_object` runs only for
            // the items on the requested page. They hold as long as `tables` is not changed during
            // a request.
            std::vector<const FakeTable*> listed;
            const bool omit = query.contains("omit_columns") && query.at("omit_columns") == "true";
            // Names are compared with their case here. Both parameters are expected: `at` throws
            // when one it needs is missing.
            for (const FakeTable& t : tables)
                if (t.catalog == query.at("catalog_name") && t.schema == query.at("schema_name")) listed.push_back(&t);
            return page(request, "tables", listed.size(),
                        [&](std::size_t i) { return table_object(*listed[i], !omit); });
        }
        if (path == "/api/2.0/sql/statements" && request.method == "POST") return submit(request);
        // Group 2 is the action after the id, unmatched for a plain status request; group 3 is the
        // chunk number.
        static const std::regex statement_path(R"(/api/2\.0/sql/statements/([^/]+)(/cancel|/result/chunks/(\d+))?)");
        std::smatch match;
        if (std::regex_match(path, match, statement_path)) {
            const std::string id = match[1];
            // A `unique_lock` and not a `lock_guard`, because the chunk branch has to release it
            // while it stalls.
            std::unique_lock lock(mutex_);
            auto found = live_.find(id);
            if (found == live_.end()) return json_reply({{"message", "no such statement"}}, 404);
            if (match[2] == "/cancel") {
                // Only records the cancel. The statement stays in `live_` and its state does not
                // change, so a later status request is answered as before.
                cancelled_.push_back(id);
                return json_reply(Json::object());
            }
            if (match[3].matched) {
                const std::size_t index = std::stoul(match[3]);
                // Built while the lock is held, so nothing of the live statement is needed after
                // the lock is released.
                const Json body = chunk(id, found->second.result, index);
                const auto stall = chunk_stall.find(index);
                chunk_events_.push_back(fmt::format("ask {}", index));
                // Sleeping with the lock held would block every other statement request and hide
                // the overlap a stall is there to show. With chunk 1 stalled, the events can read
                // "ask 1", "ask 2", "done 2", "done 1".
                lock.unlock();
                if (stall != chunk_stall.end()) std::this_thread::sleep_for(stall->second);
                lock.lock();
                chunk_events_.push_back(fmt::format("done {}", index));
                return json_reply(body);
            }
            // Counted down before the reply is made. With `pending_polls` = 2 the submission
            // answers PENDING, the first status request leaves 1 and is PENDING, and the second
            // leaves 0 and gives the outcome.
            if (found->second.polls_left > 0) --found->second.polls_left;
            return json_reply(statement_reply(id, found->second));
        }
        return json_reply({{"message", "Not Found"}}, 404);
    }

    // Runs the statement and decides its outcome before taking the lock, so a scan of a large seed
    // does not hold up other requests. A body that is not JSON or has no "statement" throws.
    ScriptedReply submit(const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const std::string sql = body.at("statement");
        Statement statement{.result = run(sql), .error = std::nullopt, .polls_left = pending_polls};
        // There is no early exit, so when several pieces match, the message of the last one
        // stands.
        for (const auto& [piece, message] : fail_when)
            if (sql.find(piece) != std::string::npos) statement.error = message;
        // A statement that already failed keeps its own message. The size counts brackets, quotes
        // and commas: one row of "a" and "b" serialises to 11 bytes, which passes a limit of 11
        // and fails a limit of 10.
        if (!statement.error &&
            data_array(statement.result.rows, 0, statement.result.rows.size()).dump().size() > inline_limit)
            statement.error = fmt::format("Inline byte limit exceeded. Statements executed with disposition=INLINE can "
                                          "have a result size of at most {} bytes.",
                                          inline_limit);
        // One lock covers the log, the counter and the map, so ids follow the order of
        // `statements()`: its first entry has the id "01ef-1".
        std::lock_guard lock(mutex_);
        statements_.push_back(sql);
        const std::string id = fmt::format("01ef-{}", ++counter_);
        auto [slot, added] = live_.emplace(id, std::move(statement));
        return json_reply(statement_reply(id, slot->second));
    }

    // Guards the five members below, not the seed or the behaviour settings. Mutable so that the
    // const getters can lock it.
    mutable std::mutex mutex_;
    // Entries are never removed, so a finished statement can be asked about and its chunks fetched
    // any number of times.
    std::map<std::string, Statement> live_;
    std::vector<std::string> statements_;
    std::vector<std::string> cancelled_;
    std::vector<std::string> chunk_events_;
    int counter_ = 0;
};

} // namespace quav::testing
