#include "core/dbt/dbt_selection.hpp"

#include <algorithm>
#include <charconv>

namespace quav::core::dbt {
namespace {

constexpr std::size_t kMaxWalkSteps = 64;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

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

const std::string* property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    return found == element.properties.end() ? nullptr : &found->second;
}

// dbt's own default method is the fqn: "staging" picks every node in models/staging, and
// "my_project.staging" the same with the package named. Each selector part must match the
// fqn part at its place; the selector may start at the package or just after it.
bool fqn_prefix_matches(std::string_view selector, const std::vector<std::string>& fqn) {
    if (fqn.empty() || selector.empty()) return false;
    const auto parts = split_on(selector, '.');
    const auto matches_from = [&](std::size_t offset) {
        if (fqn.size() < offset + parts.size()) return false;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (!wildcard_match_ci(parts[i], fqn[offset + i])) return false;
        return true;
    };
    return matches_from(0) || matches_from(1);
}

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
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), depth);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return depth;
}

Operators parse_operators(std::string_view text) {
    Operators found;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits < text.size() && text[digits] == '+') {
        found.ancestors = true;
        found.ancestor_depth = depth_of(text.substr(0, digits));
        text.remove_prefix(digits + 1);
    }
    std::size_t tail = text.size();
    while (tail > 0 && text[tail - 1] >= '0' && text[tail - 1] <= '9') --tail;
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
    const auto* unique_id = property(element, "dbt.unique_id");
    if (unique_id == nullptr) return std::nullopt;
    const std::string_view id(*unique_id);
    const std::string_view type = id.substr(0, id.find('.'));
    if (type != "model" && type != "seed" && type != "snapshot") return std::nullopt;
    DbtNode node;
    node.id = element.id;
    node.resource_type = std::string(type);
    node.name = std::string(after_last_dot(id));
    node.tags = element.tags;
    if (const auto* path = property(element, "dbt.path")) node.path = *path;
    if (const auto* fqn = property(element, "dbt.fqn"); fqn != nullptr && !fqn->empty())
        for (const auto part : split_on(*fqn, '.')) node.fqn.emplace_back(part);
    return node;
}

DbtNodeGraph build_dbt_node_graph(const merge::ImportResult& result) {
    DbtNodeGraph graph;
    for (const auto& element : result.elements) {
        if (auto node = dbt_node_from_element(element)) {
            graph.node_ids.insert(node->id);
            graph.nodes.push_back(std::move(*node));
        }
    }
    for (const auto& link : result.relationships) {
        if (link.kind != vocabulary::RelKind::data_flow) continue;
        if (!graph.node_ids.contains(link.source) || !graph.node_ids.contains(link.target)) continue;
        graph.children[link.source].push_back(link.target);
        graph.parents[link.target].push_back(link.source);
    }
    return graph;
}

// Each "*" splits the pattern into pieces that must appear in order; matching the first piece
// at the start, the last at the end and each middle one at its leftmost place is exact for
// patterns whose only wildcard is "*", and it never backtracks, so "*a*a*a*b" over thousands of
// "a" costs a few scans instead of an exponential search.
bool wildcard_match_ci(std::string_view pattern, std::string_view text) {
    const std::string lowered_pattern = lower_ascii(pattern);
    const std::string lowered_text = lower_ascii(text);
    const auto pieces = split_on(lowered_pattern, '*');
    const std::string_view subject(lowered_text);
    if (pieces.size() == 1) return subject == pieces.front();
    const std::string_view head = pieces.front();
    const std::string_view last = pieces.back();
    if (subject.size() < head.size() + last.size()) return false;
    if (!subject.starts_with(head) || !subject.ends_with(last)) return false;
    std::size_t position = head.size();
    const std::size_t end = subject.size() - last.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty()) continue;
        const auto at = subject.substr(0, end).find(piece, position);
        if (at == std::string_view::npos) return false;
        position = at + piece.size();
    }
    return true;
}

bool dbt_node_matches(std::string_view core, const DbtNode& node) {
    if (const auto colon = core.find(':'); colon != std::string_view::npos) {
        const std::string_view method = core.substr(0, colon);
        std::string_view value = core.substr(colon + 1);
        if (method == "tag")
            return std::ranges::any_of(node.tags, [&](const std::string& tag) { return wildcard_match_ci(value, tag); });
        if (method == "fqn") return wildcard_match_ci(after_last_dot(value), node.name) || fqn_prefix_matches(value, node.fqn);
        if (method == "path") {
            while (value.ends_with('/')) value.remove_suffix(1);
            if (value.empty()) return true;
            std::string path = node.path;
            std::ranges::replace(path, '\\', '/');
            return std::string_view(path).starts_with(value);
        }
        return false;
    }
    if (wildcard_match_ci(core, node.name)) return true;
    if (core.find('.') != std::string_view::npos && wildcard_match_ci(after_last_dot(core), node.name)) return true;
    return fqn_prefix_matches(core, node.fqn);
}

bool match_dbt_selector(std::string_view selector, std::string_view name, const std::vector<std::string>& tags,
                        std::string_view path) {
    DbtNode node;
    node.name = std::string(name);
    node.tags = tags;
    node.path = std::string(path);
    return dbt_node_matches(selector, node);
}

IdSet walk_lineage(const DbtNodeGraph& graph, const IdSet& start, LineageLinks links,
                   std::optional<std::size_t> depth) {
    const auto& map = links == LineageLinks::parents ? graph.parents : graph.children;
    IdSet result = start;
    std::vector<std::string> frontier(start.begin(), start.end());
    const std::size_t steps = std::min(depth.value_or(kMaxWalkSteps), kMaxWalkSteps);
    for (std::size_t step = 0; step < steps && !frontier.empty(); ++step) {
        std::vector<std::string> next;
        for (const auto& id : frontier) {
            const auto found = map.find(id);
            if (found == map.end()) continue;
            for (const auto& linked : found->second)
                if (result.insert(linked).second) next.push_back(linked);
        }
        frontier = std::move(next);
    }
    return result;
}

IdSet resolve_selector(const DbtNodeGraph& graph, std::string_view part) {
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t' || part.front() == '\n' || part.front() == '\r'))
        part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\n' || part.back() == '\r'))
        part.remove_suffix(1);
    const bool at_mark = part.starts_with('@');
    while (part.starts_with('@')) part.remove_prefix(1);
    const Operators operators = parse_operators(part);

    IdSet base;
    for (const auto& node : graph.nodes)
        if (dbt_node_matches(operators.core, node)) base.insert(node.id);
    IdSet result = base;
    if (operators.ancestors)
        result.merge(walk_lineage(graph, base, LineageLinks::parents, operators.ancestor_depth));
    if (operators.descendants)
        result.merge(walk_lineage(graph, base, LineageLinks::children, operators.descendant_depth));
    if (at_mark) {
        const IdSet below = walk_lineage(graph, base, LineageLinks::children, std::nullopt);
        result.merge(walk_lineage(graph, below, LineageLinks::parents, std::nullopt));
    }
    return result;
}

IdSet resolve_selectors(const DbtNodeGraph& graph, const std::vector<std::string>& selectors) {
    IdSet result;
    for (const auto& selector : selectors) {
        const auto parts = split_on(selector, ',');
        IdSet picked = resolve_selector(graph, parts.front());
        for (std::size_t i = 1; i < parts.size() && !picked.empty(); ++i) {
            const IdSet other = resolve_selector(graph, parts[i]);
            std::erase_if(picked, [&](const std::string& id) { return !other.contains(id); });
        }
        result.merge(picked);
    }
    return result;
}

IdSet all_node_ids(const DbtNodeGraph& graph) { return graph.node_ids; }

bool command_fits_node(std::string_view command, const DbtNode& node) {
    if (command == "run") return node.resource_type == "model";
    if (command == "seed") return node.resource_type == "seed";
    if (command == "snapshot") return node.resource_type == "snapshot";
    return true;
}

} // namespace quav::core::dbt
