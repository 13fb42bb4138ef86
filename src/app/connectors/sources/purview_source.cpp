/*
 * Imports assets, lineage processes and glossary terms from a Purview account. It works in two
 * stages: searches gather bare ids, then the ids are sorted, freed of duplicates, cut to the limit
 * and fetched in batches into Atlas records. The glossary is read last and handed to the mapping
 * together with those records. Failed asset searches and batches end the import, while a failed
 * process search or glossary request only adds a note. All requests go through PurviewSession,
 * which adds the token.
 */
#include "app/connectors/sources/purview_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/sources/atlas_mapping.hpp"
#include "core/sources/atlas_records.hpp"
#include "core/services/service_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::uint64_t kLeastAssets = 50;
constexpr std::uint64_t kMostAssets = 20000;
// Ids travel in the query string, so this also bounds the address length: with 36-character ids,
// "guid=", the id and "&" make 42 characters, or about 4,200 for a full batch.
constexpr std::size_t kBatch = 100;
constexpr std::string_view kApiVersion = "2023-09-01";

// Refers to the caller's client and token, which must outlive it; the address is its own copy. The
// request is taken by value so that the token header goes onto a copy the session owns.
struct PurviewSession {
    platform::HttpClient& client;
    std::string base;
    const base::Secret& token;

    CoreResult<Value> send(platform::HttpRequest request) const {
        request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token.reveal()));
        return send_for_json(client, std::move(request), "Purview");
    }
    // Returns the body unparsed, for answers that are read straight into records. The call inside
    // needs its namespace, since the bare name would find this method.
    CoreResult<std::string> send_for_text(platform::HttpRequest request) const {
        request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token.reveal()));
        return connectors::send_for_text(client, std::move(request), "Purview");
    }
    CoreResult<Value> search(const Value& body) const {
        platform::HttpRequest request{.method = platform::HttpMethod::post,
                                      .url = fmt::format("{}/datamap/api/search/query?api-version={}", base,
                                                         kApiVersion)};
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = body.dump();
        return send(std::move(request));
    }
};

// Matches everything by keyword and leaves the selection to the filter. A page holds at most 1000
// hits, whatever limit the import runs with.
Value search_body(Value filter) {
    return Value{{"keywords", "*"}, {"limit", 1000}, {"filter", std::move(filter)}};
}

// Appends to what is there and skips entries without a string id. Duplicates stay in until all
// searches are done.
void collect_ids(const Value& answer, std::vector<std::string>& ids) {
    for (const Value& item : array_member(answer, "value")) {
        const Value& id = member_or_null(item, "id");
        if (id.is_string()) ids.push_back(id.get<std::string>());
    }
}

// Spelled out as ASCII ranges, so the answer does not depend on the locale and bytes of accented
// letters are refused.
bool label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

// Accepts a bare account name or the full host name, and returns the bare name. White space around
// it is dropped first.
CoreResult<std::string> purview_account_name(std::string_view account) {
    std::string_view name = base::trim_white_space(account);
    const std::string_view suffix = core::services::PURVIEW_HOST_SUFFIX;
    // Strips the suffix as often as it occurs, so a host name with the suffix doubled also comes
    // down to the account. The size test keeps the subtraction from wrapping on short names. Input
    // that is nothing but the suffix ends up empty and is refused below.
    while (name.size() >= suffix.size() && base::ascii_lower(name.substr(name.size() - suffix.size())) == suffix)
        name.remove_suffix(suffix.size());
    // The name becomes the host of every request that carries the token: only a host label may
    // stand there, never a user, a port or a path.
    const bool label = !name.empty() && name.size() <= 63 && std::ranges::all_of(name, label_char) &&
                       name.front() != '-' && name.back() != '-';
    if (!label) return std::unexpected(CoreError::input("Purview account may only use letters, digits and -"));
    return std::string(name);
}

CoreResult<SourceRead> import_purview(const core::sources::Source::Purview& source, std::uint64_t max,
                                      const Progress& progress) {
    const std::string account = TRY(purview_account_name(source.account));
    const base::Secret token = TRY(entra_access_token(source.auth, core::services::PURVIEW_RESOURCE));
    const std::string base = platform::service_base_url(
        "PURVIEW", fmt::format("https://{}{}", account, core::services::PURVIEW_HOST_SUFFIX));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    const PurviewSession session{client, base, token};
    // Forces the requested number into 50 to 20000: 0 becomes 50, 500 stays, and 50000 becomes
    // 20000.
    const std::uint64_t limit = std::min(std::max(max, kLeastAssets), kMostAssets);
    std::vector<std::string> notes;

    progress("Searching the Purview data map\u2026");
    std::vector<std::string> ids;
    // The id list and its limit are shared by the three categories, but each has its own token and
    // guard. Once the limit is reached, a later category still sends its first request and then
    // stops.
    for (const std::string_view category : {"Tables", "Files", "Folders"}) {
        std::optional<std::string> continuation;
        core::connectors::PageGuard guard(fmt::format("Purview {}", base::ascii_lower(category)));
        for (;;) {
            Value body = search_body(Value{{"objectType", category}});
            if (continuation) body["continuationToken"] = *continuation;
            const Value answer = TRY(session.search(body));
            // The guard wants the size of this page, not the running total: with 1000 ids before
            // and 1400 after, it is told 400.
            const std::size_t before = ids.size();
            collect_ids(answer, ids);
            const Value& next = member_or_null(answer, "continuationToken");
            // The type test must come first, because the token is read as text in the last
            // condition. Reaching the limit ends the paging before the guard is asked.
            if (!next.is_string() || ids.size() >= limit || !guard.follow(ids.size() - before, next.get<std::string>()))
                break;
            continuation = next.get<std::string>();
        }
        if (auto warning = guard.warning()) notes.push_back(std::move(*warning));
    }

    progress("Searching processes (lineage)\u2026");
    Value processes = Value::array();
    // The types are joined with "or" in one filter, so a single search finds entities of any of
    // them.
    for (const std::string_view type : {"Process", "azure_data_factory_pipeline", "adf_copy_activity", "databricks_process"})
        processes.push_back(Value{{"entityType", type}});
    // Lineage is an extra: if this search fails, the assets found so far are still imported and a
    // note says what is absent.
    if (auto answer = session.search(search_body(Value{{"or", std::move(processes)}}))) collect_ids(*answer, ids);
    else
        notes.push_back(fmt::format("Purview processes could not be searched ({}); no lineage was read.",
                                    core::model::fmt_core_error(answer.error())));

    // Sorting comes first because unique only removes neighbours, and an id may turn up in more
    // than one search. It also decides the cut below, which keeps the lowest ids in sort order and
    // not the ones found first.
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    if (ids.size() > limit) {
        notes.push_back(fmt::format("Read only the first {} of {} Purview assets found.", limit, ids.size()));
        ids.resize(limit);
    }

    // Each batch is read straight into the records the mapping takes; no answer is kept as a tree.
    core::sources::AtlasRecords records;
    // With 250 ids this sends batches of 100, 100 and 50; with none it sends nothing. Every batch
    // adds to the same records.
    for (std::size_t start = 0; start < ids.size(); start += kBatch) {
        const std::size_t end = std::min(start + kBatch, ids.size());
        progress(fmt::format("Reading asset details ({} of {})\u2026", end, ids.size()));
        QueryPairs pairs;
        // The key is repeated for each id, which is why the query is a list of pairs and not a
        // map.
        for (std::size_t i = start; i < end; ++i) pairs.emplace_back("guid", ids[i]);
        pairs.emplace_back("api-version", kApiVersion);
        pairs.emplace_back("minExtInfo", "false");
        // Unlike the process search, a batch that fails here or cannot be parsed below ends the
        // import, and nothing read so far is returned.
        const std::string text = TRY(session.send_for_text(
            {.url = fmt::format("{}/datamap/api/atlas/v2/entity/bulk?{}", base, form_encode(pairs))}));
        if (auto read = core::sources::read_atlas_bulk_answer(text, records); !read)
            return std::unexpected(CoreError::json(read.error().text()));
    }

    progress("Reading the glossary\u2026");
    core::sources::GlossaryTerms glossary;
    auto glossaries = session.send({.url = fmt::format("{}/datamap/api/atlas/v2/glossary?api-version={}", base, kApiVersion)});
    if (!glossaries) {
        notes.push_back(
            fmt::format("The Purview glossary could not be read ({}); terms are named as the assets name them.",
                        core::model::fmt_core_error(glossaries.error())));
    } else if (glossaries->is_array()) {
        // Terms of all glossaries share one table keyed by term id; if an id comes up twice, the
        // later text replaces the earlier.
        for (const Value& list : *glossaries)
            for (const Value& term : array_member(list, "terms"))
                glossary.insert_or_assign(json_text_or_empty(term, "termGuid"), json_text_or_empty(term, "displayText"));
    }

    const std::size_t assets = records.assets;
    SourceRead read;
    read.import = core::sources::map_atlas_records(records, glossary, account);
    read.messages.push_back(fmt::format("Read {} Purview asset{} and processes.", assets, plural(assets)));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    return read;
}

} // namespace quav::app::connectors::sources
