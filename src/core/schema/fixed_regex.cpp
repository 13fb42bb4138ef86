/*
 * Compiles a pattern or ends the process; the pattern is printed with an explicit length because a
 * string_view need not end in a null character.
 */
#include "core/schema/fixed_regex.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quav::core::schema {

base::Regex compile_fixed(std::string_view pattern) {
    auto compiled = base::Regex::compile(pattern);
    if (!compiled) {
        std::fprintf(stderr, "schema pattern does not compile: %s\n%.*s\n", compiled.error().text().c_str(),
                     static_cast<int>(pattern.size()), pattern.data());
        std::abort();
    }
    return std::move(*compiled);
}

} // namespace quav::core::schema
