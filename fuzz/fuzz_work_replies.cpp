// Bytes as the answers the work trackers read: the first byte picks Jira search pages, Confluence
// search results or ServiceNow table rows, the rest is the answer; or a raw name and text, where
// the name's in-place comparison must find what its Unicode pattern finds. Every summary, title
// and name read is also offered as an element name, so names full of pattern characters meet the
// matcher.
// Links may only name known elements, and each element's pattern must find an ASCII name itself.
// Pages read from their text must give the records their parsed tree gives item by item.
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/sources/cmdb_mapping.hpp"
#include "core/sources/work_links.hpp"
#include "core/sources/work_replies.hpp"
#include "core/warehouses/mention_matcher.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace sources = quav::core::sources;
using Value = quav::base::json::Value;

namespace {

// A byte of 0x80 or above fails whether char is signed (it is then negative) or unsigned, so UTF-8
// text beyond ASCII is out, as are tabs and line breaks. An empty text passes, so a name made of
// blanks alone is not skipped by check_candidates.
bool is_ascii_printable(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
}

void check_links(const sources::WorkLinks& links, const std::vector<sources::ElementRef>& elements) {
    std::set<std::string_view> ids;
    // The set holds views into the ids of `elements`, which stays unchanged while the links are
    // checked.
    for (const auto& element : elements) ids.insert(element.id);
    for (const auto& [id, patch] : links) {
        require(ids.contains(id), "a link to an element that is not in the model");
        require(!patch.empty(), "a link without properties");
    }
}

void check_candidates(const std::vector<sources::ElementRef>& elements) {
    for (const auto& element : elements) {
        // The candidate is made before the printable test, so names with control or non-ASCII
        // characters still go through pattern building; only the promises below are limited to
        // printable names.
        const auto candidate = sources::make_work_link(element);
        const std::string_view trimmed = quav::base::trim_white_space(element.name);
        if (!is_ascii_printable(trimmed)) continue;
        require(candidate.has_value(), "no pattern for a printable ASCII name");
        require(candidate->pattern.matches_somewhere(trimmed), "a name its own pattern does not find");
    }
}

// Sets the names read beside three fixed elements that overlap on purpose: two share one name
// under different kinds, and "Portal" is also part of "Customer Portal".
std::vector<sources::ElementRef> elements_named(const std::vector<std::string>& names) {
    std::vector<sources::ElementRef> elements{{"app-1", "Customer Portal", "application"},
                                              {"app-2", "Portal", "application"},
                                              {"per-1", "Customer Portal", "person"}};
    // The cap keeps the work bounded at 67 elements however long the answer is. Every fifth name
    // from the first becomes a note (el-0, el-5, el-10), so the mappers meet a second kind under
    // names from the answer.
    for (std::size_t i = 0; i < names.size() && i < 64; ++i)
        elements.push_back({"el-" + std::to_string(i), names[i], i % 5 == 0 ? "note" : "application"});
    return elements;
}

// The byte after the selector is the name's length; the text follows the name.
void check_name_mention(std::string_view bytes) {
    if (bytes.empty()) return;
    // The cast keeps a length byte of 0x80 or more from turning negative and then into a huge
    // size. The minimum keeps the name within the input: a length of 200 with five bytes after it
    // takes all five and leaves the text empty, while 3 before "Foo a foo" gives the name "foo"
    // and the text " a foo".
    const std::size_t name_size = std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), bytes.size() - 1);
    const std::string name = quav::base::to_lower(bytes.substr(1, name_size));
    const std::string_view text = bytes.substr(1 + name_size);
    const auto mention = quav::core::warehouses::NameMention::make(name);
    const auto pattern = quav::base::Regex::compile(quav::core::warehouses::name_mention_pattern(name));
    // Both forms may refuse a name, but only together; that is why testing `mention` alone is
    // enough before `pattern` is dereferenced.
    require(mention.has_value() == pattern.has_value(), "a name made apart from its pattern compiling");
    if (mention)
        require(mention->matches_somewhere(text) == pattern->matches_somewhere(text),
                "a name found apart from its pattern");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder picks the reader, so the ASCII digits "0" to "3" select the four cases in
    // order. The raw case leaves before the parse because its bytes need not be JSON.
    if (data[0] % 4 == 3) {
        check_name_mention(text);
        return 0;
    }
    // The parsed tree is the yardstick for the readers that take text, so an answer that does not
    // parse ends here.
    auto parsed = quav::base::json::parse(text);
    if (!parsed) return 0;
    switch (data[0] % 4) {
    case 0: {
        std::vector<sources::JiraIssue> issues;
        const auto page = sources::read_jira_page(text, issues);
        require(page.has_value(), "a page that parses but is not read");
        require(issues.size() == page->items, "issues counted apart from those kept");
        // A page without the list must give no issues. The size check comes before the loop
        // because `listed` is indexed by positions in `issues`.
        const auto& listed = quav::base::json::array_member_or_empty(*parsed, "issues");
        require(listed.size() == issues.size(), "issues read apart from the parsed page");
        for (std::size_t i = 0; i < issues.size(); ++i)
            require(sources::jira_issue(listed[i]) == issues[i], "an issue read apart from its parsed tree");
        // Summaries and labels share one list, so an issue with three labels uses four of the 64
        // names that elements_named takes.
        std::vector<std::string> names;
        for (const auto& issue : issues) {
            names.push_back(issue.summary);
            for (const std::string& label : issue.labels) names.push_back(label);
        }
        const auto elements = elements_named(names);
        check_candidates(elements);
        const auto links = sources::map_jira_issues(issues, elements, "https://jira.example");
        check_links(links, elements);
        for (const auto& [id, patch] : links) {
            // A missing property or a text that starts with no number throws here, and as nothing
            // catches it, that ends the run like a failed check.
            const std::size_t open = std::stoul(patch.at("jira.open"));
            require(open <= issues.size(), "more open issues than issues");
        }
        break;
    }
    case 1: {
        sources::ConfluencePageList list;
        const auto read = sources::read_confluence_results(*parsed, "https://c.example/wiki", list);
        // Results may be passed over, so fewer pages than results is fine; the list started empty,
        // so its size must equal the number added.
        require(read.added <= read.results && list.pages.size() == read.added, "pages counted apart from those kept");
        std::vector<std::string> names;
        for (const auto& page : list.pages) {
            // An answer that carries its own link base may lead its pages elsewhere, so the prefix
            // is demanded only when `_links` has no "base".
            require(page.url.starts_with("https://c.example/wiki") ||
                        quav::base::json::member_or_null(*parsed, "_links").contains("base"),
                    "a page address off the link base");
            names.push_back(page.title);
        }
        const auto elements = elements_named(names);
        check_candidates(elements);
        const auto links = sources::map_confluence_pages(list.pages, elements);
        check_links(links, elements);
        for (const auto& [id, patch] : links) require(patch.contains("doc.url"), "a page link without its address");
        break;
    }
    default: {
        std::vector<sources::CmdbRow> rows;
        std::vector<sources::CmdbRelationship> relationships;
        // The same text is read as both row types, whichever table it resembles, so each reader
        // also meets rows shaped for the other.
        require(sources::read_table_rows(text, rows).has_value() &&
                    sources::read_table_rows(text, relationships).has_value(),
                "rows that parse but are not read");
        const auto& listed = quav::base::json::array_member_or_empty(*parsed, "result");
        require(listed.size() == rows.size() && listed.size() == relationships.size(),
                "rows read apart from the parsed page");
        const std::vector<Value> items(listed.begin(), listed.end());
        sources::CmdbMapping from_tree("https://sn.example");
        // Both mappings get the same address and the same order of calls, items before
        // relationships, so a difference in their results can only come from how the rows were
        // read.
        from_tree.add_items(items);
        from_tree.add_relationships(items);
        sources::CmdbMapping mapping("https://sn.example");
        mapping.add_items(rows);
        mapping.add_relationships(relationships);
        const auto result = std::move(mapping).finish();
        const auto tree_result = std::move(from_tree).finish();
        // Equal counts make it valid to walk both element lists by one index below. Relationships
        // are compared by count alone, elements also by id and properties.
        require(result.elements.size() == tree_result.elements.size() &&
                    result.relationships.size() == tree_result.relationships.size(),
                "rows mapped apart from their parsed tree");
        for (std::size_t i = 0; i < result.elements.size(); ++i)
            require(result.elements[i].id == tree_result.elements[i].id &&
                        result.elements[i].properties == tree_result.elements[i].properties,
                    "a row mapped apart from its parsed tree");
        std::set<std::string_view> ids;
        for (const auto& element : result.elements) {
            // The ids are gathered in full before relationships and views are looked up, since
            // either may name any element.
            require(element.id.starts_with("snow:"), "a CMDB element outside its id space");
            require(ids.insert(element.id).second, "an element id twice");
        }
        for (const auto& relationship : result.relationships)
            require(ids.contains(relationship.source) && ids.contains(relationship.target),
                    "a relationship to an item that was not imported");
        for (const auto& view : result.views)
            for (const auto& member : view.element_ids)
                require(ids.contains(member), "a view member that is no element");
        break;
    }
    }
    return 0;
}
