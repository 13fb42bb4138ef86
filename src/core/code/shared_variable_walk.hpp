// The walk's half of the shared-variable pass: the candidates read off a file's syntax tree while
// the walk still holds it. Included only by the walk's files.
#pragma once

#include "core/code/shared_variables.hpp"

#include <tree_sitter/api.h>

#include <vector>

namespace quav::core::code {

// A function-like definition of the file and the syntax node its tag names.
struct FunctionNode {
    TSNode node;
    std::size_t definition = 0;
};

// One walk over the file's tree once its definitions are final (their indices are what the
// candidates name): each function's local names, less its language's receiver words, become
// its definition's locals, and when candidates is given the candidates are put there. Walking
// every function's subtree for its names and then the whole tree again for the candidates cost
// two walks where one serves.
void walk_locals_and_candidates(TSNode root, std::vector<FunctionNode> functions, FileIndex& file,
                                std::string_view source, UseCandidates* candidates);

} // namespace quav::core::code
