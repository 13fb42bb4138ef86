// The walk's half of the shared-variable pass: the candidates read off a file's syntax tree while
// the walk still holds it. Included only by the walk's files.
#pragma once

#include "core/code/shared_variables.hpp"

#include <tree_sitter/api.h>

namespace quav::core::code {

// Once the file's definitions are final (their indices are what the candidates name).
[[nodiscard]] UseCandidates use_candidates(TSNode root, const FileIndex& file, std::string_view source);

} // namespace quav::core::code
