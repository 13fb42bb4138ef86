// The tags of a language whose tags and variable patterns are simple enough to be read off the
// nodes' kinds: one walk over the tree finds their matches, and a query cursor is left only the
// patterns that stand at the top of a file, held to that depth. The cursor over the whole tree
// checks every pattern at every node and costs about half a parse; the walk's matches go
// through the same collector as the cursor's, so the tags and the variables are the same.
// Included only by the walk's files.
#pragma once

#include "core/code/language.hpp"
#include "core/code/tagging.hpp"

#include <tree_sitter/api.h>

#include <memory>
#include <string_view>
#include <vector>

namespace quav::core::code {

class KindTags {
public:
    // None when the language has no walk of its own, or when its configuration is not made of the
    // patterns the walk knows (then the configuration's own cursor serves).
    [[nodiscard]] static std::unique_ptr<KindTags> prepare(Language language, const TagsConfiguration& config);
    ~KindTags();
    KindTags(const KindTags&) = delete;
    KindTags& operator=(const KindTags&) = delete;

    // What config.generate gives for the tree.
    [[nodiscard]] std::vector<Tag> generate(TSQueryCursor* cursor, TSNode root, std::string_view text,
                                            std::vector<TrailingCapture>* trailing) const;

    struct Symbols;

private:
    KindTags() = default;

    Language language_ = Language::python;
    const TagsConfiguration* config_ = nullptr;
    std::unique_ptr<Symbols> symbols_;
    // The patterns left to the cursor, with the configuration's numbers; null when none are.
    TSQuery* top_query_ = nullptr;
};

} // namespace quav::core::code
