// The SQL lineage scanner against PostgreSQL's own answer: views made in a scratch PostgreSQL 15
// server, dumped by pg_dump as a user's schema dump would be, must name as sources exactly the
// tables PostgreSQL lists for them in information_schema.view_table_usage. pg_dump writes joins
// inside parentheses ("FROM ((a JOIN b ...") that a scanner must see through. The views join
// with JOIN: a comma list (FROM a, b) names only its first table by the scanner's rules.
#include "base/child_process.hpp"
#include "core/scan/sql_lineage.hpp"
#include "support/database_server.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using quav::checks::DatabaseServer;
using quav::checks::Engine;

constexpr const char* kSchema = R"(
CREATE SCHEMA sales;
CREATE TABLE customers (id int PRIMARY KEY, name text);
CREATE TABLE orders (id int PRIMARY KEY, customer_id int, day date);
CREATE TABLE items (order_id int, line int, sku text);
CREATE TABLE sales.targets (customer_id int, amount numeric);
CREATE VIEW order_customers AS SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id;
CREATE VIEW order_lines AS
  SELECT o.id, i.sku, c.name FROM orders o JOIN items i ON i.order_id = o.id LEFT JOIN customers c ON c.id = o.customer_id;
CREATE VIEW big_customers AS SELECT * FROM customers WHERE id IN (SELECT customer_id FROM orders);
CREATE VIEW targets_met AS
  SELECT t.customer_id, t.amount FROM sales.targets t JOIN orders USING (customer_id);
CREATE VIEW recent AS WITH r AS (SELECT * FROM orders WHERE day > now() - interval '1 day') SELECT * FROM r;
CREATE VIEW nested AS SELECT oc.name FROM order_customers oc JOIN (SELECT * FROM items) x ON x.order_id = oc.id;
)";

std::string dump_schema(const DatabaseServer& server) {
    const auto result = quav::base::run_child_process(
        {.program = "/usr/lib/postgresql/15/bin/pg_dump",
         .arguments = {"--schema-only", "--no-owner", "-h", (server.folder() / "socket").string(), "-U", "quav", "-d",
                       "quav"}});
    EXPECT_TRUE(result && result->exit_code == 0) << (result ? result->error_output : result.error().message());
    return result ? result->output : std::string();
}

// "CREATE VIEW schema.name AS ...;" statements of the dump, by view.
std::map<std::string, std::string> view_statements(const std::string& dump) {
    std::map<std::string, std::string> views;
    std::size_t at = 0;
    while ((at = dump.find("CREATE VIEW ", at)) != std::string::npos) {
        const auto end = dump.find(";\n", at);
        const std::string statement = dump.substr(at, end - at + 1);
        const auto name_start = at + 12;
        const std::string name = dump.substr(name_start, dump.find(' ', name_start) - name_start);
        views[name] = statement;
        at = end;
    }
    return views;
}

TEST(SqlLineageAgainstPostgres, ViewSourcesEqualViewTableUsage) {
    std::string why;
    auto server = DatabaseServer::start(Engine::postgresql, &why);
    ASSERT_TRUE(server) << why;
    const auto made = server->run_script(kSchema);
    ASSERT_TRUE(made.ok) << made.output;

    std::map<std::string, std::set<std::string>> usage;
    std::istringstream rows(server->query("SELECT view_schema || '.' || view_name, table_schema || '.' || table_name "
                                          "FROM information_schema.view_table_usage;"));
    for (std::string row; std::getline(rows, row);) {
        const auto tab = row.find('\t');
        usage[row.substr(0, tab)].insert(row.substr(tab + 1));
    }
    const auto views = view_statements(dump_schema(*server));
    ASSERT_EQ(views.size(), 6u);
    for (const auto& [view, statement] : views) {
        SCOPED_TRACE(statement);
        const auto lineage = quav::core::scan::scan_sql(statement);
        EXPECT_EQ(lineage.sources, usage[view]);
        EXPECT_EQ(lineage.targets, std::set<std::string>{view});
    }
}

} // namespace
