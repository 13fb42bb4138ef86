// A value a room reads and a room above it supplies when the program starts: the edit engine's
// table of every feature's operations, the dispatcher's table of every command. The room that
// reads cannot include the one that makes the value (that one includes it), and a definition
// left to the linker would tie the two rooms where no include shows it; so the room above
// installs the value from a start-up initialiser of its own, and its library's link line names
// that initialiser, so no program linking the library can go without it.
//
// Reading a slot nothing was installed in stops the program at once with the slot's name, rather
// than running on with an empty table and answering every operation or command as unknown.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace quav::base {

[[noreturn]] void stop_uninstalled(std::string_view what);

template <class T>
class Installed {
public:
    // `what` names the value in the message a read before installation stops with.
    constexpr explicit Installed(std::string_view what) : what_(what) {}

    void install(T value) { value_ = std::move(value); }

    [[nodiscard]] const T& get() const {
        if (!value_) stop_uninstalled(what_);
        return *value_;
    }

private:
    std::string_view what_;
    std::optional<T> value_;
};

} // namespace quav::base
