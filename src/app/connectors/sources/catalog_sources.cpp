/*
 * Reads the Alation and Collibra catalogs over HTTP, page by page, and turns each into one
 * SourceRead. Both readers clamp the caller's limit, advance an offset by what the server sent,
 * and stop at a short page or when a PageGuard refuses to go on. Alation pages go into the mapping
 * as they arrive, while Collibra answers are gathered in a readout and mapped once at the end.
 * Limits and guard warnings are kept as notes and follow the summary in the messages.
 */
#include "app/connectors/sources/catalog_sources.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/alation_mapping.hpp"
#include "core/sources/collibra_mapping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::json_value_text;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

// Must equal the "1000" sent as the limit in the paged requests. A page with fewer entries is
// taken as the last, so if the requests asked for 500 and this stayed 1000, reading would end
// after the first page.
constexpr std::size_t kPage = 1000;
// Lineage costs one request for each table, so this caps the number of those requests.
constexpr std::size_t kLineageTables = 400;

// A maximum of 0 becomes 50 and one of 50000 becomes 20000.
std::uint64_t clamp_limit(std::uint64_t max) { return std::clamp<std::uint64_t>(max, 50, 20000); }

// Moves the results array out of the answer, which must not be read for its results afterwards. An
// answer of another shape gives an empty array, which the paging loops take as a short last page.
Value take_results(Value& answer) {
    if (!answer.is_object()) return Value::array();
    const auto results = answer.find("results");
    if (results == answer.end() || !results->is_array()) return Value::array();
    return std::move(*results);
}

} // namespace

// Data sources are read first because each table page is mapped against them, and lineage last
// because it needs the table keys. A failed request for data sources, tables or columns ends the
// import; a failed lineage request is only counted.
CoreResult<SourceRead> import_alation(const core::sources::Source::Alation& source, std::uint64_t max,
                                      const Progress& progress) {
    const std::string url = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    const std::uint64_t limit = clamp_limit(max);
    const auto send = [&](std::string_view path, const QueryPairs& pairs) {
        return alation_request(url, source.token, path, pairs);
    };
    const auto get = [&](std::string_view path, const QueryPairs& pairs) {
        LabelledRequest labelled = send(path, pairs);
        return send_for_json(client, std::move(labelled.request), labelled.label);
    };
    // Each page is read straight into the records the mapping takes and its text let go.
    const auto get_page = [&](std::string_view path, const QueryPairs& pairs, auto& into) -> CoreResult<std::size_t> {
        LabelledRequest labelled = send(path, pairs);
        const std::string text = TRY(send_for_text(client, std::move(labelled.request), labelled.label));
        return TRY_MAP(core::sources::read_alation_page(text, into), CoreError::json);
    };
    std::vector<std::string> notes;
    std::vector<core::sources::AlationDataSource> data_sources;

    progress("Reading Alation data sources\u2026");
    TRY(get_page("/integration/v1/datasource/", {}, data_sources));

    // Tables and columns go onto the mapping page by page: no page outlives its own mapping, and
    // no long pause between two requests lets the server drop the connection.
    core::sources::AlationMapping mapping(url);
    std::vector<core::sources::AlationTable> tables;
    std::vector<std::string> lineage_keys;
    std::size_t received = 0;
    std::size_t table_count = 0;
    core::connectors::PageGuard table_pages("Alation tables");
    // With a limit of 1500, the first page brings received to 1000 and the second to 2000. The
    // second page is then cut to 500 tables, the loop ends, and the note about the limit is added
    // because 2000 is above 1500.
    while (received < limit) {
        progress(fmt::format("Reading tables ({})\u2026", received));
        tables.clear();
        const std::size_t size = TRY(
            get_page("/integration/v2/table/", {{"limit", "1000"}, {"skip", std::to_string(received)}}, tables));
        received += size;
        // This cut keeps table_count from passing the limit, so the unsigned subtraction cannot
        // wrap round.
        if (tables.size() > limit - table_count) tables.resize(limit - table_count);
        mapping.add_tables(data_sources, tables);
        table_count += tables.size();
        // The keys are moved out of the tables, so this has to come after add_tables has used
        // them. Keys past the first 400 tables are not kept.
        for (core::sources::AlationTable& table : tables)
            if (lineage_keys.size() < kLineageTables) lineage_keys.push_back(std::move(table.key));
        // The guard is asked only about full pages; a short page ends the loop without it.
        if (size < kPage || !table_pages.follow(size)) break;
    }
    if (received > limit) notes.push_back(fmt::format("Read only the first {} Alation tables.", limit));
    tables = {};
    std::size_t columns = 0;
    std::vector<core::sources::AlationColumn> page;
    core::connectors::PageGuard column_pages("Alation columns");
    // Columns have no exact cut, only a ceiling of 60 for each table of the limit. At a limit of
    // 50 that is 3000: the third full page reaches it without passing it, so a fourth is read
    // before the loop stops.
    for (;;) {
        progress(fmt::format("Reading columns ({})\u2026", columns));
        page.clear();
        const std::size_t size =
            TRY(get_page("/integration/v2/column/", {{"limit", "1000"}, {"skip", std::to_string(columns)}}, page));
        columns += size;
        mapping.add_columns(page);
        if (size < kPage || columns > limit * 60 || !column_pages.follow(size)) break;
    }
    // Both guards are asked after their loops, so a table warning comes before a column warning.
    for (const auto* pages : {&table_pages, &column_pages})
        if (auto warning = pages->warning()) notes.push_back(std::move(*warning));

    const std::size_t planned = lineage_keys.size();
    std::vector<core::sources::AlationLineageEdge> edges;
    std::size_t failures = 0;
    for (std::size_t i = 0; i < planned; ++i) {
        // Progress is reported at 0, 25, 50 and so on, not for each request.
        if (i % 25 == 0) progress(fmt::format("Reading lineage ({} of {})\u2026", i, planned));
        auto lineage = get("/integration/v2/lineage/", {{"otype", "table"}, {"key", lineage_keys[i]}});
        // The error is not passed on, so one table without lineage does not lose the tables and
        // columns already mapped.
        if (!lineage) {
            ++failures;
            continue;
        }
        core::sources::alation_lineage_edges(*lineage, edges);
    }

    SourceRead read;
    // finish is called on a moved mapping, so nothing may be added to it after this line.
    read.import = std::move(mapping).finish(edges);
    read.messages.push_back(fmt::format("Read {} Alation table{} with {} column{}.", table_count, plural(table_count),
                                        columns, plural(columns)));
    if (failures > 0) read.messages.push_back(fmt::format("Lineage could not be read for {} table(s).", failures));
    if (table_count > kLineageTables)
        read.messages.push_back(
            fmt::format("Lineage was read for the first {} of {} tables.", kLineageTables, table_count));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    return read;
}

// The steps build on each other: the type and community ids narrow the asset requests, and the ids
// of the assets kept then decide which relations and descriptions are kept. Every request here is
// required, so the first failure ends the import.
CoreResult<SourceRead> import_collibra(const core::sources::Source::Collibra& source, std::uint64_t max,
                                       const Progress& progress) {
    const std::string url = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    const std::uint64_t limit = clamp_limit(max);
    const auto get = [&](std::string_view path, const QueryPairs& pairs) {
        platform::HttpRequest request{.url = fmt::format("{}{}?{}", url, path, form_encode(pairs))};
        auth_basic_or_bearer(request, source.user, source.secret);
        return send_for_json(client, std::move(request), "Collibra");
    };
    core::sources::CollibraReadout readout;

    progress("Reading Collibra asset types\u2026");
    Value types_answer = TRY(get("/rest/2.0/assetTypes", {{"limit", "1000"}}));
    std::vector<std::string> type_ids;
    for (const Value& type : take_results(types_answer)) {
        const std::string name = base::ascii_lower(json_text_or_empty(type, "name"));
        static constexpr std::string_view kWords[] = {"table",  "view",   "column", "database",  "schema",
                                                      "data set", "file", "report", "dashboard", "system"};
        // The words are looked for anywhere in the lowered name, so a type called "Report
        // Attribute" is taken for its "report". If no type matches, the asset requests carry no
        // type filter.
        if (std::ranges::any_of(kWords, [&](std::string_view word) { return name.find(word) != std::string::npos; }))
            type_ids.push_back(json_text_or_empty(type, "id"));
    }

    std::string community_id;
    // A blank community means no community filter. A name that finds nothing is an error, so a
    // misspelt one does not quietly read assets from every community.
    if (const std::string_view community = base::trim_white_space(source.community); !community.empty()) {
        Value answer = TRY(get("/rest/2.0/communities", {{"name", std::string(community)}, {"nameMatchMode", "EXACT"}}));
        const Value results = take_results(answer);
        if (!results.empty()) community_id = json_text_or_empty(results.front(), "id");
        if (community_id.empty())
            return std::unexpected(
                CoreError::api(fmt::format("no Collibra community called \u201c{}\u201d", community)));
    }

    std::size_t received = 0;
    core::connectors::PageGuard asset_pages("Collibra assets");
    while (readout.assets.size() < limit) {
        progress(fmt::format("Reading assets ({})\u2026", readout.assets.size()));
        QueryPairs pairs{{"limit", "1000"}, {"offset", std::to_string(received)}};
        // The typeIds parameter is repeated, once for each type.
        for (const std::string& id : type_ids) pairs.emplace_back("typeIds", id);
        if (!community_id.empty()) pairs.emplace_back("communityId", community_id);
        Value answer = TRY(get("/rest/2.0/assets", pairs));
        Value page = take_results(answer);
        received += page.size();
        const std::size_t items = page.size();
        for (Value& asset : page) readout.assets.push_back(std::move(asset));
        if (items < kPage || !asset_pages.follow(items)) break;
    }
    std::vector<std::string> notes;
    if (auto warning = asset_pages.warning()) notes.push_back(std::move(*warning));
    // Whole pages are added, so the list can overshoot: a limit of 1500 reads 2000 assets and
    // drops the last 500 here.
    if (readout.assets.size() > limit) {
        notes.push_back(fmt::format("Read only the first {} Collibra assets.", limit));
        readout.assets.resize(limit);
    }
    // Built after the cut above, so relations and descriptions of dropped assets are not matched
    // by their ids.
    std::set<std::string, std::less<>> asset_ids;
    for (const Value& asset : readout.assets) asset_ids.insert(json_text_or_empty(asset, "id"));

    progress("Reading relation types\u2026");
    Value relation_types = TRY(get("/rest/2.0/relationTypes", {{"limit", "1000"}}));
    // If two types share an id, the later one replaces the earlier.
    for (const Value& type : take_results(relation_types))
        readout.relation_types.insert_or_assign(json_text_or_empty(type, "id"),
                                                std::pair{json_text_or_empty(type, "role"), json_text_or_empty(type, "coRole")});

    core::connectors::PageGuard relation_pages("Collibra relations");
    // The counter holds all relations received, not just those kept, because it is the offset of
    // the next request. Using the kept count would ask for some relations again.
    for (std::size_t counter = 0;;) {
        progress(fmt::format("Reading relations ({})\u2026", readout.relations.size()));
        Value answer = TRY(get("/rest/2.0/relations", {{"limit", "1000"}, {"offset", std::to_string(counter)}}));
        Value page = take_results(answer);
        counter += page.size();
        for (Value& relation : page) {
            const auto in_scope = [&](std::string_view end) {
                return asset_ids.contains(json_text_or_empty(member_or_null(relation, end), "id"));
            };
            // One end among the assets is enough, so a relation that leads out of the imported set
            // is kept as well. The request has no community filter, which makes this test the only
            // narrowing.
            if (in_scope("source") || in_scope("target")) readout.relations.push_back(std::move(relation));
        }
        if (page.size() < kPage) break;
        if (!relation_pages.follow(page.size())) {
            notes.push_back(*relation_pages.warning());
            break;
        }
        // At a limit of 1000 the ceiling is 6000, so reading stops after the seventh full page and
        // the note says 7000. A short last page has already left the loop above and adds no note.
        if (counter > limit * 6) {
            notes.push_back(fmt::format("Collibra relations were read only up to {}.", counter));
            break;
        }
    }

    progress("Reading descriptions\u2026");
    core::connectors::PageGuard description_pages("Collibra descriptions");
    for (std::size_t counter = 0;;) {
        QueryPairs pairs{{"limit", "1000"}, {"offset", std::to_string(counter)}};
        if (!community_id.empty()) pairs.emplace_back("communityId", community_id);
        Value answer = TRY(get("/rest/2.0/attributes", pairs));
        const Value page = take_results(answer);
        counter += page.size();
        for (const Value& attribute : page) {
            const std::string asset = json_text_or_empty(member_or_null(attribute, "asset"), "id");
            // Tested before the map is indexed, since operator[] would create an entry for an
            // asset that was not imported.
            if (!asset_ids.contains(asset)) continue;
            readout.attributes[asset].emplace_back(json_text_or_empty(member_or_null(attribute, "type"), "name"),
                                                   json_value_text(member_or_null(attribute, "value")));
        }
        if (page.size() < kPage) break;
        if (!description_pages.follow(page.size())) {
            notes.push_back(*description_pages.warning());
            break;
        }
        // The check follows the page, so at least one page is read in full: at a limit of 50 the
        // ceiling is 400, and a first page of 1000 ends the loop.
        if (counter > limit * 8) {
            notes.push_back(fmt::format("Collibra descriptions were read only up to {}.", counter));
            break;
        }
    }

    // Both counts are taken from the readout before it is mapped, so the summary tells what was
    // read and not how many elements came of it.
    const std::size_t assets = readout.assets.size();
    const std::size_t relations = readout.relations.size();
    SourceRead read;
    read.import = core::sources::map_collibra(readout, url);
    read.messages.push_back(fmt::format("Read {} Collibra asset{} and {} relation{}.", assets, plural(assets),
                                        relations, plural(relations)));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    return read;
}

} // namespace quav::app::connectors::sources
