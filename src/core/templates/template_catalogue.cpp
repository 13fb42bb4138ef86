/*
 * Parses the bundled template text once and derives the sorted list of summaries used to present
 * it. Each summary is computed from a raw JSON record plus a fixed table of categories, and
 * ill-typed parts count as absent instead of raising an error. The list is rebuilt on each call,
 * while the parsed catalogue is shared and never changed after the first use. A display name comes
 * from the same helper as the summary's name, so the two agree.
 */
#include "core/templates/template_catalogue.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quav::core::templates {

namespace json = base::json;

namespace {

struct CategoryRow {
    std::string_view id;
    std::string_view category;
};

// Only templates outside the default category need a row; an id without one falls under "Data
// platform". The size must match the number of rows: more would not compile, and fewer would leave
// blank rows that match an empty id.
constexpr std::array<CategoryRow, 16> kCategories{{
    {"cicd", "Application"},
    {"three-tier", "Application"},
    {"serverless", "Application"},
    {"event-driven", "Application"},
    {"microservices", "Application"},
    {"c4-context", "C4"},
    {"c4-containers", "C4"},
    {"hub-spoke", "Cloud & infrastructure"},
    {"containers", "Cloud & infrastructure"},
    {"multi-region", "Cloud & infrastructure"},
    {"data-vault", "Data modelling"},
    {"star-schema", "Data modelling"},
    {"iam-arch", "Security & governance"},
    {"zero-trust", "Security & governance"},
    {"snowflake-rbac", "Security & governance"},
    {"data-classification", "Security & governance"},
}};

// The order matters: it decides in which order the texts of one box enter the keywords.
constexpr std::array<std::string_view, 6> kKeywordProperties{"title", "label",      "body",
                                                             "tech",  "technology", "brandSlug"};

// Returns a reference into the record, or to a shared empty array when the key is missing or of
// another type, so callers can loop without checks. The record must outlive the result.
const json::Value& array_member(const json::Value& record, const char* key) {
    static const json::Value kEmpty = json::Value::array();
    if (!record.is_object()) return kEmpty;
    auto found = record.find(key);
    if (found == record.end() || !found->is_array()) return kEmpty;
    return *found;
}

// Texts are compared after lowering, so "Ä B" and "ä b" count as one keyword. The linear search
// keeps the order of first appearance, which a sorted set would lose.
void add_keyword(std::vector<std::string>& keywords, const json::Value& object, std::string_view key) {
    if (!object.is_object()) return;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) return;
    std::string lowered = base::to_lower(text);
    if (std::ranges::find(keywords, lowered) == keywords.end()) keywords.push_back(std::move(lowered));
}

// Falls back to the id when the name is missing or not a string. A name that is an empty string is
// kept as it is.
std::string summarize_name(std::string_view id, const json::Value& record) {
    if (record.is_object()) {
        auto name = record.find("name");
        if (name != record.end() && name->is_string()) return name->get<std::string>();
    }
    return std::string(id);
}

// Testing the output and not the index avoids a leading blank. The borders between texts are lost,
// since a text may itself contain blanks.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) {
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

} // namespace

// The unnamed pointer is never read; its type alone selects this overload. Fields are written in
// the order listed here.
const json::RecordDesc& json_record(const TemplateSummary*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record(
        "TemplateSummary", {
                               json::field<&TemplateSummary::id>("id", Need::required),
                               json::field<&TemplateSummary::name>("name", Need::required),
                               json::field<&TemplateSummary::category>("category", Need::required),
                               json::field<&TemplateSummary::elements>("elements", Need::required),
                               json::field<&TemplateSummary::relationships>("relationships", Need::required),
                               json::field<&TemplateSummary::keywords>("keywords", Need::required),
                           });
    return desc;
}

// The reference stays valid until static objects are destroyed at program exit, so callers may
// keep references into it.
const json::Value& load_template_catalogue() {
    // A function-local static: the language makes concurrent first callers wait for one parse.
    static const json::Value catalogue = [] {
        auto parsed = json::parse(template_catalogue_text());
        if (!parsed) {
            // The text is part of the build; failing here is a defect no user input can cause.
            std::fputs("bundled templates are valid JSON\n", stderr);
            std::abort();
        }
        // Without the move the whole tree would be copied, as the value sits inside the parse
        // result and is no local variable of its own.
        return std::move(*parsed);
    }();
    return catalogue;
}

// The match is exact and case-sensitive. The returned view points to a string literal, so it never
// dangles.
std::string_view template_category(std::string_view id) {
    for (const auto& row : kCategories) {
        if (row.id == id) return row.category;
    }
    return "Data platform";
}

// Reads any JSON value, even one that is no object, which gives zero counts and the id as name.
TemplateSummary summarize_template(std::string_view id, const json::Value& record) {
    TemplateSummary summary;
    summary.id = std::string(id);
    summary.name = summarize_name(id, record);
    summary.category = std::string(template_category(id));
    const auto& nodes = array_member(record, "nodes");
    const auto& connections = array_member(record, "connections");
    std::vector<std::string> keywords;
    for (const auto& node : nodes) {
        bool container = false;
        if (node.is_object()) {
            auto type = node.find("type");
            // The type is checked before get_ref, which does not convert and would throw on
            // anything but a string.
            container = type != node.end() && type->is_string() && type->get_ref<const std::string&>() == "container";
            auto props = node.find("props");
            if (props != node.end()) {
                for (auto key : kKeywordProperties) add_keyword(keywords, *props, key);
            }
        }
        // Whatever is not clearly a container counts, including a node without a type or one that
        // is no object.
        if (!container) ++summary.elements;
    }
    // Counts each entry without looking at its ends, so a line to a missing box is included.
    summary.relationships = connections.size();
    // Labels follow the texts of the boxes, and one that repeats such a text is not added again.
    for (const auto& connection : connections) add_keyword(keywords, connection, "label");
    summary.keywords = joined(keywords);
    return summary;
}

std::vector<TemplateSummary> template_catalogue() {
    const auto& catalogue = load_template_catalogue();
    std::vector<TemplateSummary> list;
    if (!catalogue.is_object()) return list;
    for (const auto& [id, record] : catalogue.items()) list.push_back(summarize_template(id, record));
    // Strings compare by byte, so "C4" comes before "Cloud & infrastructure" because the digit
    // sorts below the letter. Being stable, the sort leaves templates with equal category and name
    // in catalogue order.
    std::ranges::stable_sort(list, [](const TemplateSummary& a, const TemplateSummary& b) {
        if (a.category != b.category) return a.category < b.category;
        return a.name < b.name;
    });
    return list;
}

std::string template_display_name(std::string_view id) {
    // The summary's name, without building the whole list for one label.
    const auto& catalogue = load_template_catalogue();
    if (!catalogue.is_object()) return std::string(id);
    auto found = catalogue.find(id);
    if (found == catalogue.end()) return std::string(id);
    // Shares the helper with the summaries, so a record without a usable name shows its id here
    // too.
    return summarize_name(id, *found);
}

} // namespace quav::core::templates
