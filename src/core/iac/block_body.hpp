// Where the body of a Terraform or Bicep block ends: the brace that closes the one the block
// opened, not counting braces inside strings or comments.
#pragma once

#include <cstddef>
#include <string_view>

namespace quav::core::iac {

enum class BlockSyntax {
    terraform, // strings in double quotes; comments after "#" or "//" and between "/*" and "*/"
    bicep,     // strings in single quotes ("'''" for many lines); comments after "//", "/*" to "*/"
};

// The text from just after an opening brace up to its closing brace, or to the end of the text
// when the block never closes.
[[nodiscard]] std::string_view block_body(std::string_view rest, BlockSyntax syntax);

} // namespace quav::core::iac
