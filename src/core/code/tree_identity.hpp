// Two scanned folders with the same name make the same ids ("src:shop", "src:shop/app.py", ...),
// so a second scan merged into the model took the first tree's elements over and tagged the rest
// of the first tree "stale". A scan whose package id is held by a tree scanned from another
// folder moves to the next free slug instead: "shop-2", then "shop-3", ...
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/model.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace quav::core::code {

// The slug the scan's tree should use in `model`: its own when free or held by a tree of the
// same root, else the first "{slug}-{n}" (n from 2) that is.
[[nodiscard]] std::string free_tree_slug(const model::Model& model, std::string_view slug, std::string_view root);

// Moves every id of the import built on "src:{from}" (and its view "code-map:{from}") to `to`.
void move_tree_ids(merge::ImportResult& import, std::string_view from, std::string_view to);

// Both steps for a folder or repository scan, its package the import's first element with an id
// of the package's form; returns the slug used. The import is read as it stands, and `change`
// asked for it only when the tree moves: the caller keeps the import it was handed unchanged
// until then (to merge it again into a document that changed meanwhile).
std::string separate_same_named_tree(const model::Model& model, const merge::ImportResult& import,
                                     std::string_view root, const std::function<merge::ImportResult&()>& change);
inline std::string separate_same_named_tree(const model::Model& model, merge::ImportResult& import,
                                            std::string_view root) {
    return separate_same_named_tree(model, import, root, [&import]() -> merge::ImportResult& { return import; });
}

} // namespace quav::core::code
