// Our tagging layer over tree-sitter queries: a tags query (and a locals query) turned into
// definition and reference tags, behaving as tree-sitter's own tagging library does: captures
// "name", "doc", "ignore", "definition.*", "reference.*", "local.scope", "local.definition";
// text predicates (#eq?, #not-eq?, #match?, #not-match?, #any-of?); "#strip!" on docs;
// "#select-adjacent!" and "#set-adjacent!" (docs only from comments right above the
// definition); "#is-not? local"; names inside a syntax error skipped; one tag per name range,
// the lower pattern winning; tags yielded in name order. Included only by the walk's files.
#pragma once

#include "base/regex.hpp"

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

struct Tag {
    // The definition or reference node's range, widened to hold the name.
    std::uint32_t start_byte = 0;
    std::uint32_t end_byte = 0;
    std::uint32_t name_start = 0;
    std::uint32_t name_end = 0;
    bool is_definition = false;
    // The word after "definition." or "reference." ("function", "call", ...).
    std::string syntax_type;
    std::optional<std::string> docs;
};

// A capture of a match of one of the patterns appended after the tags query (see build).
struct TrailingCapture {
    // Counted from the first appended pattern.
    std::uint32_t pattern = 0;
    TSQueryCapture capture{};
};

struct TextPredicate {
    enum class Operator : std::uint8_t { eq, not_eq_, match, not_match, any_of, not_any_of };
    Operator op = Operator::eq;
    std::uint32_t capture = 0;
    // A second capture to compare with, else the texts below.
    std::optional<std::uint32_t> other_capture;
    std::vector<std::string> values;
    std::optional<base::Regex> pattern;
};

struct TagPattern {
    std::optional<base::Regex> doc_strip;
    std::optional<std::uint32_t> docs_adjacent_capture;
    bool name_must_be_non_local = false;
    bool local_scope_inherits = true;
    std::vector<TextPredicate> predicates;
};

class TagsConfiguration {
public:
    // None when the joined query does not compile on the grammar. Each trailing text is one
    // pattern appended after the tags, so that one pass over the tree serves them too; none as
    // well when a trailing text does not make exactly one pattern of its own.
    [[nodiscard]] static std::unique_ptr<TagsConfiguration> build(const TSLanguage* grammar, std::string_view tags,
                                                                  std::string_view locals,
                                                                  std::span<const std::string_view> trailing = {});
    ~TagsConfiguration();
    TagsConfiguration(const TagsConfiguration&) = delete;
    TagsConfiguration& operator=(const TagsConfiguration&) = delete;

    // Every tag of the tree, in name order; ignored names and error names left out. The captures
    // of the trailing patterns' matches whose text predicates hold go to trailing, in the
    // cursor's order (match by match, each match's captures in order).
    [[nodiscard]] std::vector<Tag> generate(TSQueryCursor* cursor, TSNode root, std::string_view text,
                                            std::vector<TrailingCapture>* trailing = nullptr) const;

    [[nodiscard]] bool has_trailing() const { return trailing_pattern_index_ < patterns_.size(); }
    [[nodiscard]] std::string_view capture_name(std::uint32_t id) const;
    [[nodiscard]] std::optional<std::uint32_t> capture_id(std::string_view name) const;
    // The index of the tags text's first pattern and of the first trailing pattern.
    [[nodiscard]] std::uint32_t tags_pattern_index() const { return tags_pattern_index_; }
    [[nodiscard]] std::uint32_t trailing_pattern_index() const { return trailing_pattern_index_; }
    [[nodiscard]] std::uint32_t pattern_count() const { return static_cast<std::uint32_t>(patterns_.size()); }
    // The same query with every pattern but the given ones disabled, so that its matches carry
    // this configuration's pattern and capture numbers; the caller deletes it. Null when it
    // does not compile again.
    [[nodiscard]] TSQuery* query_of_patterns(std::span<const std::uint32_t> patterns) const;

private:
    friend class TagCollector;
    TagsConfiguration() = default;

    struct NamedCapture {
        bool is_definition = false;
        std::string syntax_type;
    };

    TSQuery* query_ = nullptr;
    std::string source_;
    const TSLanguage* grammar_ = nullptr;
    std::uint32_t tags_pattern_index_ = 0;
    std::uint32_t trailing_pattern_index_ = 0;
    std::vector<TagPattern> patterns_;
    // Per capture id: what the capture means to the tagging layer.
    std::vector<std::optional<NamedCapture>> named_captures_;
    std::optional<std::uint32_t> name_capture_;
    std::optional<std::uint32_t> doc_capture_;
    std::optional<std::uint32_t> ignore_capture_;
    std::optional<std::uint32_t> local_scope_capture_;
    std::optional<std::uint32_t> local_definition_capture_;
};

// Turns matches of a configuration's patterns into tags, wherever the matches come from: its
// own query cursor, or a walk that finds a pattern's matches by the nodes' kinds and hands them
// over with the configuration's pattern and capture numbers.
class TagCollector {
public:
    TagCollector(const TagsConfiguration& config, std::string_view text, std::vector<TrailingCapture>* trailing);
    void add(const TSQueryMatch& match);
    // The tags in name order (see TagsConfiguration::generate).
    [[nodiscard]] std::vector<Tag> finish();

private:
    struct LocalScope {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        bool inherits = true;
        std::vector<std::string_view> names;
    };
    struct QueuedTag {
        Tag tag;
        std::uint32_t pattern = 0;
        bool ignored = false;
    };

    const TagsConfiguration& config_;
    std::string_view text_;
    std::vector<TrailingCapture>* trailing_;
    std::vector<LocalScope> scopes_;
    // Kept sorted by the name range (end, then start), which is also the order tags come out.
    std::vector<QueuedTag> queue_;
};

// Whether every text predicate of the pattern holds for the match.
[[nodiscard]] bool predicates_hold(const std::vector<TextPredicate>& predicates, const TSQueryMatch& match,
                                   std::string_view text);

// The text predicates of each pattern of a query (the others, such as #strip!, are left out).
[[nodiscard]] std::vector<std::vector<TextPredicate>> text_predicates_of(const TSQuery* query);

// The source text of a node; empty when the range falls outside the text.
[[nodiscard]] std::string_view node_text(TSNode node, std::string_view text);

// The nodes above node, the root first and node's parent last: what ts_node_parent gives step by
// step, found in one descent, where each ts_node_parent searches down from the root again.
[[nodiscard]] std::vector<TSNode> ancestors_of(TSNode root, TSNode node);

// Calls visit with each child of node in order, stepping a cursor (reset to node; its memory is
// reused) from one child to the next: ts_node_child(i) walks from the first child for each i.
template <class Visit>
void for_each_child(TSTreeCursor& cursor, TSNode node, Visit&& visit) {
    ts_tree_cursor_reset(&cursor, node);
    if (!ts_tree_cursor_goto_first_child(&cursor)) return;
    do visit(ts_tree_cursor_current_node(&cursor));
    while (ts_tree_cursor_goto_next_sibling(&cursor));
}

// A tree cursor that deletes itself.
class NodeCursor {
public:
    explicit NodeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
    ~NodeCursor() { ts_tree_cursor_delete(&cursor_); }
    NodeCursor(const NodeCursor&) = delete;
    NodeCursor& operator=(const NodeCursor&) = delete;
    [[nodiscard]] TSTreeCursor& get() { return cursor_; }

private:
    TSTreeCursor cursor_;
};

} // namespace quav::core::code
