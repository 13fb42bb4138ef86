/*
 * Runs the source readers against a local test service and checks both sides: the requests it
 * logged and the import, messages or error that came back. The fixture supplies the service's
 * address through origin() and the logged requests through requests(), and a path or token in the
 * source record selects how the service behaves. Tests that run several imports empty the log file
 * between them, since counts and positions in the log are part of what they expect. Partial reads,
 * refused addresses and endless paging get as much attention as the plain successful run.
 */
#include "app/connectors/sources/bigquery_source.hpp"
#include "app/connectors/sources/catalog_sources.hpp"
#include "app/connectors/sources/looker_source.hpp"
#include "app/connectors/sources/purview_source.hpp"
#include "app/connectors/sources/qlik_source.hpp"
#include "app/connectors/sources/source_import.hpp"
#include "app/connectors/sources/streaming_sources.hpp"
#include "app/connectors/sources/tableau_source.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/sources/source_service_test_support.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/sources/mapping_test_support.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::sources::Source;

using testing::Captured;
using testing::error_text;
using testing::SourceService;
using core::sources::testing::find;

// Site, token name and token carry blanks on purpose: the sign-in body expected below holds them
// trimmed, as "acme", "pat" and "s3cret".
Source::Tableau tableau_source(std::string url) {
    return {.url = std::move(url), .site = " acme ", .token_name = " pat ", .token = base::Secret(std::string(" s3cret "))};
}

TEST_F(SourceService, TableauSignsInQueriesWithTheTokenAndSignsOut) {
    Captured captured;
    const auto read = import_tableau(tableau_source(origin() + "/tableau/partial// "), captured.sink());
    // The address ends in two slashes and a blank; the expected request paths show that both must
    // go before the API path is added.
    ASSERT_TRUE(read) << error_text(read);
    const auto log = requests();
    // An ASSERT, because the lines below index the log up to 2 and must not run on a shorter one.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["url"], "/tableau/partial/api/3.19/auth/signin");
    // Compared as text, so the order of the keys and the absence of blanks in the body are part of
    // the expectation.
    EXPECT_EQ(log[0]["body"],
              R"({"credentials":{"personalAccessTokenName":"pat","personalAccessTokenSecret":"s3cret","site":{"contentUrl":"acme"}}})");
    EXPECT_EQ(log[1]["url"], "/tableau/partial/api/metadata/graphql");
    EXPECT_EQ(log[1]["headers"]["x-tableau-auth"], "tok-1");
    // Pins the length of the GraphQL query, so any edit to its text that changes the length has to
    // change this number too.
    EXPECT_EQ(Value::parse(log[1]["body"].get<std::string>())["query"].get<std::string>().size(), 615u);
    EXPECT_EQ(log[2]["url"], "/tableau/partial/api/3.19/auth/signout");
    EXPECT_EQ(log[2]["headers"]["x-tableau-auth"], "tok-1");
    // The recorded answer holds four data sources beside an error: all four come in, and the
    // missing rest of the site does not count as gone.
    EXPECT_EQ(read->messages,
              (std::vector<std::string>{"Read 0 Tableau workbooks and 4 published data sources.",
                                        "Tableau answered only in part: Reached time limit of PT5S for query "
                                        "execution.; nothing was marked stale."}));
    // Empty scope ids are how an import says that elements missing from it must not be taken for
    // deleted ones.
    EXPECT_TRUE(read->import.scope_ids.empty());
    EXPECT_EQ(std::ranges::count_if(read->import.elements,
                                    [](const auto& e) { return e.id.starts_with("tableau:ds:"); }),
              4);
    // The full list in order: a progress message added to the reader fails here until it is
    // listed.
    EXPECT_EQ(captured.progress,
              (std::vector<std::string>{"Signing in to Tableau\u2026", "Reading workbooks, data sources and lineage\u2026"}));
}

TEST_F(SourceService, TableauFailuresStillSignOut) {
    struct Case {
        std::string site;
        std::string error;
        std::size_t requests;
    };
    // Three requests are sign-in, query and sign-out. Without a session there is no token to query
    // or sign out with, so that case stops after one.
    const std::vector<Case> cases{
        {"down", "Tableau Metadata API answered 500 Internal Server Error: metadata store offline", 3},
        {"errors", "Tableau Metadata API: boom", 3},
        {"nosession", "sign-in failed: Tableau did not return a session", 1},
    };
    for (const Case& c : cases) {
        // Opening the file with trunc empties the log, so the counts below belong to this case
        // alone.
        std::ofstream(*log_, std::ios::trunc);
        const auto read = import_tableau(tableau_source(origin() + "/tableau/" + c.site), [](const std::string&) {});
        // The error of the query has to come back, even though the sign-out request follows it.
        EXPECT_EQ(error_text(read), c.error);
        const auto log = requests();
        ASSERT_EQ(log.size(), c.requests) << c.site;
        if (c.requests == 3) {
            EXPECT_TRUE(log[2]["url"].get<std::string>().ends_with("/auth/signout"));
        }
    }
}

TEST_F(SourceService, CredentialsGoOnlyOverHttpsOrToThisMachine) {
    // Plain http to another machine must be refused with this very text; the other tests sign in
    // at the local service's own address.
    const auto tableau = import_tableau(tableau_source("http://tableau.example.com"), [](const std::string&) {});
    EXPECT_EQ(error_text(tableau), "Tableau credentials are only sent over https (or to 127.0.0.1)");
    const auto looker = import_looker({.url = "http://looker.example.com",
                                       .client_id = "id",
                                       .client_secret = base::Secret(std::string("secret"))},
                                      [](const std::string&) {});
    EXPECT_EQ(error_text(looker), "Looker credentials are only sent over https (or to 127.0.0.1)");
    // Https alone is not enough: an address with a user and password in it is refused as well.
    // Only the failure is checked here, not its wording.
    const auto userinfo = import_tableau(tableau_source("https://me:pw@tableau.example.com"), [](const std::string&) {});
    EXPECT_FALSE(userinfo);
    EXPECT_TRUE(requests().empty());
}

TEST_F(SourceService, LookerReadsAndLogsOutAlsoWhenTheModelsFail) {
    // The blanks around the id and the secret must go while the one inside the secret stays: " sec
    // ret " arrives form-encoded as "sec+ret".
    const auto read = import_looker({.url = origin() + "/looker/ok",
                                     .client_id = " id ",
                                     .client_secret = base::Secret(std::string(" sec ret "))},
                                    [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    auto log = requests();
    EXPECT_EQ(log.front()["body"], "client_id=id&client_secret=sec+ret");
    EXPECT_EQ(log.front()["headers"]["content-type"], "application/x-www-form-urlencoded");
    // The log-out must be the last request and carry the session token, or the session would stay
    // open at the service after the read.
    EXPECT_EQ(log.back()["method"], "DELETE");
    EXPECT_EQ(log.back()["headers"]["authorization"], "token lk-1");
    EXPECT_EQ(read->messages.front(), "Read 1 Looker explore and 1 dashboard.");
    // The explore that failed to load is named, and nothing is marked stale on a partial read.
    ASSERT_EQ(read->messages.size(), 2u);
    EXPECT_EQ(read->messages[1], "1 Looker explore could not be read; nothing was marked stale.");
    EXPECT_TRUE(read->import.scope_ids.empty());
    EXPECT_NE(find(read->import, "sqlobj:acme.snowflakecomputing.com/sales.public.orders"), nullptr);
    EXPECT_NE(find(read->import, "looker:dash:42"), nullptr);

    std::ofstream(*log_, std::ios::trunc);
    // Here the listing of models fails after the login, which ends the import with an error; the
    // log must still end in the log-out.
    const auto failed = import_looker({.url = origin() + "/looker/nomodels",
                                       .client_id = "id",
                                       .client_secret = base::Secret(std::string("s"))},
                                      [](const std::string&) {});
    EXPECT_EQ(error_text(failed), "Looker answered 500 Internal Server Error: models offline");
    log = requests();
    EXPECT_EQ(log.back()["method"], "DELETE");
    EXPECT_TRUE(log.back()["url"].get<std::string>().ends_with("/api/4.0/logout"));
}

TEST_F(SourceService, QlikFollowsOnlyNextPagesUnderTheTenant) {
    struct Case {
        std::string tenant;
        std::size_t listings;
        std::size_t apps;
    };
    // Only "good" gets a second listing request and with it a second app. In the other cases the
    // offered link is not followed, yet the import succeeds with the one app of the first page.
    const std::vector<Case> cases{{"good", 2, 2}, {"other", 1, 1}, {"user", 1, 1}, {"escape", 1, 1}, {"loop", 1, 1}};
    for (const Case& c : cases) {
        std::ofstream(*log_, std::ios::trunc);
        const auto read =
            import_qlik({.url = origin() + "/qlik/" + c.tenant, .key = base::Secret(std::string(" qk "))},
                        [](const std::string&) {});
        ASSERT_TRUE(read) << error_text(read);
        const auto log = requests();
        // The key goes out with the requests, so one sent to another host would fail here even if
        // the listing count were right.
        EXPECT_TRUE(std::ranges::all_of(log, [](const Value& r) { return r["host"] == "127.0.0.1"; })) << c.tenant;
        // Counts listing requests only, as the log also holds the metadata and lineage requests
        // for the apps.
        EXPECT_EQ(std::ranges::count_if(log, [](const Value& r) {
                      return r["url"].get<std::string>().find("/api/v1/items") != std::string::npos;
                  }),
                  static_cast<std::ptrdiff_t>(c.listings))
            << c.tenant;
        EXPECT_EQ(read->messages.front(), fmt::format("Read {} Qlik app{}.", c.apps, c.apps == 1 ? "" : "s"));
    }
}

TEST_F(SourceService, QlikNextPages) {
    const std::string base = "https://t.example/tenant";
    // The first two links are accepted, one relative and one absolute. The refused ones each break
    // one rule: a longer host name, the tenant's name used as a user, a user before the right
    // host, another scheme, a path that merely starts with the same letters, a path elsewhere, and
    // another port.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/tenant/api/v1/items?page=2", "https://t.example/tenant/api/v1/items?page=2"},
        {"https://t.example/tenant/x", "https://t.example/tenant/x"},
        {"https://t.example.evil/tenant/x", std::nullopt},
        {"https://t.example@evil/tenant/x", std::nullopt},
        {"https://u@t.example/tenant/x", std::nullopt},
        {"http://t.example/tenant/x", std::nullopt},
        {"/tenantx/api", std::nullopt},
        {"/other", std::nullopt},
        {"https://t.example:444/tenant/x", std::nullopt},
    };
    for (const auto& [href, next] : cases) EXPECT_EQ(qlik_next_page(base, href), next) << href;
    // A tenant address without a path: a byte-prefix test would let both of these through.
    EXPECT_EQ(qlik_next_page("https://t.example", "https://t.example.evil/api/v1/items"), std::nullopt);
    EXPECT_EQ(qlik_next_page("https://t.example", "https://t.example@evil.example/api/v1/items"), std::nullopt);
    // A base without a path sets no limit on the path, so any path on the host passes, and the
    // query is kept as it came.
    EXPECT_EQ(qlik_next_page("https://t.example", "https://t.example/api/v1/items?next=2"),
              "https://t.example/api/v1/items?next=2");
}

TEST_F(SourceService, PurviewRequestsInOrderWithSortedBatches) {
    Captured captured;
    Source::Purview source{.account = " acct.purview.azure.com ",
                           .auth = {.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("pv-token"))}},
                           .max = std::nullopt};
    // The reader takes its limit as an argument and the record's own max is left empty; in a full
    // run import_source fills the limit in from the table of variants.
    const auto read = import_purview(source, 5000, captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = requests();
    std::vector<std::string> shapes;
    // Reduces each request to one word so that the whole order can be compared at once. A search
    // whose filter holds "or" is the one for processes, others are named by their object type, and
    // "+" marks one that carries a continuation token.
    for (const Value& request : log) {
        const std::string url = request["url"].get<std::string>();
        if (url.starts_with("/datamap/api/search/query")) {
            const Value body = Value::parse(request["body"].get<std::string>());
            shapes.push_back(body["filter"].contains("or") ? "processes"
                                                           : body["filter"]["objectType"].get<std::string>() +
                                                                 (body.contains("continuationToken") ? "+" : ""));
        } else if (url.starts_with("/datamap/api/atlas/v2/entity/bulk")) {
            shapes.push_back("bulk");
        } else {
            shapes.push_back("glossary");
        }
    }
    // The second Tables page hands back the token it came with: that ends the paging.
    EXPECT_EQ(shapes, (std::vector<std::string>{"Tables", "Tables+", "Files", "Folders", "processes", "bulk", "bulk",
                                                "bulk", "glossary"}));
    // Index 5 is the first details request, after the five searches. Its ids start at f000
    // although tables were searched before files, which shows that the ids are sorted before they
    // are cut into batches.
    const std::string first = log[5]["url"];
    EXPECT_TRUE(first.starts_with("/datamap/api/atlas/v2/entity/bulk?guid=f000&guid=f001")) << first;
    EXPECT_TRUE(first.ends_with("&api-version=2023-09-01&minExtInfo=false")) << first;
    // The 250 assets go out as batches of 100, 100 and 50, matching the three "bulk" entries, so
    // progress must pass 100 and end at 250.
    EXPECT_EQ(std::ranges::count(captured.progress, std::string("Reading asset details (100 of 250)\u2026")), 1);
    EXPECT_EQ(std::ranges::count(captured.progress, std::string("Reading asset details (250 of 250)\u2026")), 1);
    ASSERT_EQ(read->messages.size(), 2u);
    EXPECT_EQ(read->messages[0], "Read 250 Purview assets and processes.");
    // A failed process search costs the lineage but not the import: the reason goes into a message
    // and the 250 assets stay.
    EXPECT_EQ(read->messages[1],
              "Purview processes could not be searched (Purview answered 500 Internal Server Error: process search "
              "offline); no lineage was read.");
    const auto* table = find(read->import, "sqlobj:srv.database.windows.net/db.dbo.t000");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->technology, "Azure SQL table");
    EXPECT_EQ(table->properties.at("purview.url"),
              "https://web.purview.azure.com/resource/acct/main/catalog/entity?guid=t000");
}

TEST_F(SourceService, PurviewAccountsAreHostLabels) {
    // What is refused, in order: "@" and "/", an empty name, a blank inside, a port, a leading
    // hyphen, and a dot left over because the ending is not the known suffix.
    for (const std::string_view account : {"x@evil.example/", "", "a b", "acct:443", "-acct", "acct.other.example"}) {
        const auto name = purview_account_name(account);
        ASSERT_FALSE(name) << account;
        EXPECT_EQ(name.error().detail, "Purview account may only use letters, digits and -");
    }
    // The suffix is taken off twice and whatever its case, while the name itself keeps its capital
    // letter.
    EXPECT_EQ(purview_account_name(" Acme-1.PURVIEW.azure.com.purview.azure.com "), "Acme-1");
    Source::Purview source{.account = "x@evil.example/",
                           .auth = {.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("pv-token"))}},
                           .max = std::nullopt};
    // The same refusal seen through the whole reader: a bad account has to fail before a request
    // is made, so the log stays empty.
    EXPECT_FALSE(import_purview(source, 5000, [](const std::string&) {}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(SourceService, AlationPagesTablesAndReadsLineageForTheFirst400) {
    Captured captured;
    const Source::Alation source{.url = origin() + "/alation/", .token = base::Secret(std::string(" al-token ")), .max = {}};
    const auto read = import_alation(source, 5000, captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = requests();
    std::vector<std::string> tables;
    std::size_t lineage = 0;
    // Keeps the query part of the table requests and counts the lineage requests; the token header
    // must be there, trimmed, on both kinds and on anything else sent.
    for (const Value& request : log) {
        const std::string url = request["url"];
        if (url.starts_with("/alation/integration/v2/table/")) tables.push_back(url.substr(url.find('?')));
        if (url.starts_with("/alation/integration/v2/lineage/")) ++lineage;
        EXPECT_EQ(request["headers"]["token"], "al-token");
    }
    // The 2500 tables come as 1000, 1000 and 500, so skip moves by 1000 and the short third page
    // ends the paging.
    EXPECT_EQ(tables, (std::vector<std::string>{"?limit=1000&skip=0", "?limit=1000&skip=1000", "?limit=1000&skip=2000"}));
    // Lineage costs one request per table and stops at 400, which the last of the messages below
    // tells the user.
    EXPECT_EQ(lineage, 400u);
    EXPECT_EQ(std::ranges::count(captured.progress, std::string("Reading lineage (0 of 400)\u2026")), 1);
    EXPECT_EQ(std::ranges::count(captured.progress, std::string("Reading lineage (375 of 400)\u2026")), 1);
    EXPECT_EQ(read->messages, (std::vector<std::string>{"Read 2500 Alation tables with 3 columns.",
                                                        "Lineage could not be read for 1 table(s).",
                                                        "Lineage was read for the first 400 of 2500 tables."}));
    // One path through three tables is two flows.
    EXPECT_EQ(read->import.relationships.size(), 2u);
    const auto* t1 = find(read->import, "sqlobj:pg/shop.public.t1");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->columns.size(), 1u);

    std::ofstream(*log_, std::ios::trunc);
    // A limit of 10 still reads 50 tables, and both the summary and the closing message must give
    // the number really read.
    const auto small = import_alation(source, 10, [](const std::string&) {});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->messages.front(), "Read 50 Alation tables with 3 columns.");
    EXPECT_EQ(small->messages.back(), "Read only the first 50 Alation tables.");
}

TEST_F(SourceService, CollibraReadsInOrderWithItsSignInAndCommunity) {
    const Source::Collibra source{.url = origin() + "/collibra",
                                  .user = " ann ",
                                  .secret = base::Secret(std::string(" pw ")),
                                  .community = " Finance ",
                                  .max = {}};
    // A limit of 0 must not come out as an empty import: two assets are still expected.
    const auto read = import_collibra(source, 0, [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    std::vector<std::string> urls;
    for (const Value& request : requests()) urls.push_back(request["url"]);
    // The order follows from what each request needs: the type ids and the community id c1 have to
    // be known before assets can be asked for. The community name is sent trimmed, and the
    // relations request carries no community id.
    EXPECT_EQ(urls, (std::vector<std::string>{
                        "/collibra/rest/2.0/assetTypes?limit=1000",
                        "/collibra/rest/2.0/communities?name=Finance&nameMatchMode=EXACT",
                        "/collibra/rest/2.0/assets?limit=1000&offset=0&typeIds=t1&typeIds=t3&communityId=c1",
                        "/collibra/rest/2.0/relationTypes?limit=1000",
                        "/collibra/rest/2.0/relations?limit=1000&offset=0",
                        "/collibra/rest/2.0/attributes?limit=1000&offset=0&communityId=c1",
                    }));
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 2 Collibra assets and 1 relation."});
    const auto* table = find(read->import, "sqlobj:srv.example/shop.dbo.orders");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->description, "All orders");
    ASSERT_EQ(table->columns.size(), 1u);
    EXPECT_EQ(table->columns[0].name, "Amount");

    const Source::Collibra elsewhere{.url = origin() + "/collibra",
                                     .user = "ann",
                                     .secret = base::Secret(std::string(" pw ")),
                                     .community = " Sales ",
                                     .max = {}};
    // An unknown community is an error rather than a read of the whole catalogue, and the message
    // shows the name without its blanks.
    EXPECT_EQ(error_text(import_collibra(elsewhere, 5000, [](const std::string&) {})),
              "no Collibra community called \u201cSales\u201d");
}

// Services that never stop offering a next page: an empty page with a fresh token ends a
// listing at once; fresh pages without end stop at the shared cap, tokens in a loop at the
// first one met again and a link that grows at one longer than any real one, each with its
// warning and with what was read kept.
TEST_F(SourceService, PagedReadersEndWhenTheServiceOffersPagesWithoutEnd) {
    // The Purview cases share one account and differ only in this token, which tells the test
    // service which endless listing to play.
    const auto entra = [](const char* token) {
        return core::connectors::EntraAuth{.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string(token))}};
    };
    const auto purview = [&](const char* token) {
        return import_purview({.account = "acct", .auth = entra(token), .max = std::nullopt}, 20000, [](const std::string&) {});
    };
    // Built from the shared constant, so the expected warnings follow when the page cap changes.
    const std::string cap = std::to_string(core::connectors::kMostPages);
    struct Case {
        const char* name;
        std::function<CoreResult<SourceRead>()> read;
        std::string listing; // the part of the address every listing request holds
        std::size_t requests;
        std::string warning; // empty: no cap warning
        std::string kept;    // a message that says what was read; empty: not looked at
    };
    // Purview makes four searches: tables, files, folders and processes. Empty pages cost one
    // request each, so 4; the loop takes 4 pages of tables plus 3, so 7; the endless one takes the
    // page cap plus 3. The doubling Qlik link is given up after 14 pages with one app each, and
    // those 14 apps are kept.
    const std::vector<Case> cases = {
        {"Qlik, empty pages with new links",
         [&] {
             return import_qlik({.url = origin() + "/qlik/endless", .key = base::Secret(std::string("qk"))},
                                [](const std::string&) {});
         },
         "/api/v1/items", 1, "", ""},
        {"Qlik, a next link twice as long on every page",
         [&] {
             return import_qlik({.url = origin() + "/qlik/doubling", .key = base::Secret(std::string("qk"))},
                                [](const std::string&) {});
         },
         "/api/v1/items", 14,
         "stopped after 14 pages of Qlik apps: the service offered a next page whose address is over 16 KB",
         "Read 14 Qlik apps."},
        {"Purview, empty pages with new tokens", [&] { return purview("pv-empty"); }, "/search/query", 4, "", ""},
        {"Purview, tokens in a loop", [&] { return purview("pv-cycle"); }, "/search/query", 7,
         "stopped after 4 pages of Purview tables: the service offered a page it had already given",
         "Read 3 Purview assets and processes."},
        {"Purview, one new asset a page", [&] { return purview("pv-endless"); }, "/search/query",
         core::connectors::kMostPages + 3, "stopped after " + cap + " pages of Purview tables", ""},
        {"Event Hubs, a new next link a page",
         [&] {
             return import_event_hubs({.auth = entra("arm-token"), .subscription = "endless"}, [](const std::string&) {});
         },
         "/namespaces?", core::connectors::kMostPages, "stopped after " + cap + " pages of Azure Resource Manager", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::ofstream(*log_, std::ios::trunc);
        const auto read = entry.read();
        // Each case has to succeed: an endless listing is cut short with a warning, not turned
        // into an error. A failure here also ends the test, so the later cases do not run.
        ASSERT_TRUE(read) << error_text(read);
        const auto log = requests();
        // Counts by part of the address, since requests for details are in the same log and would
        // spoil the number.
        const auto listing = std::ranges::count_if(
            log, [&](const Value& line) { return line["url"].get<std::string>().find(entry.listing) != std::string::npos; });
        std::cout << entry.name << ": " << listing << " listing requests\n";
        EXPECT_EQ(static_cast<std::size_t>(listing), entry.requests);
        // The warning must equal a whole message and not just occur inside one, so a change of
        // wording in the page guard shows up here.
        const bool warned = std::ranges::find(read->messages, entry.warning) != read->messages.end();
        EXPECT_EQ(warned, !entry.warning.empty()) << fmt::format("{}", fmt::join(read->messages, " | "));
        if (!entry.kept.empty()) {
            EXPECT_NE(std::ranges::find(read->messages, entry.kept), read->messages.end())
                << fmt::format("{}", fmt::join(read->messages, " | "));
        }
    }
}

} // namespace
} // namespace quav::app::connectors::sources
