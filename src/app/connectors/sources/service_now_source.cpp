/*
 * Reads a ServiceNow CMDB: the chosen tables page by page, then the relationships whose two ends
 * lie in those tables. One thread sends the requests and counts rows, while a second adds the
 * finished pages to the shared mapping; hand_over is the meeting point that lets one page be
 * mapped at a time. Items go in before relationships, and the mapping is finished only once the
 * second thread has nothing left to do. A table that cannot be read becomes a note, except that a
 * sign-in error there ends the import.
 */
#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "app/task_queue.hpp"
#include "base/try.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/cmdb_mapping.hpp"
#include "core/sources/work_replies.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::app::connectors::sources {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

constexpr std::string_view kLabel = "ServiceNow";
constexpr std::string_view kFields = "sys_id,name,sys_class_name,short_description,owned_by,managed_by,support_group,"
                                     "operational_status,install_status,life_cycle_stage,business_criticality,version,"
                                     "fqdn,host_name";
constexpr std::size_t kPageSize = 1000;
constexpr std::size_t kMostRowsPerTable = 20000;
constexpr std::size_t kMostRelationships = 50000;

std::vector<std::string> cmdb_tables(std::string_view classes) {
    auto tables = core::connectors::collect_name_filter(classes);
    // With no class named, these four tables are read, so the list handed on is not empty and the
    // relationship query has a condition for both ends.
    if (tables.empty()) return {"cmdb_ci_business_app", "cmdb_ci_service", "cmdb_ci_appl", "cmdb_ci_db_instance"};
    return tables;
}

// The name goes into the request path and the relationship query: nothing there may change
// what is asked ("a.b" would walk a reference, "^" would add a condition).
bool is_table_name(std::string_view name) {
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Holds references and a view only, so the client, the source and the address string must outlive
// it.
struct CmdbRead {
    platform::HttpClient& client;
    const core::sources::Source::ServiceNow& source;
    std::string_view instance;

    // One page of `table` appended to `rows`; the rows it held.
    template <class Row>
    CoreResult<std::size_t> get(std::string_view table, const QueryPairs& query, std::vector<Row>& rows) {
        platform::HttpRequest request;
        request.url = fmt::format("{}/api/now/table/{}?{}", instance, table, form_encode(query));
        auth_basic_or_bearer(request, source.user, source.secret);
        const std::string answer = TRY(send_for_text(client, std::move(request), kLabel));
        return TRY_MAP(core::sources::read_table_rows(answer, rows), CoreError::json);
    }

    static QueryPairs paging(QueryPairs query, std::size_t offset) {
        // "all" asks for the stored value and the display value of a field together, so the row
        // parser gets both.
        query.emplace_back("sysparm_display_value", "all");
        query.emplace_back("sysparm_exclude_reference_link", "true");
        query.emplace_back("sysparm_limit", std::to_string(kPageSize));
        query.emplace_back("sysparm_offset", std::to_string(offset));
        return query;
    }
};

} // namespace

std::string cmdb_relationship_query(const std::vector<std::string>& tables) {
    // INSTANCEOF rather than IN: the rows of a table include its sub-classes (cmdb_ci_appl holds
    // Tomcat and IIS servers), whose sys_class_name an exact IN list would leave out.
    const auto either = [&](std::string_view end) {
        std::string condition;
        for (const std::string& table : tables)
            condition += fmt::format("{}{}.sys_class_nameINSTANCEOF{}", condition.empty() ? "" : "^OR", end, table);
        return condition;
    };
    // For tables a and b this gives
    // "parent.sys_class_nameINSTANCEOFa^ORparent.sys_class_nameINSTANCEOFb^" and then the same
    // conditions with child. ^OR belongs to the condition before it, so the plain ^ means that
    // both ends must match, each through any one of the tables.
    return either("parent") + "^" + either("child");
}

CoreResult<SourceRead> import_service_now(const core::sources::Source::ServiceNow& source, const Progress& progress) {
    const std::string instance = core::sources::without_query(TRY(core::connectors::check_http_url(source.url, "")));
    // Every request carries the token: refuse a plain-http address before the first one.
    TRY(check_credentials_transport(instance, kLabel));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    const std::vector<std::string> tables = cmdb_tables(source.classes);
    // The names are checked before the first request, so a bad one fails the import at once
    // instead of after some tables were read.
    for (const std::string& table : tables)
        if (!is_table_name(table))
            return std::unexpected(CoreError::input(fmt::format("\u201c{}\u201d is not a CMDB table name", table)));

    CmdbRead read{.client = client, .source = source, .instance = instance};
    // Each page is mapped on a thread of its own while the next is asked for and read, then
    // dropped: no more than two pages of rows are held.
    core::sources::CmdbMapping mapping(instance);
    // Declared after the mapping, so an early return destroys the queue first, while the mapping
    // its step refers to still exists.
    TaskQueue mapping_thread(1, "cmdb-mapping");
    const auto hand_over = [&](TaskQueue::Task step) {
        // Waiting before posting keeps a single step outstanding: steps run in the order given,
        // the mapping needs no lock, and slow mapping holds back the reading.
        mapping_thread.wait_for_posted();
        mapping_thread.post(std::move(step));
    };
    std::size_t items_read = 0;
    std::vector<std::string> notes;
    for (const std::string& table : tables) {
        std::size_t offset = 0;
        core::connectors::PageGuard pages(fmt::format("ServiceNow {}", table));
        for (;;) {
            progress(fmt::format("Reading {} ({})\u2026", table, offset));
            std::vector<core::sources::CmdbRow> page;
            const auto read_items =
                read.get(table, CmdbRead::paging({{"sysparm_fields", std::string(kFields)}}, offset), page);
            if (!read_items) {
                // Other errors cost only the rest of this table; pages already handed over stay in
                // the mapping.
                if (read_items.error().kind == CoreError::Kind::SignIn)
                    return std::unexpected(std::move(read_items.error()));
                notes.push_back(fmt::format("Skipped {}: {}", table, core::model::fmt_core_error(read_items.error())));
                break;
            }
            const std::size_t items = *read_items;
            hand_over([&mapping, page = std::move(page)] { mapping.add_items(page); });
            items_read += items;
            // Advances by the rows received. A table of 2300 rows gives 1000, 1000 and 300: the
            // short third page ends the loop with the offset at 2300.
            offset += items;
            if (items < kPageSize) break;
            if (!pages.follow(items)) {
                notes.push_back(*pages.warning());
                break;
            }
            if (offset >= kMostRowsPerTable) {
                notes.push_back(fmt::format("Read the first {} rows of {}.", kMostRowsPerTable, table));
                break;
            }
        }
    }

    std::size_t relationships = 0;
    const std::string query = cmdb_relationship_query(tables);
    core::connectors::PageGuard relationship_pages("ServiceNow relationships");
    for (;;) {
        progress(fmt::format("Reading relationships ({})\u2026", relationships));
        std::vector<core::sources::CmdbRelationship> links;
        // The running count doubles as the offset: after two full pages the next request starts at
        // 2000.
        const auto read_items = read.get(
            "cmdb_rel_ci",
            CmdbRead::paging({{"sysparm_query", query}, {"sysparm_fields", "parent,child,type"}}, relationships),
            links);
        // Unlike for the tables above, a sign-in error is only noted here too, so the items
        // already read still come back.
        if (!read_items) {
            notes.emplace_back("Relationships could not be read (cmdb_rel_ci).");
            break;
        }
        relationships += *read_items;
        hand_over([&mapping, links = std::move(links)] { mapping.add_relationships(links); });
        // Going on takes a full page, so 50000 relationships at 1000 a page are reached after 50
        // requests at most.
        if (*read_items < kPageSize || relationships >= kMostRelationships) break;
        if (!relationship_pages.follow(*read_items)) {
            notes.push_back(*relationship_pages.warning());
            break;
        }
    }
    // The last step may still be running, and finish() below consumes the mapping, so the other
    // thread must be done with it first.
    mapping_thread.wait_for_posted();

    SourceRead result;
    result.messages.push_back(fmt::format("Read {} CMDB item{} and {} relationship{}.", items_read, plural(items_read),
                                          relationships, plural(relationships)));
    for (std::string& note : notes) result.messages.push_back(std::move(note));
    result.import = std::move(mapping).finish();
    return result;
}

} // namespace quav::app::connectors::sources
