/*
 * Joins locals, tags and trailing query texts into one tree-sitter query and turns its matches
 * over a syntax tree into tags ordered by where each name ends. The configuration is built once
 * and records what each pattern and capture means; a run then feeds the cursor's matches to a
 * collector and takes its result at the end. A match's pattern index picks its route: locals
 * patterns maintain a stack of scopes, tags patterns fill a sorted queue, trailing patterns hand
 * out raw captures. The scope stack carries over between matches, so they must be added in cursor
 * order.
 */
#include "core/code/tagging.hpp"

#include <algorithm>

namespace quav::core::code {
namespace {

// Holds either a capture id or a string; is_capture says which of the two fields is meaningful.
struct PredicateStep {
    bool is_capture = false;
    std::uint32_t capture = 0;
    std::string text;
};

// The predicates of one pattern, each as its list of steps (the operator name first).
std::vector<std::vector<PredicateStep>> predicate_calls(const TSQuery* query, std::uint32_t pattern) {
    std::uint32_t count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &count);
    std::vector<std::vector<PredicateStep>> calls;
    std::vector<PredicateStep> current;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TSQueryPredicateStep& step = steps[i];
        if (step.type == TSQueryPredicateStepTypeDone) {
            calls.push_back(std::move(current));
            // A moved-from vector has unspecified contents, so it is emptied explicitly before the
            // next call's steps are gathered.
            current.clear();
            continue;
        }
        PredicateStep out;
        if (step.type == TSQueryPredicateStepTypeCapture) {
            out.is_capture = true;
            out.capture = step.value_id;
        } else {
            std::uint32_t length = 0;
            const char* value = ts_query_string_value_for_id(query, step.value_id, &length);
            out.text.assign(value, length);
        }
        current.push_back(std::move(out));
    }
    return calls;
}

// Turns one call into a text comparison, or nullopt if it is not one; callers then skip it. At
// least three steps are needed: operator, capture and one argument, as in (#eq? @name "main").
std::optional<TextPredicate> text_predicate(const std::vector<PredicateStep>& call) {
    if (call.size() < 3 || call[0].is_capture || !call[1].is_capture) return std::nullopt;
    using Op = TextPredicate::Operator;
    const std::string& name = call[0].text;
    TextPredicate predicate;
    predicate.capture = call[1].capture;
    if (name == "eq?" || name == "not-eq?") {
        predicate.op = name == "eq?" ? Op::eq : Op::not_eq_;
        // The right-hand side is either another capture, looked up later in each match, or a
        // literal stored as the single entry of values.
        if (call[2].is_capture) predicate.other_capture = call[2].capture;
        else predicate.values.push_back(call[2].text);
        return predicate;
    }
    if (name == "match?" || name == "not-match?") {
        if (call[2].is_capture) return std::nullopt;
        predicate.op = name == "match?" ? Op::match : Op::not_match;
        // Compiling here means the regex is built once per query instead of once per match.
        auto pattern = base::Regex::compile(call[2].text);
        if (!pattern) return std::nullopt;
        predicate.pattern = std::move(*pattern);
        return predicate;
    }
    if (name == "any-of?" || name == "not-any-of?") {
        predicate.op = name == "any-of?" ? Op::any_of : Op::not_any_of;
        for (std::size_t i = 2; i < call.size(); ++i) predicate.values.push_back(call[i].text);
        return predicate;
    }
    return std::nullopt;
}

// Tests one captured text against one predicate. The match is passed along because eq? and not-eq?
// may compare with a second capture of the same match.
bool holds(const TextPredicate& predicate, std::string_view value, const TSQueryMatch& match, std::string_view text) {
    using Op = TextPredicate::Operator;
    switch (predicate.op) {
    case Op::eq:
    case Op::not_eq_: {
        // Stays false when the other capture is absent from the match, so eq? fails and not-eq?
        // holds in that case. If it was captured several times, the first node is the one
        // compared.
        bool equal = false;
        if (predicate.other_capture) {
            for (std::uint16_t i = 0; i < match.capture_count; ++i) {
                if (match.captures[i].index == *predicate.other_capture) {
                    equal = node_text(match.captures[i].node, text) == value;
                    break;
                }
            }
        } else {
            equal = value == predicate.values.front();
        }
        return predicate.op == Op::eq ? equal : !equal;
    }
    case Op::match: return predicate.pattern->matches_somewhere(value);
    case Op::not_match: return !predicate.pattern->matches_somewhere(value);
    case Op::any_of:
    case Op::not_any_of: {
        const bool found = std::ranges::find(predicate.values, value) != predicate.values.end();
        return predicate.op == Op::any_of ? found : !found;
    }
    }
    return true;
}

} // namespace

// The result is a view into text, so text must outlive it. A node reaching past the end gives an
// empty view: with 10 bytes of text, bytes 4 to 7 yield three characters, while 4 to 12 yield
// none.
std::string_view node_text(TSNode node, std::string_view text) {
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (start > end || end > text.size()) return {};
    return text.substr(start, end - start);
}

// Walks down from root towards node and returns the nodes passed, outermost first, without node
// itself: for root > a > b > node the result is root, a, b. It is empty when root is node.
std::vector<TSNode> ancestors_of(TSNode root, TSNode node) {
    std::vector<TSNode> line;
    if (root.id == node.id) return line;
    for (TSNode at = root;;) {
        line.push_back(at);
        const TSNode next = ts_node_child_with_descendant(at, node);
        // A null child means node does not lie below the current one; the walk ends there and
        // keeps the path collected so far.
        if (next.id == node.id || ts_node_is_null(next)) break;
        at = next;
    }
    return line;
}

// The result is indexed by pattern, so a pattern without text predicates still has its own empty
// list.
std::vector<std::vector<TextPredicate>> text_predicates_of(const TSQuery* query) {
    std::vector<std::vector<TextPredicate>> out(ts_query_pattern_count(query));
    for (std::uint32_t pattern = 0; pattern < out.size(); ++pattern) {
        for (const auto& call : predicate_calls(query, pattern)) {
            if (auto predicate = text_predicate(call)) out[pattern].push_back(std::move(*predicate));
        }
    }
    return out;
}

// The cursor does not evaluate text predicates itself, so every match has to pass through here.
// Each node under the predicate's capture must satisfy it: one failing node out of three rejects
// the match, while a capture missing from the match rejects nothing.
bool predicates_hold(const std::vector<TextPredicate>& predicates, const TSQueryMatch& match, std::string_view text) {
    for (const auto& predicate : predicates) {
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != predicate.capture) continue;
            if (!holds(predicate, node_text(match.captures[i].node, text), match, text)) return false;
        }
    }
    return true;
}

TagsConfiguration::~TagsConfiguration() {
    if (query_ != nullptr) ts_query_delete(query_);
}

// Returns null if the joined source does not compile or if a trailing text does not hold exactly
// one pattern.
std::unique_ptr<TagsConfiguration> TagsConfiguration::build(const TSLanguage* grammar, std::string_view tags,
                                                            std::string_view locals,
                                                            std::span<const std::string_view> trailing) {
    // Locals come first, as in tree-sitter's own tagging library: a pattern index below the
    // first tags pattern belongs to the locals query.
    std::string source(locals);
    // The newline ends a query comment on the last line of one text, which would otherwise swallow
    // the start of the next.
    source += '\n';
    // With 10 bytes of locals, tags start at 11. If tags has 20 bytes, trailing texts start at 32,
    // and a first trailing text of 5 bytes ends at 38, its newline included.
    const std::size_t tags_offset = source.size();
    source += tags;
    source += '\n';
    std::vector<std::size_t> trailing_ends;
    for (const auto text : trailing) {
        source += text;
        source += '\n';
        trailing_ends.push_back(source.size());
    }
    std::uint32_t error_offset = 0;
    TSQueryError error = TSQueryErrorNone;
    TSQuery* query =
        ts_query_new(grammar, source.data(), static_cast<std::uint32_t>(source.size()), &error_offset, &error);
    if (query == nullptr) return nullptr;

    std::unique_ptr<TagsConfiguration> config(new TagsConfiguration());
    // From here the configuration owns the query, so the early returns below release it through
    // the destructor.
    config->query_ = query;
    config->source_ = std::move(source);
    config->grammar_ = grammar;
    const std::uint32_t pattern_count = ts_query_pattern_count(query);
    // Stands if no pattern starts at or after tags_offset, which makes every pattern a locals
    // pattern.
    config->tags_pattern_index_ = pattern_count;
    for (std::uint32_t pattern = 0; pattern < pattern_count; ++pattern) {
        if (ts_query_start_byte_for_pattern(query, pattern) >= tags_offset) {
            config->tags_pattern_index_ = pattern;
            break;
        }
    }
    // The trailing texts are the last patterns, text i holding exactly pattern i of them.
    const std::size_t trailing_offset = tags_offset + tags.size() + 1;
    // Counts back from the last pattern while it starts in the trailing region, stopping at the
    // first tags pattern at the latest.
    config->trailing_pattern_index_ = pattern_count;
    while (config->trailing_pattern_index_ > config->tags_pattern_index_ &&
           ts_query_start_byte_for_pattern(query, config->trailing_pattern_index_ - 1) >= trailing_offset)
        --config->trailing_pattern_index_;
    if (pattern_count - config->trailing_pattern_index_ != trailing.size()) return nullptr;
    // The total alone is not enough: two patterns in one text and none in the next would add up
    // too. So pattern i must start inside text i's own half-open byte range.
    for (std::size_t i = 0; i < trailing.size(); ++i) {
        const std::size_t start =
            ts_query_start_byte_for_pattern(query, config->trailing_pattern_index_ + static_cast<std::uint32_t>(i));
        if (start < (i == 0 ? trailing_offset : trailing_ends[i - 1]) || start >= trailing_ends[i]) return nullptr;
    }

    const std::uint32_t capture_count = ts_query_capture_count(query);
    // Entries stay empty for captures that are neither a definition nor a reference, which is how
    // the collector tells them apart.
    config->named_captures_.resize(capture_count);
    for (std::uint32_t id = 0; id < capture_count; ++id) {
        std::uint32_t length = 0;
        const char* raw = ts_query_capture_name_for_id(query, id, &length);
        const std::string_view name(raw, length);
        if (name == "name") config->name_capture_ = id;
        else if (name == "doc") config->doc_capture_ = id;
        else if (name == "ignore") config->ignore_capture_ = id;
        else if (name == "local.scope") config->local_scope_capture_ = id;
        else if (name == "local.definition") config->local_definition_capture_ = id;
        else if (name.starts_with("definition.")) config->named_captures_[id] = NamedCapture{true, std::string(name.substr(11))};
        else if (name.starts_with("reference.")) config->named_captures_[id] = NamedCapture{false, std::string(name.substr(10))};
    }

    config->patterns_.resize(pattern_count);
    for (std::uint32_t pattern = 0; pattern < pattern_count; ++pattern) {
        TagPattern& info = config->patterns_[pattern];
        for (const auto& call : predicate_calls(query, pattern)) {
            if (call.empty() || call[0].is_capture) continue;
            const std::string& op = call[0].text;
            // The regex is the third step, after operator and capture. If it does not compile,
            // doc_strip stays unset and the docs are kept as written.
            if (op == "strip!" && call.size() == 3 && !call[2].is_capture) {
                if (auto strip = base::Regex::compile(call[2].text)) info.doc_strip = std::move(*strip);
            } else if ((op == "select-adjacent!" || op == "set-adjacent!") && call.size() == 3 && call[2].is_capture) {
                // The second capture is the node the docs must sit next to, as in
                // (#select-adjacent! @doc @definition.function).
                info.docs_adjacent_capture = call[2].capture;
            } else if (op == "is-not?" && call.size() == 2 && call[1].text == "local") {
                info.name_must_be_non_local = true;
            } else if (op == "set!" && call.size() == 3 && call[1].text == "local.scope-inherits") {
                // Any value other than the exact text "false" turns inheritance on.
                info.local_scope_inherits = call[2].text != "false";
            } else if (auto predicate = text_predicate(call)) {
                info.predicates.push_back(std::move(*predicate));
            }
        }
    }
    return config;
}

// The view points into the query's own storage, so it is valid no longer than this configuration.
std::string_view TagsConfiguration::capture_name(std::uint32_t id) const {
    std::uint32_t length = 0;
    const char* raw = ts_query_capture_name_for_id(query_, id, &length);
    return {raw, length};
}

// All state of a run lives in the local collector, so the configuration itself is unchanged. The
// text must be the source root was parsed from, since nodes are cut out of it by byte offset. With
// a null trailing, those captures are dropped.
std::vector<Tag> TagsConfiguration::generate(TSQueryCursor* cursor, TSNode root, std::string_view text,
                                             std::vector<TrailingCapture>* trailing) const {
    TagCollector collector(*this, text, trailing);
    ts_query_cursor_exec(cursor, query_, root);
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match)) collector.add(match);
    return collector.finish();
}

std::optional<std::uint32_t> TagsConfiguration::capture_id(std::string_view name) const {
    const std::uint32_t count = ts_query_capture_count(query_);
    for (std::uint32_t id = 0; id < count; ++id)
        if (capture_name(id) == name) return id;
    return std::nullopt;
}

// Compiles the whole source afresh and disables the patterns not listed, because disabling cannot
// be undone on a shared query. Pattern indexes and capture ids thus stay equal to those of the
// main query: with only pattern 2 enabled, its matches still report 2. The caller owns the
// returned query and must delete it.
TSQuery* TagsConfiguration::query_of_patterns(std::span<const std::uint32_t> patterns) const {
    std::uint32_t error_offset = 0;
    TSQueryError error = TSQueryErrorNone;
    TSQuery* query = ts_query_new(grammar_, source_.data(), static_cast<std::uint32_t>(source_.size()),
                                  &error_offset, &error);
    if (query == nullptr) return nullptr;
    const std::uint32_t count = ts_query_pattern_count(query);
    for (std::uint32_t pattern = 0; pattern < count; ++pattern)
        if (std::ranges::find(patterns, pattern) == patterns.end()) ts_query_disable_pattern(query, pattern);
    return query;
}

// The first scope spans the whole text and is never popped, so a definition outside every other
// scope still has a place to be recorded.
TagCollector::TagCollector(const TagsConfiguration& config, std::string_view text,
                           std::vector<TrailingCapture>* trailing)
    : config_(config), text_(text), trailing_(trailing),
      scopes_{{0, static_cast<std::uint32_t>(text.size()), false, {}}} {}

void TagCollector::add(const TSQueryMatch& match) {
    const TagsConfiguration& config = config_;
    const std::string_view text = text_;
    auto& scopes = scopes_;
    auto& queue = queue_;
    const TagPattern& info = config.patterns_[match.pattern_index];
    if (!predicates_hold(info.predicates, match, text)) return;
    if (match.pattern_index >= config.trailing_pattern_index_) {
        if (trailing_ == nullptr) return;
        // The index is made relative to the trailing texts: pattern 12 with the first trailing
        // pattern at 10 is reported as 2.
        for (std::uint16_t i = 0; i < match.capture_count; ++i)
            trailing_->push_back({match.pattern_index - config.trailing_pattern_index_, match.captures[i]});
        return;
    }

    std::uint32_t match_start = UINT32_MAX;
    for (std::uint16_t i = 0; i < match.capture_count; ++i)
        match_start = std::min(match_start, ts_node_start_byte(match.captures[i].node));
    // Scopes that ended before this match can no longer hold anything it names.
    while (scopes.size() > 1 && scopes.back().end <= match_start) scopes.pop_back();

    if (match.pattern_index < config.tags_pattern_index_) {
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            const std::uint32_t start = ts_node_start_byte(capture.node);
            const std::uint32_t end = ts_node_end_byte(capture.node);
            if (capture.index == config.local_scope_capture_) {
                scopes.push_back({start, end, info.local_scope_inherits, {}});
            } else if (capture.index == config.local_definition_capture_) {
                // Searches from the innermost scope outwards, and the first one enclosing the
                // definition takes the name. With scopes 0–100 and 10–50, a definition at 20–23
                // goes to the second.
                for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
                    if (scope->start <= start && scope->end >= end) {
                        scope->names.push_back(node_text(capture.node, text));
                        break;
                    }
                }
            }
        }
        return;
    }

    std::optional<TSNode> name_node;
    std::optional<TSNode> tag_node;
    std::optional<TSNode> adjacent_node;
    std::vector<TSNode> doc_nodes;
    const TagsConfiguration::NamedCapture* named = nullptr;
    bool ignored = false;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        const TSQueryCapture& capture = match.captures[i];
        // Kept apart from the chain below, as is the named capture test after it, because one node
        // can be both the adjacent node and the definition.
        if (capture.index == info.docs_adjacent_capture) adjacent_node = capture.node;
        if (capture.index == config.ignore_capture_) {
            ignored = true;
            // The ignored node takes the place of the name, so its byte range becomes the key in
            // the queue.
            name_node = capture.node;
        } else if (capture.index == config.name_capture_) {
            name_node = capture.node;
        } else if (capture.index == config.doc_capture_) {
            doc_nodes.push_back(capture.node);
        }
        if (capture.index < config.named_captures_.size() && config.named_captures_[capture.index]) {
            tag_node = capture.node;
            named = &*config.named_captures_[capture.index];
        }
    }
    if (!name_node) return;
    const std::uint32_t name_start = ts_node_start_byte(*name_node);
    const std::uint32_t name_end = ts_node_end_byte(*name_node);

    QueuedTag queued;
    queued.pattern = match.pattern_index;
    queued.tag.name_start = name_start;
    queued.tag.name_end = name_end;
    if (tag_node && !ignored) {
        if (ts_node_has_error(*name_node)) return;
        if (info.name_must_be_non_local) {
            const std::string_view name = node_text(*name_node, text);
            bool is_local = false;
            // Scopes not enclosing the name are passed over. The search ends at the first
            // enclosing scope that does not inherit: a name defined in 0–100 but used inside a
            // non-inheriting 10–50 counts as non-local, and its tag is kept.
            for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
                if (scope->start > name_start || scope->end < name_end) continue;
                if (std::ranges::find(scope->names, name) != scope->names.end()) {
                    is_local = true;
                    break;
                }
                if (!scope->inherits) break;
            }
            if (is_local) return;
        }
        // Only the comments in an unbroken run of lines right above the adjacent node count.
        std::size_t first_doc = 0;
        if (adjacent_node && !doc_nodes.empty()) {
            first_doc = doc_nodes.size();
            std::uint32_t start_row = ts_node_start_point(*adjacent_node).row;
            while (first_doc > 0) {
                const TSNode& doc = doc_nodes[first_doc - 1];
                // For a definition on row 10, a comment on row 9 is kept and moves the limit to
                // row 9; one ending on row 7 then stops the walk, since 8 is less than 9.
                if (ts_node_end_point(doc).row + 1 < start_row) break;
                --first_doc;
                start_row = ts_node_start_point(doc).row;
            }
        }
        for (std::size_t i = first_doc; i < doc_nodes.size(); ++i) {
            const std::string_view content = node_text(doc_nodes[i], text);
            std::string cleaned = info.doc_strip ? info.doc_strip->remove_all(content) : std::string(content);
            if (!queued.tag.docs) queued.tag.docs = std::move(cleaned);
            else *queued.tag.docs += "\n" + cleaned;
        }
        // The tag's range is widened where needed so that it includes the name even if that lies
        // outside the tagged node.
        queued.tag.start_byte = std::min(ts_node_start_byte(*tag_node), name_start);
        queued.tag.end_byte = std::max(ts_node_end_byte(*tag_node), name_end);
        queued.tag.is_definition = named->is_definition;
        queued.tag.syntax_type = named->syntax_type;
    } else if (ignored) {
        // Queued without tag data so that it holds the name's place against later patterns; finish
        // leaves it out.
        queued.ignored = true;
    } else {
        return;
    }

    // Ordering by end first, then start, gives the output order, and the binary search relies on
    // the queue keeping it.
    const auto key = [](const QueuedTag& q) { return std::pair{q.tag.name_end, q.tag.name_start}; };
    const auto at = std::ranges::lower_bound(queue, std::pair{name_end, name_start}, {}, key);
    if (at != queue.end() && key(*at) == std::pair{name_end, name_start}) {
        // One entry remains per name range, and the lower pattern index wins: with pattern 3
        // queued, pattern 5 is dropped while pattern 1 replaces it. Ignored entries compete by the
        // same rule.
        if (at->pattern > queued.pattern) *at = std::move(queued);
        return;
    }
    queue.insert(at, std::move(queued));
}

// Moves the tags out of the queue, so it is meant to be called once, after the last match.
std::vector<Tag> TagCollector::finish() {
    std::vector<Tag> tags;
    tags.reserve(queue_.size());
    for (auto& queued : queue_) {
        if (!queued.ignored) tags.push_back(std::move(queued.tag));
    }
    return tags;
}

} // namespace quav::core::code
