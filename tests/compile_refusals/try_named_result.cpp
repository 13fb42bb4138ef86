// Must not compile: TRY on a named, non-const result would move its string out from under the
// name, and the read after it would find it empty.
#include "base/try.hpp"

#include <string>

std::expected<std::size_t, std::string> length_twice() {
    std::expected<std::string, std::string> name = std::string("orders");
    const std::string first = TRY(name);
    return first.size() + name->size();
}
