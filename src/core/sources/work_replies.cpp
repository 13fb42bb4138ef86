#include "core/sources/work_replies.hpp"

#include "base/json/json_texts.hpp"

#include <nlohmann/json.hpp>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

// The items of the array under `key`, moved onto `list`; their number.
std::size_t move_items(Value& answer, std::string_view key, std::vector<Value>& list) {
    if (!answer.is_object()) return 0;
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_array()) return 0;
    for (Value& item : *found) list.push_back(std::move(item));
    return found->size();
}

} // namespace

std::string without_query(std::string_view address) {
    std::string_view kept = address.substr(0, address.find_first_of("?#"));
    while (!kept.empty() && kept.back() == '/') kept.remove_suffix(1);
    return std::string(kept);
}

JiraSearchPage read_jira_search_page(Value answer, std::vector<Value>& issues) {
    JiraSearchPage page;
    page.items = move_items(answer, "issues", issues);
    const Value& token = member_or_null(answer, "nextPageToken");
    if (token.is_string()) page.next_page_token = token.get<std::string>();
    return page;
}

JiraClassicPage read_jira_classic_page(Value answer, std::vector<Value>& issues) {
    JiraClassicPage page{.items = move_items(answer, "issues", issues)};
    const Value& total = member_or_null(answer, "total");
    if (total.is_number_integer() && (total.is_number_unsigned() ? total.get<std::uint64_t>() <= INT64_MAX : true))
        page.total = total.get<std::int64_t>();
    return page;
}

ConfluenceResults read_confluence_results(const Value& answer, std::string_view candidate, ConfluencePageList& list) {
    const Value& links = member_or_null(answer, "_links");
    const Value& base = member_or_null(links, "base");
    const std::string link_base = base.is_string() ? base.get<std::string>() : std::string(candidate);
    ConfluenceResults read;
    for (const Value& result : base::json::array_member_or_empty(answer, "results")) {
        ++read.results;
        const Value& id = member_or_null(result, "id");
        if (id.is_string() || id.is_number_integer()) {
            if (!list.ids.insert(base::json::json_value_text(id)).second) continue;
        }
        ++read.added;
        const Value& web_path = member_or_null(member_or_null(result, "_links"), "webui");
        list.pages.push_back({.title = json_text_or_empty(result, "title"),
                              .url = link_base + (web_path.is_string() ? web_path.get<std::string>() : "")});
    }
    const std::string next = json_text_or_empty(links, "next");
    if (next.starts_with("http://") || next.starts_with("https://")) read.next = next;
    else if (next.starts_with('/')) read.next = link_base + next;
    return read;
}

std::size_t append_table_rows(Value answer, std::vector<Value>& rows) { return move_items(answer, "result", rows); }

} // namespace quav::core::sources
