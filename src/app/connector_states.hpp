// What each connector keeps for the run (the workspace or account signed in to), held by the
// program's state without knowing its type. A connector's own room names its state with a
// `ConnectorSlot` and reaches it through that slot; app/command_table, which includes every
// connector, installs the list of slots when the program starts, as it installs the command
// table, and each `AppStates` makes one state per slot. So the state's room includes no
// connector's, and a new connector adds its slot to that list, not a member here.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app {

// One connector's state: what it is called in a failure, and how an empty one is made.
struct ConnectorStateKind {
    std::string_view name;
    std::shared_ptr<void> (*make)();
};

template <class T>
std::shared_ptr<void> make_connector_state() {
    return std::make_shared<T>();
}

// The typed handle a connector's room keeps (an inline constant, one object in the program);
// its kind is what the installed list names.
template <class T>
struct ConnectorSlot {
    ConnectorStateKind kind;
    constexpr explicit ConnectorSlot(std::string_view name) : kind{name, &make_connector_state<T>} {}
};

// The list app/command_table installs; every `AppStates` made after reads it.
void install_connector_states(std::span<const ConnectorStateKind* const> kinds);

class ConnectorStates {
public:
    // One empty state for every installed slot.
    ConnectorStates();

    // The state of `slot`; a slot left out of the installed list stops the program with its name.
    template <class T>
    [[nodiscard]] T& of(const ConnectorSlot<T>& slot) const {
        return *static_cast<T*>(find(slot.kind));
    }

private:
    [[nodiscard]] void* find(const ConnectorStateKind& kind) const;

    std::vector<std::pair<const ConnectorStateKind*, std::shared_ptr<void>>> states_;
};

} // namespace quav::app
