// A clock for the Databricks client whose waits return at once and move its time on, so a test
// can run a fifteen-minute statement poll in milliseconds and know how long it "waited".
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"

#include <atomic>
#include <memory>

namespace quav::testing {

class FakeClock final : public app::connectors::databricks::DbxClock {
public:
    Clock::time_point now() override { return Clock::time_point(Clock::duration(offset_.load())); }
    void sleep_for(Clock::duration duration) override {
        offset_ += duration.count();
        ++sleeps_;
    }
    [[nodiscard]] int sleeps() const { return sleeps_.load(); }

private:
    std::atomic<Clock::rep> offset_{0};
    std::atomic<int> sleeps_{0};
};

} // namespace quav::testing
