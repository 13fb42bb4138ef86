// Calls through the dispatcher as a door makes them, waiting for the one reply.
#pragma once

#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/edit/op_reader.hpp"
#include "core/model/document.hpp"
#include "core/model/model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>

namespace quav::app::commands::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The reply's JSON with its keys in the order they were written.
using OrderedJson = nlohmann::ordered_json;

inline platform::CommandReply call(Dispatcher& dispatcher, std::string command, std::string args = "{}") {
    // Shared with the worker: a reply that comes after the wait gave up must not write into a
    // promise that left this frame.
    auto promise = std::make_shared<std::promise<platform::CommandReply>>();
    auto future = promise->get_future();
    dispatcher.invoke(std::move(command), std::move(args),
                      [promise](platform::CommandReply reply) { promise->set_value(std::move(reply)); });
    // Only a guard against a reply that never comes: a debug build reading a 100 MB argument
    // on a loaded machine has taken over 30 s.
    if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "no reply";
        return {};
    }
    return future.get();
}

// Fails the test unless the call succeeded; returns the reply parsed in writing order.
inline OrderedJson call_ok(Dispatcher& dispatcher, std::string command, std::string args = "{}") {
    auto reply = call(dispatcher, command, std::move(args));
    EXPECT_TRUE(reply.ok) << command << ": " << reply.body;
    if (!reply.ok) return OrderedJson();
    return OrderedJson::parse(reply.body);
}

inline std::vector<std::string> keys_of(const OrderedJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// A model with two tables on one view: small enough to read, big enough for every edit reply.
inline core::model::Model two_table_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "tbl-1", "kind": "table", "name": "Orders"},
        {"id": "tbl-2", "kind": "table", "name": "Customers"}
      ],
      "relationships": [{"id": "rel-3", "kind": "references", "source": "tbl-1", "target": "tbl-2"}],
      "views": [{"id": "view-4", "name": "Tables", "viewpoint": "data_model",
                 "nodes": [{"element": "tbl-1", "x": 0, "y": 0}, {"element": "tbl-2", "x": 300, "y": 0}]}]
    })");
    EXPECT_TRUE(model.has_value()) << (model ? "" : core::model::fmt_core_error(model.error()));
    return model ? std::move(*model) : core::model::Model{};
}

// The states, the handle and the dispatcher as main assembles them.
struct App {
    explicit App(core::model::Model model = two_table_model()) : states(std::move(model)) {}
    AppStates states;
    AppHandle app;
    Dispatcher dispatcher{states, app, 2};
};

} // namespace quav::app::commands::testing
