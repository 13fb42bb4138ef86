/*
 * Works out which nodes of an import a dbt selector picks. build_dbt_node_graph turns the elements
 * and their data_flow links into nodes known by position, with sorted key lists for quick lookup.
 * A selector is then split at its commas, each part is matched through those lists and widened
 * along the lineage, and the outcome is kept as one mark per node position. marked_ids turns the
 * marks into ids at the end, so marks are only meaningful with the graph they were made from.
 * dbt_node_matches answers the same matching question for a single node without the lists.
 */
#include "core/dbt/dbt_selection.hpp"

#include "base/unicode_text.hpp"
#include "core/model/dbt_property_keys.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

namespace quav::core::dbt {
namespace {

// A ceiling on both walks, also over a depth the selector gives: "100+orders" climbs 64 steps,
// "3+orders" climbs 3.
constexpr std::size_t kMaxWalkSteps = 64;

// Only A to Z change, so lower-casing keeps the length of a text, which build_dbt_node_graph
// relies on when it cuts the package off a joined fqn.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Gives at least one part, which lets callers take the first without a check: "" gives one empty
// part and "a,,b" gives "a", "" and "b". The parts point into `text` and live no longer than it
// does.
std::vector<std::string_view> split_on(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string_view after_last_dot(std::string_view text) {
    const auto dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// The view points into the element's own property, so the element must outlive it.
std::optional<std::string_view> property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

// The first place at or after `from` where `piece` stands in `text`, letters compared without case.
std::size_t find_ci(std::string_view text, std::string_view piece, std::size_t from) {
    if (piece.size() > text.size()) return std::string_view::npos;
    for (std::size_t at = from; at + piece.size() <= text.size(); ++at)
        if (base::ascii_equal_ignoring_case(text.substr(at, piece.size()), piece)) return at;
    return std::string_view::npos;
}

// dbt's own default method is the fqn: "staging" picks every node in models/staging, and
// "my_project.staging" the same with the package named. Each selector part must match the
// fqn part at its place; the selector may start at the package or just after it.
bool fqn_prefix_matches(std::string_view selector, const std::vector<std::string>& fqn) {
    if (fqn.empty() || selector.empty()) return false;
    // With the fqn p, staging, orders, the selector "staging" fails at offset 0 against "p" and
    // matches at offset 1. Reaching the end of the selector is enough, whatever fqn parts remain,
    // and that is how a folder picks the nodes beneath it.
    const auto matches_from = [&](std::size_t offset) {
        std::size_t place = offset;
        std::size_t start = 0;
        for (;;) {
            const auto dot = selector.find('.', start);
            const auto part =
                selector.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
            // A selector with more parts than the fqn has left does not match.
            if (place >= fqn.size() || !wildcard_match_ci(part, fqn[place])) return false;
            if (dot == std::string_view::npos) return true;
            start = dot + 1;
            ++place;
        }
    };
    return matches_from(0) || matches_from(1);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// The entries whose key begins with `head`, and so every entry a pattern with that literal
// head can match: a run of the sorted list.
template <class Visit>
void each_with_prefix(const std::vector<DbtIndexEntry>& entries, std::string_view head, Visit visit) {
    // The binary search needs `entries` sorted by key, as build_dbt_node_graph leaves them. An
    // empty head starts at the first entry and visits the whole list.
    auto at = std::ranges::lower_bound(entries, head, std::less<>{},
                                       [](const DbtIndexEntry& entry) -> std::string_view { return entry.first; });
    for (; at != entries.end() && std::string_view(at->first).starts_with(head); ++at) visit(*at);
}

// Marks the nodes whose lower-cased key `wildcard_match_ci` matches with `pattern`: the key
// must begin with the pattern's text before its first "*", lower-cased.
void mark_pattern(const std::vector<DbtIndexEntry>& entries, std::string_view pattern, NodeMarks& marks) {
    const auto star = pattern.find('*');
    const std::string head = lowered(pattern.substr(0, star));
    each_with_prefix(entries, head, [&](const DbtIndexEntry& entry) {
        // Without a "*" the head is the whole pattern, so a key that begins with it and has the
        // same length equals it: "order" visits "orders" but does not mark it.
        if (star == std::string_view::npos ? entry.first.size() == head.size()
                                           : wildcard_match_ci(pattern, entry.first))
            marks[entry.second] = 1;
    });
}

// The parts before a "*" match fqn parts whole and the part holding it begins with its head,
// so a node the selector picks from either place has a joined key beginning with the
// selector's text before its first "*"; those candidates are then matched part by part.
void mark_fqn_prefix(const DbtNodeGraph& graph, std::string_view selector, NodeMarks& marks) {
    // fqn_prefix_matches refuses an empty selector anyway; leaving here saves a visit to every
    // entry, since any key begins with an empty head.
    if (selector.empty()) return;
    const std::string head = lowered(selector.substr(0, selector.find('*')));
    for (const auto* entries : {&graph.index.fqns, &graph.index.fqns_in_package})
        each_with_prefix(*entries, head, [&](const DbtIndexEntry& entry) {
            // The key only yields candidates: "stag" reaches "staging.orders", and the comparison
            // by parts then refuses it because "stag" is not the whole part. Nodes already marked
            // skip that comparison.
            if (marks[entry.second] == 0 && fqn_prefix_matches(selector, graph.nodes[entry.second].fqn))
                marks[entry.second] = 1;
        });
}

// Marks what `dbt_node_matches` answers yes for, through the index.
void mark_matching(const DbtNodeGraph& graph, std::string_view core, NodeMarks& marks) {
    // The rules here and in dbt_node_matches have to change together. The lists hold lower-cased
    // names, tags and fqns, while paths keep their case.
    const DbtNodeIndex& index = graph.index;
    if (const auto colon = core.find(':'); colon != std::string_view::npos) {
        const std::string_view method = core.substr(0, colon);
        std::string_view value = core.substr(colon + 1);
        if (method == "tag") {
            mark_pattern(index.tags, value, marks);
        } else if (method == "fqn") {
            mark_pattern(index.names, after_last_dot(value), marks);
            mark_fqn_prefix(graph, value, marks);
        } else if (method == "path") {
            while (value.ends_with('/')) value.remove_suffix(1);
            // A plain comparison of leading characters, so "path:models/sta" also picks what lies
            // in models/staging. An empty value, as left by "path:/", marks every node.
            each_with_prefix(index.paths, value, [&](const DbtIndexEntry& entry) { marks[entry.second] = 1; });
        }
        // Text with a colon is never tried as a name, so a method other than the three above marks
        // nothing.
        return;
    }
    mark_pattern(index.names, core, marks);
    // Only the text after the last dot is compared here: "p.orders" marks the nodes named orders,
    // whatever stands before the dot.
    if (core.find('.') != std::string_view::npos) mark_pattern(index.names, after_last_dot(core), marks);
    mark_fqn_prefix(graph, core, marks);
}

// A depth without a value means the selector set no limit, and it counts only when the flag beside
// it is true. `core` points into the text that was parsed.
struct Operators {
    bool ancestors = false;
    std::optional<std::size_t> ancestor_depth;
    bool descendants = false;
    std::optional<std::size_t> descendant_depth;
    std::string_view core;
};

// No digits, or more than fit a count, mean no limit.
std::optional<std::size_t> depth_of(std::string_view digits) {
    std::size_t depth = 0;
    if (digits.empty()) return std::nullopt;
    // "0" is a real depth, not a missing one: the walk then takes no step and only the matched
    // nodes stay.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), depth);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return depth;
}

// "2+orders+1" first loses "2+", giving ancestors to depth 2, then "+1", giving descendants to
// depth 1, and leaves "orders" as the core.
Operators parse_operators(std::string_view text) {
    Operators found;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Digits count as a depth only when a "+" follows them, so a name such as "2024_orders" stays
    // whole.
    if (digits < text.size() && text[digits] == '+') {
        found.ancestors = true;
        found.ancestor_depth = depth_of(text.substr(0, digits));
        text.remove_prefix(digits + 1);
    }
    std::size_t tail = text.size();
    while (tail > 0 && text[tail - 1] >= '0' && text[tail - 1] <= '9') --tail;
    // The front is cut off before this test, so a lone "+" is read as ancestors of an empty core
    // and not as both directions.
    if (tail > 0 && text[tail - 1] == '+') {
        found.descendants = true;
        found.descendant_depth = depth_of(text.substr(tail));
        text = text.substr(0, tail - 1);
    }
    found.core = text;
    return found;
}

} // namespace

std::optional<DbtNode> dbt_node_from_element(const model::Element& element) {
    const auto unique_id = property(element, model::kDbtUniqueId);
    if (!unique_id) return std::nullopt;
    const std::string_view id(*unique_id);
    // "model.p.orders" gives the type "model" here and the name "orders" below. Elements of other
    // types give no node and so cannot be selected.
    const std::string_view type = id.substr(0, id.find('.'));
    if (type != "model" && type != "seed" && type != "snapshot") return std::nullopt;
    DbtNode node;
    node.id = element.id;
    node.resource_type = std::string(type);
    node.name = std::string(after_last_dot(id));
    node.tags = element.tags;
    if (const auto path = property(element, model::kDbtPath)) node.path = *path;
    // Splitting an empty text would give one empty part; skipping it leaves the fqn empty, which
    // fqn_prefix_matches refuses outright.
    if (const auto fqn = property(element, model::kDbtFqn); fqn && !fqn->empty())
        for (const auto part : split_on(*fqn, '.')) node.fqn.emplace_back(part);
    return node;
}

DbtNodeGraph build_dbt_node_graph(const merge::ImportResult& result) {
    DbtNodeGraph graph;
    std::unordered_map<std::string_view, std::size_t> positions;
    for (const auto& element : result.elements) {
        if (auto node = dbt_node_from_element(element)) {
            graph.node_ids.insert(node->id);
            graph.nodes.push_back(std::move(*node));
        }
    }
    // The keys are views of the ids inside graph.nodes, so this waits until the vector is
    // complete: a later push_back could move the strings and leave the views dangling. For a
    // repeated id the first position is kept.
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) positions.emplace(graph.nodes[i].id, i);
    // Sized before the links are read, because both lists are indexed by position without a check.
    // A node without links keeps an empty list.
    graph.upstream.resize(graph.nodes.size());
    graph.downstream.resize(graph.nodes.size());
    for (const auto& id : graph.node_ids) graph.in_id_order.push_back(positions.at(id));
    DbtNodeIndex& index = graph.index;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const DbtNode& node = graph.nodes[i];
        index.names.emplace_back(lowered(node.name), i);
        for (const auto& tag : node.tags) index.tags.emplace_back(lowered(tag), i);
        std::string path = node.path;
        // Stored with forward slashes so that a path selector written that way also finds Windows
        // paths.
        std::ranges::replace(path, '\\', '/');
        index.paths.emplace_back(std::move(path), i);
        if (node.fqn.empty()) continue;
        std::string joined;
        for (std::size_t part = 0; part < node.fqn.size(); ++part) {
            if (part > 0) joined += '.';
            joined += lowered(node.fqn[part]);
        }
        // "p.staging.orders" has a package of length 1, so the cut falls at 2 and leaves
        // "staging.orders". An fqn of the package alone has no dot after it; the minimum then
        // keeps the cut at the end, where substr gives an empty text instead of throwing.
        const auto package_end = std::min(joined.size(), node.fqn.front().size() + 1);
        index.fqns_in_package.emplace_back(joined.substr(package_end), i);
        // Comes after the line above because moving `joined` gives up its text.
        index.fqns.emplace_back(std::move(joined), i);
    }
    // each_with_prefix searches these lists by halves and would miss entries in unsorted ones.
    for (auto* entries : {&index.names, &index.tags, &index.paths, &index.fqns, &index.fqns_in_package})
        std::ranges::sort(*entries);
    for (const auto& link : result.relationships) {
        if (link.kind != vocabulary::RelKind::data_flow) continue;
        const auto source = positions.find(link.source);
        const auto target = positions.find(link.target);
        if (source == positions.end() || target == positions.end()) continue;
        // The same link is stored twice: by id for walk_lineage and by position for walk_marks.
        // Both forms must be filled together or the two walks would disagree.
        graph.children[link.source].push_back(link.target);
        graph.parents[link.target].push_back(link.source);
        graph.downstream[source->second].push_back(target->second);
        graph.upstream[target->second].push_back(source->second);
    }
    return graph;
}

// Each "*" splits the pattern into pieces that must appear in order; matching the first piece
// at the start, the last at the end and each middle one at its leftmost place is exact for
// patterns whose only wildcard is "*", and it never backtracks, so "*a*a*a*b" over thousands of
// "a" costs a few scans instead of an exponential search. Nothing is copied: a selector is
// matched against every node of a project for every step of every job.
bool wildcard_match_ci(std::string_view pattern, std::string_view text) {
    const auto first_star = pattern.find('*');
    if (first_star == std::string_view::npos) return base::ascii_equal_ignoring_case(pattern, text);
    const auto last_star = pattern.rfind('*');
    const std::string_view head = pattern.substr(0, first_star);
    const std::string_view last = pattern.substr(last_star + 1);
    // Keeps head and tail from sharing characters: "ab*ba" must not match "aba", though that text
    // begins with "ab" and ends with "ba". It also keeps the subtraction below from wrapping
    // around.
    if (text.size() < head.size() + last.size()) return false;
    if (!base::ascii_equal_ignoring_case(text.substr(0, head.size()), head) ||
        !base::ascii_equal_ignoring_case(text.substr(text.size() - last.size()), last))
        return false;
    // The tail is cut off so that a middle piece cannot use its characters: "a*b*b" on "ab" leaves
    // only "a" to search, and the middle "b" is not found.
    const std::string_view middle_text = text.substr(0, text.size() - last.size());
    std::size_t position = head.size();
    std::size_t start = first_star + 1;
    // With a single "*" the start already lies past the last star and the loop does not run.
    // Inside it a star is always found, and "**" gives an empty piece that is passed over.
    while (start <= last_star) {
        const auto star = pattern.find('*', start);
        const std::string_view piece = pattern.substr(start, star - start);
        if (!piece.empty()) {
            const auto at = find_ci(middle_text, piece, position);
            if (at == std::string_view::npos) return false;
            position = at + piece.size();
        }
        start = star + 1;
    }
    return true;
}

// Takes a selector already freed of "@", "+" and depths; these signs would be compared as part of
// the name.
bool dbt_node_matches(std::string_view core, const DbtNode& node) {
    if (const auto colon = core.find(':'); colon != std::string_view::npos) {
        const std::string_view method = core.substr(0, colon);
        std::string_view value = core.substr(colon + 1);
        if (method == "tag")
            return std::ranges::any_of(node.tags,
                                       [&](const std::string& tag) { return wildcard_match_ci(value, tag); });
        if (method == "fqn")
            return wildcard_match_ci(after_last_dot(value), node.name) || fqn_prefix_matches(value, node.fqn);
        if (method == "path") {
            while (value.ends_with('/')) value.remove_suffix(1);
            // "path:" and "path:/" match any node, even one without a path.
            if (value.empty()) return true;
            // Windows paths compare as if their backslashes were slashes, without a copy per node.
            if (node.path.size() < value.size()) return false;
            for (std::size_t i = 0; i < value.size(); ++i)
                if ((node.path[i] == '\\' ? '/' : node.path[i]) != value[i]) return false;
            return true;
        }
        return false;
    }
    if (wildcard_match_ci(core, node.name)) return true;
    if (core.find('.') != std::string_view::npos && wildcard_match_ci(after_last_dot(core), node.name)) return true;
    return fqn_prefix_matches(core, node.fqn);
}

bool match_dbt_selector(std::string_view selector, std::string_view name, const std::vector<std::string>& tags,
                        std::string_view path) {
    // The node has no fqn, so a folder name such as "staging" does not match here unless it is
    // also the node's name.
    DbtNode node;
    node.name = std::string(name);
    node.tags = tags;
    node.path = std::string(path);
    return dbt_node_matches(selector, node);
}

IdSet walk_lineage(const DbtNodeGraph& graph, const IdSet& start, LineageLinks links,
                   std::optional<std::size_t> depth) {
    const auto& map = links == LineageLinks::parents ? graph.parents : graph.children;
    // The start ids are part of the answer, including any the graph does not know; those simply
    // lead nowhere.
    IdSet result = start;
    std::vector<std::string> frontier(start.begin(), start.end());
    const std::size_t steps = std::min(depth.value_or(kMaxWalkSteps), kMaxWalkSteps);
    for (std::size_t step = 0; step < steps && !frontier.empty(); ++step) {
        std::vector<std::string> next;
        for (const auto& id : frontier) {
            const auto found = map.find(id);
            if (found == map.end()) continue;
            // Only ids not seen before go on to the next step, so a cycle ends and a shared
            // ancestor is followed once.
            for (const auto& linked : found->second)
                if (result.insert(linked).second) next.push_back(linked);
        }
        frontier = std::move(next);
    }
    return result;
}

namespace {

// Adds to `marks` what lies within `depth` steps of the marked nodes (none: 64 steps).
void walk_marks(NodeMarks& marks, const std::vector<std::vector<std::size_t>>& links,
                std::optional<std::size_t> depth) {
    // The same walk as walk_lineage, but over positions, which saves looking up and copying ids.
    // The marks double as the record of what was visited.
    std::vector<std::size_t> frontier;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i] != 0) frontier.push_back(i);
    const std::size_t steps = std::min(depth.value_or(kMaxWalkSteps), kMaxWalkSteps);
    for (std::size_t step = 0; step < steps && !frontier.empty(); ++step) {
        std::vector<std::size_t> next;
        for (const auto position : frontier)
            for (const auto linked : links[position])
                if (marks[linked] == 0) {
                    marks[linked] = 1;
                    next.push_back(linked);
                }
        frontier = std::move(next);
    }
}

NodeMarks resolve_part_marks(const DbtNodeGraph& graph, std::string_view part) {
    // Splitting "a, b" at the comma leaves a space before "b", which would otherwise be compared
    // as part of the name.
    while (!part.empty() &&
           (part.front() == ' ' || part.front() == '\t' || part.front() == '\n' || part.front() == '\r'))
        part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\n' || part.back() == '\r'))
        part.remove_suffix(1);
    // "@" is taken off before the "+" signs are read, so "@+orders" asks for both.
    const bool at_mark = part.starts_with('@');
    while (part.starts_with('@')) part.remove_prefix(1);
    const Operators operators = parse_operators(part);

    NodeMarks base(graph.nodes.size(), 0);
    mark_matching(graph, operators.core, base);
    NodeMarks result = base;
    const auto add = [&](const NodeMarks& more) {
        for (std::size_t i = 0; i < result.size(); ++i) result[i] |= more[i];
    };
    if (operators.ancestors) {
        // Both "+" walks start from the matched nodes and not from the growing result. With links
        // a to b, b to c and d to c, "+b+" gives a, b and c, but not d.
        NodeMarks up = base;
        walk_marks(up, graph.upstream, operators.ancestor_depth);
        add(up);
    }
    if (operators.descendants) {
        NodeMarks down = base;
        walk_marks(down, graph.downstream, operators.descendant_depth);
        add(down);
    }
    if (at_mark) {
        NodeMarks around = base;
        walk_marks(around, graph.downstream, std::nullopt);
        // Continues from the descendants just marked, so their other ancestors come in as well:
        // with the links above, "@b" gives a, b, c and d.
        walk_marks(around, graph.upstream, std::nullopt);
        add(around);
    }
    return result;
}

} // namespace

// Commas narrow and separate selectors add: {"tag:daily,orders", "other"} picks orders if it is
// tagged daily, and other besides. An empty list marks nothing; all_node_ids is the way to ask for
// everything.
NodeMarks resolve_selector_marks(const DbtNodeGraph& graph, const std::vector<std::string>& selectors) {
    NodeMarks result(graph.nodes.size(), 0);
    for (const auto& selector : selectors) {
        const auto parts = split_on(selector, ',');
        NodeMarks picked = resolve_part_marks(graph, parts.front());
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const NodeMarks other = resolve_part_marks(graph, parts[i]);
            for (std::size_t n = 0; n < picked.size(); ++n) picked[n] &= other[n];
        }
        for (std::size_t n = 0; n < result.size(); ++n) result[n] |= picked[n];
    }
    return result;
}

IdSet marked_ids(const DbtNodeGraph& graph, const NodeMarks& marks) {
    IdSet ids;
    // Going by in_id_order means ids are added in the order of the set, so the hint at its end
    // fits and no search is needed.
    for (const auto position : graph.in_id_order)
        if (marks[position] != 0) ids.emplace_hint(ids.end(), graph.nodes[position].id);
    return ids;
}

// Takes one part without splitting it, so a comma would be compared as part of the name;
// resolve_selectors handles whole selectors.
IdSet resolve_selector(const DbtNodeGraph& graph, std::string_view part) {
    return marked_ids(graph, resolve_part_marks(graph, part));
}

IdSet resolve_selectors(const DbtNodeGraph& graph, const std::vector<std::string>& selectors) {
    return marked_ids(graph, resolve_selector_marks(graph, selectors));
}

IdSet all_node_ids(const DbtNodeGraph& graph) { return graph.node_ids; }

bool command_fits_node(std::string_view command, const DbtNode& node) {
    if (command == "run") return node.resource_type == "model";
    if (command == "seed") return node.resource_type == "seed";
    if (command == "snapshot") return node.resource_type == "snapshot";
    // Any other command fits every node, as "build" needs. That includes "test", so whether a
    // command builds at all has to be settled before asking here.
    return true;
}

} // namespace quav::core::dbt
