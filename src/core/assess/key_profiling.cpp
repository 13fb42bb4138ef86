/*
 * Chooses the key pairs of an assessment run to test, writes one sampling statement for each, and
 * turns the returned row into counts and then into evidence. Collection resolves both tables of a
 * pair to a platform and a name in parts, and only a pair on one platform gets a statement. Names
 * stay split into parts until they are quoted, because a part may itself hold a dot. Nothing here
 * runs a query or changes the model: the caller runs the statements, then passes each row to
 * `read_key_profile_row` and the outcome to `profile_evidence`.
 */
#include "core/assess/key_profiling.hpp"

#include "base/unicode_text.hpp"
#include "core/assess/predicates.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace quav::core::assess {

namespace {

using model::Element;
using model::Model;

// Matches anywhere in the text and in any case, so a longer description that mentions Snowflake
// counts too.
bool contains_snowflake(std::string_view technology) {
    return base::to_lower(technology).find("snowflake") != std::string::npos;
}

// The element's own technology decides first; failing that, one ancestor with a Snowflake host id
// or technology is enough. A table marked "SQL Server" under "acme.snowflakecomputing.com" is
// therefore on Snowflake.
bool on_snowflake(const Model& model, const Element& element) {
    if (contains_snowflake(element.technology)) return true;
    for (auto ancestor : model::ancestor_ids(model, element.id)) {
        // The id is tested before the lookup, so a parent id that no element carries can still
        // name the platform.
        if (ancestor.find("snowflakecomputing") != std::string_view::npos) return true;
        const auto* found = model::find_element(model, ancestor);
        if (found && contains_snowflake(found->technology)) return true;
    }
    return false;
}

// Escapes a quote character by writing it twice, so it cannot end the identifier early: a"b
// becomes a""b. The surrounding quotes are left to the caller.
std::string doubled(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out.push_back(c);
        if (c == quote) out.push_back(quote);
    }
    return out;
}

// Splits at each dot and keeps empty parts: "a..c" gives "a", "" and "c", and an empty name gives
// one empty part. The result is therefore never empty.
std::vector<std::string> dotted_parts(std::string_view name) {
    std::vector<std::string> parts;
    while (true) {
        const auto dot = name.find('.');
        parts.emplace_back(name.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        name.remove_prefix(dot + 1);
    }
}

// A full name written with quotes, split at the dots outside them, each quoted part without its
// quotes and with its doubled quotes single: "Sales"."Order.Lines" is two parts. None unless
// every part is either quoted whole or holds no quote: a lower-cased key whose name holds a quote
// is no quoted name.
std::optional<std::vector<std::string>> quoted_parts(std::string_view name) {
    std::vector<std::string> parts;
    bool quoted_any = false;
    // `at` is the start of the next part. Each round reads one part and leaves `at` on the dot
    // after it or at the end of the name.
    for (std::size_t at = 0;;) {
        std::string part;
        if (at < name.size() && name[at] == '"') {
            quoted_any = true;
            std::size_t i = at + 1;
            for (;; ++i) {
                // The name ended before the closing quote.
                if (i >= name.size()) return std::nullopt;
                if (name[i] != '"') {
                    // Dots land here as well, which is what keeps "Order.Lines" in one part.
                    part.push_back(name[i]);
                } else if (i + 1 < name.size() && name[i + 1] == '"') {
                    // Two quotes in a row stand for one in the name; the extra step past the
                    // second keeps it from being taken as the closing quote.
                    part.push_back('"');
                    ++i;
                } else {
                    break;
                }
            }
            at = i + 1;
            // Only a dot or the end may follow a closing quote, so "a"b is refused as a part
            // quoted in the middle.
            if (at < name.size() && name[at] != '.') return std::nullopt;
        } else {
            const auto dot = name.find('.', at);
            part = std::string(name.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
            // An unquoted part that holds a quote makes the whole name unreadable as a quoted one.
            if (part.find('"') != std::string::npos) return std::nullopt;
            at = dot == std::string_view::npos ? name.size() : dot;
        }
        parts.push_back(std::move(part));
        if (at >= name.size()) break;
        // After a trailing dot `at` equals the length, and the next round adds an empty last part
        // instead of dropping it.
        ++at; // the dot
    }
    // A name without quotes is left to the caller, which has its own rule for when such a name
    // keeps its case.
    if (!quoted_any) return std::nullopt;
    return parts;
}

// The table's database, schema and own name in their own case: from the elements above the
// table when those, lower-cased, give the stored full name; or else from a full name that keeps
// its case (quoted parts, or capitals). Never from a lower-cased name: a scan keeps its key so,
// and a missing or renamed element then names no table.
std::optional<std::vector<std::string>> cased_snowflake_name(const Model& model, const Element& table,
                                                             std::string_view full_name) {
    // Both steps must succeed: a table without a parent, or whose parent id finds no element,
    // leaves the pointers null and skips the comparison below.
    const Element* schema = table.parent ? model::find_element(model, *table.parent) : nullptr;
    const Element* database = schema && schema->parent ? model::find_element(model, *schema->parent) : nullptr;
    if (schema && database && schema->kind == model::ElementKind::schema &&
        database->kind == model::ElementKind::database) {
        std::vector<std::string> parts{std::string(base::trim_white_space(database->name)),
                                       std::string(base::trim_white_space(schema->name)),
                                       std::string(base::trim_white_space(table.name))};
        // The match shows that the elements still describe the stored table. For table
        // "Order.Lines" in Sales and Public it gives "sales.public.order.lines", which equals the
        // key, and the elements settle which dot belongs to the table's name. A renamed element
        // fails here.
        const std::string lowered =
            fmt::format("{}.{}.{}", base::to_lower(parts[0]), base::to_lower(parts[1]), base::to_lower(parts[2]));
        if (lowered == full_name) return parts;
    }
    // Tried before the capitals test, which would split "Order.Lines" at the dot inside its
    // quotes.
    if (auto quoted = quoted_parts(full_name)) return quoted;
    // One ASCII capital anywhere shows that the name was not lower-cased, so all its parts are
    // taken as written, lower-case ones included.
    if (std::ranges::any_of(full_name, [](char c) { return c >= 'A' && c <= 'Z'; })) return dotted_parts(full_name);
    return std::nullopt;
}

// A count cell: cut at the first "." (warehouses may answer 12.000), an optional "+", digits.
std::uint64_t read_count(std::string_view cell) {
    // With no dot, find returns npos and the whole cell is kept. Digits after the dot are dropped
    // without rounding.
    cell = cell.substr(0, cell.find('.'));
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    // Checking each character first turns away "-1", "1e3" and cells with spaces, and also the
    // empty rest of "+".
    if (cell.empty() || !std::ranges::all_of(cell, [](char c) { return c >= '0' && c <= '9'; })) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // A number above the 64-bit range, such as 18446744073709551616, is reported as an error here
    // and counts 0 rather than a wrapped value.
    if (error != std::errc() || end != cell.data() + cell.size()) return 0;
    return value;
}

// Holds references to the model and to the result being built, so both must outlive it. It lets
// suggestions and declared relationships share one rule for what is checked and what is skipped.
struct Collector {
    const Model& model;
    double sample_pct;
    ProfileChecks& out;

    // The caller fills either `suggestion` or `relationship` and leaves the other empty, which
    // records where the pair came from.
    void add_key_profile_check(std::string suggestion, std::string relationship, std::string_view child,
                               std::string_view child_column, std::string_view parent, std::string_view parent_column) {
        auto child_ref = profile_table_ref(model, child);
        auto parent_ref = profile_table_ref(model, parent);
        // A statement runs on one platform, so a pair across two cannot be joined and is only
        // counted.
        if (!child_ref || !parent_ref || child_ref->platform != parent_ref->platform) {
            ++out.skipped;
            return;
        }
        // `child` and `parent` keep the model's ids, while the statement uses the resolved names.
        // Either table's platform would do here, since the test above made them equal.
        out.checks.push_back(Check{
            .suggestion = std::move(suggestion),
            .relationship = std::move(relationship),
            .child = std::string(child),
            .child_column = std::string(child_column),
            .parent = std::string(parent),
            .parent_column = std::string(parent_column),
            .platform = child_ref->platform,
            .sql = profile_check_sql(child_ref->platform, child_ref->name, child_column, parent_ref->name,
                                     parent_column, sample_pct),
        });
    }
};

} // namespace

// Suggested keys come first and declared relationships after them, so the maximum cuts declared
// pairs first. A scope problem is no failure: the suggestions' checks are still returned, with the
// reason beside them.
model::CoreResult<ProfileChecks> collect_profile_checks(const Model& model, std::string_view run_id, double sample_pct,
                                                        std::uint64_t max_checks) {
    const Run* run = find_run(model.assessments, run_id);
    if (run == nullptr) return std::unexpected(model::CoreError::not_found(fmt::format("assessment run {}", run_id)));

    ProfileChecks out;
    Collector collector{model, sample_pct, out};
    for (const auto& suggestion : run->suggestions) {
        // Suggestions of another kind are passed over without raising `skipped`.
        if (suggestion.kind != SuggestionKind::foreign_key) continue;
        collector.add_key_profile_check(suggestion.id, {}, suggestion.source, suggestion.source_column,
                                        suggestion.target, suggestion.target_column);
    }

    // Filled only when the scope resolves to at least one table; otherwise the problem text is set
    // and the relationships are not visited.
    std::set<std::string, std::less<>> in_scope;
    if (auto tables = resolve_scope_elements(model, run->scope); !tables)
        out.scope_problem = fmt::format("the run's scope is gone ({})", model::fmt_core_error(tables.error()));
    else if (tables->empty()) out.scope_problem = "the run's scope holds no table";
    else in_scope.insert(tables->begin(), tables->end());

    if (out.scope_problem.empty()) {
        for (const auto& relationship : model.relationships) {
            // Only the child, the relationship's source, has to be in scope. The parent may lie
            // outside it, as it is read just to look up keys.
            if (relationship->kind != vocabulary::RelKind::references || !in_scope.contains(relationship->source))
                continue;
            const auto columns = relationship->properties.find(model::kColumnPairs);
            // A relationship without column pairs offers nothing to test, so it does not count as
            // skipped.
            if (columns == relationship->properties.end()) continue;
            std::string_view rest = columns->second;
            // "a>x, b>y" gives the piece "a>x" (child a, parent x), then " b>y", trimmed to child
            // b and parent y. A piece without ">" adds no check and no skip. The split is at the
            // first ">", so a later one stays in the parent column.
            while (true) {
                const auto comma = rest.find(',');
                const auto piece = base::trim_white_space(rest.substr(0, comma));
                if (const auto arrow = piece.find('>'); arrow != std::string_view::npos)
                    collector.add_key_profile_check({}, relationship->id, relationship->source, piece.substr(0, arrow),
                                                    relationship->target, piece.substr(arrow + 1));
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }

    if (out.checks.size() > max_checks) {
        // The surplus is counted before the list is cut, as afterwards the sizes would be equal.
        // Four checks with a maximum of three add 1 to the pairs already skipped.
        out.skipped += out.checks.size() - max_checks;
        out.checks.resize(max_checks);
    }
    return out;
}

// The "uc:" prefix settles the platform without a lookup. Any other id must find an element that
// carries a full name, lies on Snowflake and has a name whose case is known; failing one of these,
// the table has no reference and its pair is skipped.
std::optional<TableRef> profile_table_ref(const Model& model, std::string_view id) {
    if (id.starts_with("uc:")) {
        const auto name = id.substr(3);
        // Two dots mean exactly catalog, schema and table; the parts themselves are not checked.
        if (std::ranges::count(name, '.') != 2) return std::nullopt;
        return TableRef{ProfilePlatform::databricks, dotted_parts(name)};
    }
    const auto* element = model::find_element(model, id);
    if (!element) return std::nullopt;
    const auto full_name = element->properties.find(model::kSqlFullName);
    if (full_name == element->properties.end()) return std::nullopt;
    if (!on_snowflake(model, *element)) return std::nullopt;
    auto name = cased_snowflake_name(model, *element, full_name->second);
    if (!name) return std::nullopt;
    return TableRef{ProfilePlatform::snowflake, std::move(*name)};
}

// Databricks quotes with backticks and Snowflake with double quotes, so the character that must be
// doubled differs as well.
std::string quote_identifier_part(ProfilePlatform platform, std::string_view name) {
    if (platform == ProfilePlatform::databricks) return fmt::format("`{}`", doubled(name, '`'));
    return fmt::format("\"{}\"", doubled(name, '"'));
}

std::string quote_name_parts(ProfilePlatform platform, std::span<const std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        // A quoted part has at least its two quote characters, so `out` is empty only before the
        // first part, even when that part's name is empty.
        if (!out.empty()) out += '.';
        out += quote_identifier_part(platform, part);
    }
    return out;
}

// Splits at every dot, so a name with a dot inside a part must go through `quote_name_parts`
// instead.
std::string quote_qualified_name(ProfilePlatform platform, std::string_view name) {
    return quote_name_parts(platform, dotted_parts(name));
}

// The lower bound is written as a negated comparison because every comparison with NaN is false;
// `value < 0.01` would let NaN through.
double clamp_sample_pct(double sample_pct) {
    if (!(sample_pct >= 0.01)) return 0.01; // NaN included
    return std::min(sample_pct, 100.0);
}

std::string plain_percent(double value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    // Fixed notation with the fewest digits that read back as the same number.
    char buffer[400];
    // The largest finite double has 309 digits before the point, which fits in the buffer. No
    // terminating zero is written, so the text is taken up to `end`.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return fmt::format("{}", value);
    return {buffer, end};
}

// Only the child is sampled and limited. The parent is read whole, because a parent row left out
// would make its children look like orphans. The left join keeps a child row that found no parent
// once, so duplicate parent keys do not raise the orphan count. COUNT(k) skips nulls, which yields
// `child_values` directly and `parent_nulls` by subtraction.
std::string profile_check_sql(ProfilePlatform platform, std::span<const std::string> child_table,
                              std::string_view child_column, std::span<const std::string> parent_table,
                              std::string_view parent_column, double sample_pct) {
    // Clamped here, so the statement holds a percentage from 0.01 to 100 whatever the caller
    // passes.
    const auto percent = plain_percent(clamp_sample_pct(sample_pct));
    const auto sample = platform == ProfilePlatform::databricks ? fmt::format("TABLESAMPLE ({} PERCENT)", percent)
                                                                : fmt::format("SAMPLE ({})", percent);
    return fmt::format(
        "WITH c AS (SELECT {} AS k FROM {} {} LIMIT {}), p AS (SELECT {} AS k FROM {}) SELECT (SELECT COUNT(*) FROM "
        "c) AS child_rows, (SELECT COUNT(k) FROM c) AS child_values, (SELECT COUNT(*) FROM c LEFT JOIN p ON c.k = "
        "p.k WHERE c.k IS NOT NULL AND p.k IS NULL) AS orphans, (SELECT COUNT(*) FROM p) AS parent_rows, (SELECT "
        "COUNT(DISTINCT k) FROM p) AS parent_distinct, (SELECT COUNT(*) - COUNT(k) FROM p) AS parent_nulls",
        quote_identifier_part(platform, child_column), quote_name_parts(platform, child_table), sample,
        kProfileRowLimit, quote_identifier_part(platform, parent_column), quote_name_parts(platform, parent_table));
}

// Columns are looked up by name, so their order in the result does not matter. When a name occurs
// twice, the first one is used.
Outcome read_key_profile_row(std::span<const std::string> columns, std::span<const std::optional<std::string>> row) {
    const auto count = [&](std::string_view field) -> std::uint64_t {
        const auto column = std::ranges::find_if(
            columns, [&](const std::string& name) { return base::ascii_equal_ignoring_case(name, field); });
        if (column == columns.end()) return 0;
        const auto index = static_cast<std::size_t>(column - columns.begin());
        // A row may be shorter than the column list, so the index is checked before the cell is
        // read.
        if (index >= row.size() || !row[index]) return 0;
        return read_count(*row[index]);
    };
    // `error` stays empty because a row to read means that the query ran.
    return Outcome{
        .child_rows = count("child_rows"),
        .child_values = count("child_values"),
        .orphans = count("orphans"),
        .parent_rows = count("parent_rows"),
        .parent_distinct = count("parent_distinct"),
        .parent_nulls = count("parent_nulls"),
        .error = {},
    };
}

// A key without child values gets weight 0 and no verdict, a unique parent with few orphans gets a
// positive weight, and all else is a violation. The detail text is built first and goes out with
// each of these results.
ProfileEvidence profile_evidence(const Outcome& outcome, double sample_pct) {
    // The separate null test matters: 100 rows with 99 distinct keys and 1 null satisfy the sum,
    // yet the key is not valid. An empty parent is not unique either.
    const bool unique = outcome.parent_rows > 0 && outcome.parent_nulls == 0 &&
                        outcome.parent_rows == outcome.parent_distinct + outcome.parent_nulls;
    const auto parent_text = unique ? std::string("the parent key is unique and never null")
                                    : fmt::format("the parent key is not unique ({} distinct in {} rows, {} null)",
                                                  outcome.parent_distinct, outcome.parent_rows, outcome.parent_nulls);
    // The share is taken of the child's non-null values, not of its rows: 60 orphans in 1000
    // values give 6.0. With no values it is 0, which avoids a division by zero.
    const double orphan_share = outcome.child_values > 0 ? static_cast<double>(outcome.orphans) * 100.0 /
                                                               static_cast<double>(outcome.child_values)
                                                         : 0.0;
    // The percentage is printed as passed in, not clamped, so the caller has to pass the one the
    // statement used.
    auto detail =
        fmt::format("sampled {} rows ({}%): {} values, {} with no parent ({:.1f}%); {}", outcome.child_rows,
                    plain_percent(sample_pct), outcome.child_values, outcome.orphans, orphan_share, parent_text);
    ProfileEvidence result{.evidence = {.signal = "profile", .weight = 0, .detail = std::move(detail)}};
    // Must come before the verdict: without child values neither orphans nor a non-unique parent
    // say anything about this key.
    if (outcome.child_values == 0) return result;
    // Exactly 5 percent still passes: 50 orphans in 1000 values give weight 0.5, and none give
    // 0.8. The unrounded share is compared, so 5.04 is a violation although the detail prints 5.0.
    if (unique && orphan_share <= 5.0) {
        result.evidence.weight = outcome.orphans == 0 ? 0.8 : 0.5;
        return result;
    }
    // The weight stays 0 here; the flag alone carries the contradiction.
    result.violated = true;
    return result;
}

} // namespace quav::core::assess
