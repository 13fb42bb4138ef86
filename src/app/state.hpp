// The shared state objects: every value that lives from start-up to exit and that commands
// reach from more than one thread, each behind its own lock.
//
// A command locks one object for one step (`lock()` returns the guard) and writes its reply
// after letting go. C++ locks know no poisoning: a command that threw while holding a lock has
// left the value as it was at that moment, and the next command goes on from there, which is
// exactly how the document is meant to survive one failed command.
//
// The objects are members of one `AppStates`, made once in `main`, so a second object of
// a type that is already there cannot be made at all, and no command can run before all exist.
#pragma once

#include "app/connector_states.hpp"
#include "core/draft/document_state.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quav::platform {
class McpListener;
}

namespace quav::app {

template <class T>
class StateObject {
public:
    // Holds the lock for as long as it lives; reach the value through it.
    class Guard {
    public:
        explicit Guard(StateObject& object) : lock_(object.mutex_), value_(&object.value_) {}
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    StateObject() = default;
    explicit StateObject(T value) : value_(std::move(value)) {}
    StateObject(const StateObject&) = delete;
    StateObject& operator=(const StateObject&) = delete;

    [[nodiscard]] Guard lock() { return Guard(*this); }

private:
    std::mutex mutex_;
    T value_;
};

// The open document: model, undo and redo history, file path, open draft, revision, dirty flag.
using AppState = StateObject<core::draft::DocumentState>;

// The running MCP endpoint; none while it is stopped.
struct McpServer {
    std::string token; // never written anywhere
    std::uint16_t port = 0;
    std::shared_ptr<platform::McpListener> listener;
};
using McpSlot = std::optional<McpServer>;
using McpState = StateObject<McpSlot>;

struct AppStates {
    // The document starts on `model`, clean, with nothing to undo or redo and no path.
    explicit AppStates(core::model::Model model);

    AppState document;
    McpState mcp;
    // The connectors' own states (the Databricks workspace, the Snowflake account, the
    // language-model keys and the assistant's conversation), one per installed slot; each
    // connector's room reaches its own.
    ConnectorStates connectors;
};

} // namespace quav::app
