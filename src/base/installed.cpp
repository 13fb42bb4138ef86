#include "base/installed.hpp"

#include <cstdio>
#include <cstdlib>

namespace quav::base {

void stop_uninstalled(std::string_view what) {
    // Before main, or deep in a command, there is no caller to hand a failure to: this is a
    // program linked without the library that makes the value, a fault of the build.
    std::fprintf(stderr, "%.*s was read before it was installed: the program was linked without its maker's start-up\n",
                 static_cast<int>(what.size()), what.data());
    std::abort();
}

} // namespace quav::base
