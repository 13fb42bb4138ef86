// The samples in Rust, C++ and Swift.
#include "core/code/sample_files.hpp"

#include <array>

namespace quav::core::code::samples {
namespace {

// The element count comes from the initializer, so a new file needs just a new entry. Each text
// runs to its closing )rs" mark, which must therefore not occur inside the sample. In this program
// Buffer::push drops a reading that fails is_valid, which accepts values above -40.0 up to and
// including 85.0. Of the three lines in main, 140.0 is dropped and two stay, short of the batch of
// 100, so the upload happens in the last flush, with 2 readings. flush returns early when empty,
// so an empty batch is never counted, and it uploads before it clears the items.
constexpr std::array kSensorIngest{
    SampleFile{"src/buffer.rs", R"rs(use crate::config::BATCH_SIZE;
use crate::sensor::Reading;

/// Readings waiting to go up, and how many batches have gone so far.
pub struct Buffer {
    items: Vec<Reading>,
    flushed: usize,
}

impl Buffer {
    pub fn new() -> Self {
        Buffer { items: Vec::new(), flushed: 0 }
    }

    pub fn push(&mut self, r: Reading) {
        if !r.is_valid() {
            return;
        }
        self.items.push(r);
        if self.items.len() >= BATCH_SIZE {
            self.flush();
        }
    }

    pub fn flush(&mut self) {
        if self.items.is_empty() {
            return;
        }
        upload(&self.items);
        self.items.clear();
        self.flushed += 1;
    }
}

fn upload(batch: &[Reading]) {
    println!("uploading {} readings", batch.len());
}
)rs"},
    SampleFile{"src/config.rs", R"rs(//! Limits shared by the sensor readings and the upload buffer.

/// How many readings go up in one upload.
pub const BATCH_SIZE: usize = 100;

/// The hottest reading a sensor can give; anything above it is a fault.
pub const MAX_CELSIUS: f64 = 85.0;
)rs"},
    SampleFile{"src/main.rs", R"rs(mod buffer;
mod config;
mod sensor;

use buffer::Buffer;
use sensor::Reading;

fn main() {
    let mut buf = Buffer::new();
    for line in ["kitchen 21.5", "attic 19.0", "boiler 140.0"] {
        if let Some(reading) = parse(line) {
            buf.push(reading);
        }
    }
    buf.flush();
}

fn parse(line: &str) -> Option<Reading> {
    let (name, value) = line.split_once(' ')?;
    Some(Reading::new(name, value.parse().ok()?))
}
)rs"},
    SampleFile{"src/sensor.rs", R"rs(use crate::config::MAX_CELSIUS;

/// One temperature reading from a named sensor.
pub struct Reading {
    pub sensor: String,
    pub celsius: f64,
}

impl Reading {
    pub fn new(sensor: &str, celsius: f64) -> Self {
        Reading { sensor: sensor.to_string(), celsius }
    }

    /// A reading is kept only when the sensor could have measured it.
    pub fn is_valid(&self) -> bool {
        self.celsius > -40.0 && self.celsius <= MAX_CELSIUS
    }
}
)rs"},
};

// match takes the bids in the order they were added and pairs each with the first ask it crosses.
// B1 at 101.0 crosses S1 at 100.5 but not S2 at 102.0, so main prints 1 trade and S2 stays in
// asks. The audit line is written before the erase calls because it still needs both ids, and the
// loop goes on from the iterator that bids.erase returns, since the old one is no longer valid.
// LimitOrder hands its limit to Order as the price, so the plain Order copy that add stores still
// compares on the limit.
constexpr std::array kTradingOrderBook{
    SampleFile{"include/audit.h", R"cpp(#pragma once

#include <string>

void audit_log(const std::string& what, const std::string& id);
)cpp"},
    SampleFile{"include/order.h", R"cpp(#pragma once

#include <string>

/// An order to buy or sell a quantity at a price.
class Order {
public:
    std::string id;
    double price;
    int quantity;
    bool buy;

    Order(std::string id, double price, int quantity, bool buy);

    bool crosses(const Order& other) const;
};

/// An order that trades only at its limit price or better.
class LimitOrder : public Order {
public:
    double limit;

    LimitOrder(std::string id, double limit, int quantity, bool buy);
};
)cpp"},
    SampleFile{"include/order_book.h", R"cpp(#pragma once

#include "order.h"

#include <vector>

/// Resting bids and asks, matched whenever a bid crosses an ask.
class OrderBook {
public:
    void add(const Order& order);
    int match();

    std::vector<Order> bids;
    std::vector<Order> asks;

private:
    int trades = 0;
};
)cpp"},
    SampleFile{"src/audit.cpp", R"cpp(#include "audit.h"

#include <iostream>

static int audit_entries = 0;

void audit_log(const std::string& what, const std::string& id) {
    audit_entries++;
    std::cout << audit_entries << ' ' << what << ' ' << id << '\n';
}
)cpp"},
    SampleFile{"src/main.cpp", R"cpp(#include "order_book.h"

#include <iostream>

int main() {
    OrderBook book;
    book.add(Order("B1", 101.0, 10, true));
    book.add(LimitOrder("S1", 100.5, 4, false));
    book.add(LimitOrder("S2", 102.0, 6, false));
    std::cout << book.match() << " trades\n";
    return 0;
}
)cpp"},
    SampleFile{"src/order.cpp", R"cpp(#include "order.h"

#include <utility>

Order::Order(std::string id, double price, int quantity, bool buy)
    : id(std::move(id)), price(price), quantity(quantity), buy(buy) {}

bool Order::crosses(const Order& other) const {
    if (buy == other.buy) return false;
    return buy ? price >= other.price : price <= other.price;
}

LimitOrder::LimitOrder(std::string id, double limit, int quantity, bool buy)
    : Order(std::move(id), limit, quantity, buy), limit(limit) {}
)cpp"},
    SampleFile{"src/order_book.cpp", R"cpp(#include "order_book.h"
#include "audit.h"

#include <algorithm>

void OrderBook::add(const Order& order) {
    (order.buy ? bids : asks).push_back(order);
    audit_log("add", order.id);
}

int OrderBook::match() {
    int matched = 0;
    for (auto bid = bids.begin(); bid != bids.end();) {
        auto ask = std::find_if(asks.begin(), asks.end(), [&](const Order& a) { return bid->crosses(a); });
        if (ask == asks.end()) {
            ++bid;
            continue;
        }
        audit_log("trade", bid->id + "/" + ask->id);
        asks.erase(ask);
        bid = bids.erase(bid);
        ++trades;
        ++matched;
    }
    return matched;
}
)cpp"},
};

// Session ties the other files together: begin must come before tick, because BluetoothMonitor
// gives 0 until connect has run and 120 to 160 afterwards. begin also empties the samples, so a
// session object can be used for a second workout. finish copies the samples into a Workout,
// stores it and prints the average, which is a whole-number division: 120 and 125 give 122, and an
// empty list gives 0 instead of dividing by zero. WorkoutStore appends first and then checks the
// limit, so the 501st workout pushes out the first and 500 remain.
constexpr std::array kFitnessTracker{
    SampleFile{"Sources/Tracker/HeartRateMonitor.swift", R"swift(import Foundation

/// Anything that can report the wearer's heart rate.
protocol HeartRateSource {
    func latest() -> Int
}

/// A chest strap paired over Bluetooth.
class BluetoothMonitor: HeartRateSource {
    var connected = false

    func connect() {
        connected = true
    }

    func latest() -> Int {
        return connected ? 120 + Int.random(in: 0...40) : 0
    }
}
)swift"},
    SampleFile{"Sources/Tracker/Session.swift", R"swift(import Foundation

/// One workout in progress, sampling the heart rate every few seconds.
class Session {
    var samples: [Int] = []
    let monitor = BluetoothMonitor()
    let store = WorkoutStore()

    func begin() {
        samples = []
        monitor.connect()
    }

    func tick() {
        samples.append(monitor.latest())
    }

    func finish(kind: String, minutes: Int) -> Workout {
        let workout = Workout(kind: kind, minutes: minutes, heartRates: samples)
        store.add(workout)
        print("Average heart rate: \(averageHeartRate(samples))")
        return workout
    }
}

func averageHeartRate(_ values: [Int]) -> Int {
    return values.isEmpty ? 0 : values.reduce(0, +) / values.count
}
)swift"},
    SampleFile{"Sources/Tracker/Workout.swift", R"swift(import Foundation

/// A finished workout as the store keeps it.
struct Workout {
    let kind: String
    let minutes: Int
    let heartRates: [Int]
}

/// A run, with distance.
class Activity {
    var name: String

    init(name: String) {
        self.name = name
    }
}

class Run: Activity {
    var kilometres = 0.0
}
)swift"},
    SampleFile{"Sources/Tracker/WorkoutStore.swift", R"swift(import Foundation

let maxStoredWorkouts = 500

/// Keeps finished workouts on the device, dropping the oldest past the limit.
class WorkoutStore {
    var workouts: [Workout] = []

    func add(_ workout: Workout) {
        workouts.append(workout)
        if workouts.count > maxStoredWorkouts {
            workouts.removeFirst()
        }
    }
}
)swift"},
};

} // namespace

// The tables have internal linkage, so other source files reach them through these functions. The
// span refers to the array itself and copies nothing; it stays valid because the array lasts as
// long as the program.
std::span<const SampleFile> sensor_ingest() { return kSensorIngest; }
// The span takes its length from the array, so files added to or removed from the table need no
// change here.
std::span<const SampleFile> trading_order_book() { return kTradingOrderBook; }
// Callers get read-only elements, in the order of the table, which is the order of the file paths.
std::span<const SampleFile> fitness_tracker() { return kFitnessTracker; }

} // namespace quav::core::code::samples
