/*
 * Turns answer pages of Jira, Confluence and ServiceNow into records appended to a caller's list.
 * Jira and table answers are read straight from their text through a Source, with one callback per
 * member that either takes the value or skips it; Confluence answers arrive already parsed. The
 * text readers note the list's length on entry and cut back to it when a read restarts, when the
 * list member repeats and when the read fails, so the caller's earlier entries stay. A single
 * parsed issue goes through the same item reader as a streamed one, which keeps the two in
 * agreement.
 */
#include "core/sources/work_replies.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/source.hpp"

namespace quav::core::sources {
namespace {

using base::json::each_member;
using base::json::json_text_or_empty;
using base::json::Kind;
using base::json::member_or_null;
using base::json::Result;
using base::json::Source;
using base::json::text_or_skip;
using base::json::Value;

// The items of an array appended to `into`; any other value adds none.
template <class Record, class ReadItem>
Result<std::size_t> read_items(Source& source, std::vector<Record>& into, ReadItem read_item) {
    // The kind is looked at before anything is consumed, so a value of another kind can still be
    // skipped whole and the members after it stay readable.
    if (TRY(source.peek()) != Kind::array) {
        TRY(source.skip());
        return 0;
    }
    std::size_t count = 0;
    TRY(source.enter_array());
    while (TRY(source.next_element())) {
        // TRY leaves the function on an error while the items before it are still in `into`;
        // undoing them is left to the caller that knows the old length.
        into.push_back(TRY(read_item(source)));
        ++count;
    }
    return count;
}

// A page's text read member by member in the order it gives, where a parsed tree keeps a key
// given twice with its later value only: so every member read replaces what an earlier one of
// the same key left. The fast reader's try may stop halfway, and the tree's read starts again.
//
// The items of the array under `list_key` of an answer object, appended to `into`.
template <class Record, class ReadItem>
Result<std::size_t> read_listed(std::string_view answer, std::string_view list_key, std::vector<Record>& into,
                                ReadItem read_item) {
    const std::size_t mark = into.size();
    const auto read = [&](Source& source) -> Result<void> {
        into.resize(mark);
        return each_member(source, [&](std::string_view key) -> Result<void> {
            if (key != list_key) return source.skip();
            // A repeated list key starts the list over: two items under the first and one under
            // the second leave just the one, and a second value that is no array leaves none.
            into.resize(mark);
            TRY(read_items(source, into, read_item));
            return {};
        });
    };
    if (auto done = base::json::read_text_leniently(answer, read); !done) {
        // Items read before the error was met are already in the list, so they go before the error
        // is handed on.
        into.resize(mark);
        return std::unexpected(std::move(done.error()));
    }
    return into.size() - mark;
}

// What a signed 64-bit count can hold; anything else reads as 0.
Result<std::int64_t> read_total(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::unsigned_integer && kind != Kind::signed_integer) {
        TRY(source.skip());
        return 0;
    }
    const base::json::Scalar total = TRY(source.scalar());
    // A negative total is returned as it stands. An unsigned one above INT64_MAX, such as
    // 18446744073709551615, would come out of the cast as -1, so it gives 0 instead.
    if (kind == Kind::signed_integer) return total.signed_integer;
    return total.unsigned_integer <= INT64_MAX ? static_cast<std::int64_t>(total.unsigned_integer) : 0;
}

// Follows status.statusCategory.key and compares it exactly: "done" sets the flag, "Done" does
// not.
Result<void> read_status(Source& source, bool& done) {
    done = false;
    return each_member(source, [&](std::string_view key) -> Result<void> {
        if (key != "statusCategory") return source.skip();
        // A second statusCategory replaces the first whole, so {"key":"done"} followed by {} ends
        // as false.
        done = false;
        return each_member(source, [&](std::string_view inner) -> Result<void> {
            if (inner != "key") return source.skip();
            done = TRY(text_or_skip(source)) == "done";
            return {};
        });
    });
}

// An item without a text name still yields an empty string and so keeps its place in the list,
// unlike a label that is not a string.
Result<std::string> read_component(Source& source) {
    std::string name;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key != "name") return source.skip();
        name = TRY(text_or_skip(source));
        return {};
    }));
    return name;
}

// Touches only the fields the object names and leaves the others as they were, which is why
// read_jira_issue clears them before it calls this.
Result<void> read_issue_fields(Source& source, JiraIssue& issue) {
    return each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "summary") {
            issue.summary = TRY(text_or_skip(source));
        } else if (key == "labels") {
            // Cleared before the kind is known: "labels":["a"] followed by "labels":"none" must
            // end with no labels.
            issue.labels.clear();
            if (TRY(source.peek()) != Kind::array) return source.skip();
            TRY(source.enter_array());
            while (TRY(source.next_element()))
                if (auto label = TRY(base::json::string_or_skip(source))) issue.labels.push_back(std::move(*label));
        } else if (key == "components") {
            issue.components.clear();
            TRY(read_items(source, issue.components, read_component));
        } else if (key == "status") {
            TRY(read_status(source, issue.done));
        } else {
            TRY(source.skip());
        }
        return {};
    });
}

Result<JiraIssue> read_jira_issue(Source& source) {
    JiraIssue issue;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "key") {
            issue.key = TRY(text_or_skip(source));
        } else if (key == "fields") {
            // A second "fields" object replaces the first as a whole. Without these resets, labels
            // of the first would survive a second that holds a summary alone.
            issue.summary.clear();
            issue.labels.clear();
            issue.components.clear();
            issue.done = false;
            TRY(read_issue_fields(source, issue));
        } else {
            TRY(source.skip());
        }
        return {};
    }));
    return issue;
}

} // namespace

std::string without_query(std::string_view address) {
    // With neither mark present find_first_of gives npos and substr keeps the whole text. Slashes
    // are cut after the query, since one in front of "?" is trailing only once the query is gone.
    std::string_view kept = address.substr(0, address.find_first_of("?#"));
    while (!kept.empty() && kept.back() == '/') kept.remove_suffix(1);
    return std::string(kept);
}

Result<JiraPage> read_jira_page(std::string_view answer, std::vector<JiraIssue>& issues) {
    const std::size_t mark = issues.size();
    JiraPage page;
    const auto read = [&](Source& source) -> Result<void> {
        // A restarted read has to forget the token and total of the abandoned try too, not just
        // its issues.
        page = {};
        issues.resize(mark);
        return each_member(source, [&](std::string_view key) -> Result<void> {
            if (key == "issues") {
                issues.resize(mark);
                // Assigned rather than added up, so the count matches the last "issues" array, the
                // one whose items are kept.
                page.items = TRY(read_items(source, issues, read_jira_issue));
            } else if (key == "nextPageToken") {
                page.next_page_token = TRY(base::json::string_or_skip(source));
            } else if (key == "total") {
                page.total = TRY(read_total(source));
            } else {
                TRY(source.skip());
            }
            return {};
        });
    };
    if (auto done = base::json::read_text_leniently(answer, read); !done) {
        issues.resize(mark);
        return std::unexpected(std::move(done.error()));
    }
    return page;
}

JiraIssue jira_issue(const Value& issue) { return base::json::record_of_value<JiraIssue>(issue, read_jira_issue); }

ConfluenceResults read_confluence_results(const Value& answer, std::string_view candidate, ConfluencePageList& list) {
    const Value& links = member_or_null(answer, "_links");
    const Value& base = member_or_null(links, "base");
    const std::string link_base = base.is_string() ? base.get<std::string>() : std::string(candidate);
    ConfluenceResults read;
    for (const Value& result : base::json::array_member_or_empty(answer, "results")) {
        ++read.results;
        const Value& id = member_or_null(result, "id");
        // Text and integer ids are compared as text, so 12 and "12" are one page. A result with
        // neither kind of id skips the check and is listed each time it appears.
        if (id.is_string() || id.is_number_integer()) {
            if (!list.ids.insert(base::json::json_value_text(id)).second) continue;
        }
        ++read.added;
        const Value& web_path = member_or_null(member_or_null(result, "_links"), "webui");
        list.pages.push_back({.title = json_text_or_empty(result, "title"),
                              .url = link_base + (web_path.is_string() ? web_path.get<std::string>() : "")});
    }
    const std::string next = json_text_or_empty(links, "next");
    // A full address is taken as it is and may lead to another host than the link base; a text
    // that is neither that nor a path from "/" leaves `next` empty.
    if (next.starts_with("http://") || next.starts_with("https://")) read.next = next;
    else if (next.starts_with('/')) read.next = link_base + next;
    return read;
}

Result<std::size_t> read_table_rows(std::string_view answer, std::vector<CmdbRow>& rows) {
    return read_listed(answer, "result", rows, read_cmdb_row);
}

Result<std::size_t> read_table_rows(std::string_view answer, std::vector<CmdbRelationship>& rows) {
    return read_listed(answer, "result", rows, read_cmdb_relationship);
}

} // namespace quav::core::sources
