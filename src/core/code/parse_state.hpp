// What a ParseContext holds; included only by the files of the walk.
#pragma once

namespace quav::core::code {

struct ParseState {};

} // namespace quav::core::code
