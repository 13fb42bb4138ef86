#include "app/connector_states.hpp"

#include "base/installed.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quav::app {

namespace {

// Constant-initialised, so it is empty, not unmade, whenever another file's start-up reaches it.
constinit base::Installed<std::span<const ConnectorStateKind* const>> installed{"the connectors' state slots"};

} // namespace

void install_connector_states(std::span<const ConnectorStateKind* const> kinds) { installed.install(kinds); }

ConnectorStates::ConnectorStates() {
    for (const ConnectorStateKind* kind : installed.get()) states_.emplace_back(kind, kind->make());
}

void* ConnectorStates::find(const ConnectorStateKind& kind) const {
    const auto found =
        std::ranges::find(states_, &kind, &std::pair<const ConnectorStateKind*, std::shared_ptr<void>>::first);
    if (found == states_.end()) {
        // A connector's room reached a state no list names: a fault of the build, with no caller
        // to hand a failure to, as a read of a table nothing installed.
        std::fprintf(stderr, "%.*s has no slot in the installed list (app/command_table/connector_states.cpp)\n",
                     static_cast<int>(kind.name.size()), kind.name.data());
        std::abort();
    }
    return found->second.get();
}

} // namespace quav::app
