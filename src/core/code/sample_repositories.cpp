/*
 * Holds the list of sample repositories and answers two requests about it: scan one sample, or
 * fetch the text of one of its files. Some file tables are defined here and others come from
 * functions in the samples namespace, but all are joined into one static list that every function
 * reads through samples_in_order. The two lookups use different keys: a scan is asked for by the
 * sample's id, while a file text is asked for by a root id built from the sample's title. Results
 * refer back to the static list where they can, so its entries must stay in place for the whole
 * run. An unknown key gives an empty optional.
 */
#include "core/code/sample_repositories.hpp"

#include "core/code/code_text.hpp"
#include "core/code/sample_files.hpp"
#include "core/code/scan_pipeline.hpp"

#include <array>

namespace quav::core::code {
namespace {

// On the Python side a request goes from api.py to OrderService, which builds the order, saves it
// and only then notifies the customer. PriorityOrder adds its fee of 5 after tax: lines worth 20
// come to 24, and 29 with priority. OrderRepository.save returns the attempt number, so a
// first-time success is 0 and must be told apart from None, which means that every try failed. The
// global statements are needed because += would otherwise make the counters local and fail. The
// tax rate of 0.2 also stands in price.ts, so a change to one side alone makes the cart and order
// totals differ.
constexpr std::array kOrderService{
    SampleFile{"orders/api.py", R"py("""HTTP handlers."""
from .service import OrderService

service = OrderService("sqlite:///orders.db")


def post_order(request):
    body = request.json
    order = service.place_order(body["customer"], body["lines"], body.get("priority", False))
    return {"id": order.id, "total": order.total()}


def delete_order(request):
    order_id = request.args["id"]
    return service.cancel_order(order_id)
)py"},
    SampleFile{"orders/config.py", R"py("""Settings shared by the order modules."""
MAX_RETRIES = 3
TAX_RATE = 0.2
DEFAULT_CURRENCY = "USD"
)py"},
    SampleFile{"orders/db.py", R"py("""Database access."""
OPEN_CONNECTIONS = 0


class Database:
    """A connection to the order database."""

    def __init__(self, url):
        self.url = url

    def connect(self):
        global OPEN_CONNECTIONS
        OPEN_CONNECTIONS += 1
        return self.url

    def execute(self, sql, params=None):
        connection = self.connect()
        return run_query(connection, sql, params)


def run_query(url, sql, params):
    return [url, sql, params]
)py"},
    SampleFile{"orders/models.py", R"py("""Orders and their line items."""
from .config import TAX_RATE, DEFAULT_CURRENCY


class LineItem:
    def __init__(self, sku, price, quantity):
        self.sku = sku
        self.price = price
        self.quantity = quantity

    def subtotal(self):
        return self.price * self.quantity


class Order:
    """An order: new, then placed, then shipped or cancelled."""

    def __init__(self, customer_id):
        self.customer_id = customer_id
        self.currency = DEFAULT_CURRENCY
        self.items = []

    def add_item(self, sku, price, quantity):
        item = LineItem(sku, price, quantity)
        self.items.append(item)

    def total(self):
        net = sum(item.subtotal() for item in self.items)
        return net * (1 + TAX_RATE)


class PriorityOrder(Order):
    """An order shipped first, for a fixed fee."""

    def total(self):
        fee = 5
        return super().total() + fee
)py"},
    SampleFile{"orders/notifications.py", R"py("""Messages to customers."""
SENT_COUNT = 0


def notify(order, event):
    global SENT_COUNT
    SENT_COUNT += 1
    send_email(order.customer_id, "Your order is " + event)


def send_email(customer_id, text):
    return (customer_id, text)
)py"},
    SampleFile{"orders/repository.py", R"py("""Where orders are kept."""
from .db import Database
from .config import MAX_RETRIES


class OrderRepository:
    def __init__(self, url):
        self.db = Database(url)

    def save(self, order):
        for attempt in range(MAX_RETRIES):
            if self.db.execute("insert into orders values (?)", [order]):
                return attempt
        return None

    def find(self, order_id):
        rows = self.db.execute("select * from orders where id = ?", [order_id])
        return rows[0]
)py"},
    SampleFile{"orders/service.py", R"py("""Placing and cancelling orders."""
from .models import Order, PriorityOrder
from .repository import OrderRepository
from .notifications import notify


class OrderService:
    def __init__(self, url):
        self.repository = OrderRepository(url)

    def place_order(self, customer_id, lines, priority=False):
        order = PriorityOrder(customer_id) if priority else Order(customer_id)
        for sku, price, quantity in lines:
            order.add_item(sku, price, quantity)
        self.repository.save(order)
        notify(order, "placed")
        return order

    def cancel_order(self, order_id):
        order = self.repository.find(order_id)
        notify(order, "cancelled")
        return order
)py"},
    SampleFile{"web/src/api.ts", R"ts(export async function placeOrder(customer: string, lines: unknown[]) {
  const res = await fetch("/api/orders", { method: "POST", body: JSON.stringify({ customer, lines }) });
  return res.json();
}
)ts"},
    SampleFile{"web/src/cart.ts", R"ts(import { price } from './price';
import { placeOrder } from './api';

/** The shopper's cart, priced with tax and checked out in one call. */
export class Cart {
  items: { sku: string; price: number }[] = [];

  add(sku: string, amount: number) {
    this.items.push({ sku, price: amount });
  }

  total(): number {
    return price(this.items);
  }

  async checkout(customer: string) {
    return placeOrder(customer, this.items);
  }
}
)ts"},
    SampleFile{"web/src/price.ts", R"ts(/** The tax rate added to every cart. */
export const TAX = 0.2;

export function price(items: { price: number }[]): number {
  const net = items.reduce((sum, item) => sum + item.price, 0);
  return net * (1 + TAX);
}
)ts"},
};

// handleScan looks the parcel up, creates it if Get returns nil, which a Go map of pointers gives
// for a missing key, then advances and saves it. For P-1 the store starts empty, so the shipment
// begins as "created" and the event "scanned" moves it to "in transit"; the kind "delivered" is
// the one that leads to "delivered". Advance has a pointer receiver, without which its changes
// would be lost on a copy. Save and Get hold the same mutex until they return, because Go maps
// must not be read and written at the same time.
constexpr std::array kShipmentsGo{
    SampleFile{"cmd/tracker/main.go", R"go(package main

import (
	"time"

	"acme/tracker/internal/shipment"
	"acme/tracker/internal/store"
)

func main() {
	handleScan("P-1", "scanned")
}

func handleScan(id, kind string) {
	s := store.Get(id)
	if s == nil {
		s = &shipment.Shipment{ID: id, Status: "created"}
	}
	s.Advance(shipment.Event{Kind: kind, At: time.Now()})
	store.Save(s)
}
)go"},
    SampleFile{"internal/shipment/events.go", R"go(package shipment

import "time"

// Event is one scan of a parcel on its way.
type Event struct {
	Kind string
	At   time.Time
}

// Next gives the status the event moves a parcel to.
func (e Event) Next() Status {
	if e.Kind == "delivered" {
		return "delivered"
	}
	return "in transit"
}
)go"},
    SampleFile{"internal/shipment/shipment.go", R"go(package shipment

import "time"

// Status tells where a parcel is.
type Status string

// Shipment is one parcel and the scans it has had.
type Shipment struct {
	ID      string
	Status  Status
	Events  []Event
	Updated time.Time
}

// Advance records a scan and moves the status on.
func (s *Shipment) Advance(e Event) {
	s.Events = append(s.Events, e)
	s.Status = e.Next()
	s.Updated = e.At
}

// Delivered tells whether the parcel has arrived.
func (s *Shipment) Delivered() bool {
	return s.Status == "delivered"
}
)go"},
    SampleFile{"internal/store/store.go", R"go(package store

import (
	"sync"

	"acme/tracker/internal/shipment"
)

var (
	mu        sync.Mutex
	shipments = map[string]*shipment.Shipment{}
	writes    int
)

// Save keeps a shipment under its id.
func Save(s *shipment.Shipment) {
	mu.Lock()
	defer mu.Unlock()
	shipments[s.ID] = s
	writes++
}

// Get finds a shipment by its id.
func Get(id string) *shipment.Shipment {
	mu.Lock()
	defer mu.Unlock()
	return shipments[id]
}
)go"},
};

// LoanService.lend makes both checks before it changes anything, so a refused loan leaves the
// book, the member and the repository as they were. canBorrow compares with less-than: a member
// with 4 active loans may take a fifth, and with 5 is refused. After the checks the book is
// marked, the member's count goes up and the loan is recorded, and all three steps belong
// together. A new Book starts as not on loan, since Java sets boolean fields to false. Its
// constructor fills id and title itself because they are protected fields of Item, which has no
// constructor taking them.
constexpr std::array kLibraryJava{
    SampleFile{"src/main/java/com/library/model/Book.java", R"java(package com.library.model;

public class Book extends Item {
    private final String isbn;
    private boolean onLoan;

    public Book(String id, String title, String isbn) {
        this.id = id;
        this.title = title;
        this.isbn = isbn;
    }

    public boolean isOnLoan() {
        return onLoan;
    }

    public void setOnLoan(boolean value) {
        onLoan = value;
    }
}
)java"},
    SampleFile{"src/main/java/com/library/model/Item.java", R"java(package com.library.model;

/** Anything the library lends, known by its id and title. */
public abstract class Item {
    protected String id;
    protected String title;

    public String getTitle() {
        return title;
    }
}
)java"},
    SampleFile{"src/main/java/com/library/model/Member.java", R"java(package com.library.model;

public class Member {
    public static final int MAX_LOANS = 5;
    private final String name;
    private int activeLoans;

    public Member(String name) {
        this.name = name;
    }

    public boolean canBorrow() {
        return activeLoans < MAX_LOANS;
    }

    public void borrowed() {
        activeLoans++;
    }
}
)java"},
    SampleFile{"src/main/java/com/library/repo/LoanRepository.java", R"java(package com.library.repo;

import com.library.model.Book;
import com.library.model.Member;

/** Keeps the record of every loan. */
public class LoanRepository {
    private int saved;

    public void record(Member member, Book book) {
        write("insert into loans values (?, ?)");
        saved++;
    }

    private void write(String sql) {
        System.out.println(sql);
    }
}
)java"},
    SampleFile{"src/main/java/com/library/service/LoanService.java", R"java(package com.library.service;

import com.library.model.Book;
import com.library.model.Member;
import com.library.repo.LoanRepository;

/** Lends books to members who may still borrow. */
public class LoanService {
    private final LoanRepository repository = new LoanRepository();

    public boolean lend(Member member, Book book) {
        if (book.isOnLoan() || !member.canBorrow()) {
            return false;
        }
        book.setOnLoan(true);
        member.borrowed();
        repository.record(member, book);
        return true;
    }
}
)java"},
};

// Temperatures are whole tenths of a degree, so the target of 215 means 21.5. With a slack of 5
// the heater goes on below 210 and off above 220; from 210 to 220 neither branch runs and
// heater_on keeps its last value, which stops the relay from flickering around the target.
// sensor_read turns the raw 512 into 256, so here the heater stays off. relay_switch runs on every
// step, not just on a change, and counts the calls that ask for on. main.c gets sensor.h twice,
// once through control.h, so its include guard prevents a second definition of the struct.
constexpr std::array kThermostatC{
    SampleFile{"src/control.c", R"c(#include "control.h"
#include "relay.h"

#define HYSTERESIS 5

static int target_tenths = 200;
static int heater_on = 0;

void control_set_target(int tenths) {
    target_tenths = tenths;
}

/* Turns the heater on below the target and off above it, with some slack. */
void control_step(struct reading r) {
    if (r.tenths < target_tenths - HYSTERESIS) {
        heater_on = 1;
    } else if (r.tenths > target_tenths + HYSTERESIS) {
        heater_on = 0;
    }
    relay_switch(heater_on);
}
)c"},
    SampleFile{"src/control.h", R"c(#ifndef CONTROL_H
#define CONTROL_H

#include "sensor.h"

void control_set_target(int tenths);
void control_step(struct reading r);

#endif
)c"},
    SampleFile{"src/main.c", R"c(#include "control.h"
#include "sensor.h"

int main(void) {
    control_set_target(215);
    for (;;) {
        struct reading r = sensor_read();
        control_step(r);
    }
    return 0;
}
)c"},
    SampleFile{"src/relay.c", R"c(#include "relay.h"

static int switch_count = 0;

void relay_switch(int on) {
    switch_count = switch_count + (on ? 1 : 0);
}
)c"},
    SampleFile{"src/relay.h", R"c(#ifndef RELAY_H
#define RELAY_H

void relay_switch(int on);

#endif
)c"},
    SampleFile{"src/sensor.c", R"c(#include "sensor.h"

static int samples_taken = 0;

static int adc_raw(void) {
    return 512;
}

/* Reads the sensor once and converts the value to tenths of a degree. */
struct reading sensor_read(void) {
    struct reading r;
    r.tenths = adc_raw() / 2;
    r.at_ms = 0;
    samples_taken = samples_taken + 1;
    return r;
}
)c"},
    SampleFile{"src/sensor.h", R"c(#ifndef SENSOR_H
#define SENSOR_H

/* One reading: the temperature in tenths of a degree and when it was taken. */
struct reading {
    int tenths;
    long at_ms;
};

struct reading sensor_read(void);

#endif
)c"},
};

// The fixed order in which the samples are listed. Built on first use: the file tables live in
// other translation units, so a namespace-scope table could be read before it was filled.
std::span<const SampleRepository> samples_in_order() {
    // A function-local static is filled once, on the first call, and C++ makes that step safe when
    // several threads arrive together. Each entry gives the id, the title, the languages, a
    // description and the files. The id and the title both work as keys: scan_sample_repository
    // compares the id, and sample_file_text derives its root id from the title, so rewording a
    // title also changes the root id under which the files are found. Ids should be unique, and so
    // should the slugs of the titles, because both lookups stop at the first match.
    static const std::array kSamples{
        SampleRepository{
            "order-service", "Order service", "Python, TypeScript",
            "A Python order back end and a TypeScript shop front end: services, a repository, notifications "
            "and shared config.",
            kOrderService},
        SampleRepository{"notifications-js", "Notification API", "JavaScript",
                         "A Node.js API that queues messages and sends them by e-mail or SMS, with retries.",
                         samples::notification_api()},
        SampleRepository{"claims-csharp", "Insurance claims", "C#",
                         "A .NET claims service: models, a SQL repository behind an interface, and fraud rules.",
                         samples::insurance_claims()},
        SampleRepository{"library-java", "Library loans", "Java",
                         "Books, members and loans across model, repository and service packages.", kLibraryJava},
        SampleRepository{"shipments-go", "Shipment tracker", "Go",
                         "Parcels, scan events and an in-memory store guarded by a mutex.", kShipmentsGo},
        SampleRepository{"sensors-rust", "Sensor ingest", "Rust",
                         "Temperature readings validated, buffered and uploaded in batches.", samples::sensor_ingest()},
        SampleRepository{"inventory-lua", "Game inventory", "Lua",
                         "A game bag with items and weapons, using Lua tables and metatables as classes.",
                         samples::game_inventory()},
        SampleRepository{
            "shop-luau", "Roblox shop", "Luau",
            "A Roblox game shop in Rojo layout: typed Luau modules, server and client scripts, and requires "
            "by instance path.",
            samples::roblox_shop()},
        SampleRepository{"thermostat-c", "Thermostat firmware", "C",
                         "Embedded C: a sensor driver, a control loop with static state, and a relay.", kThermostatC},
        SampleRepository{"orderbook-cpp", "Trading order book", "C++",
                         "Orders, limit orders and a matching order book, with an audit log.",
                         samples::trading_order_book()},
        SampleRepository{"checkout-php", "Web shop checkout", "PHP",
                         "Products, a cart with tax, and a checkout that charges a payment gateway.",
                         samples::web_shop_checkout()},
        SampleRepository{"billing-ruby", "Subscription billing", "Ruby",
                         "Plans, subscriptions and invoices billed every month.", samples::subscription_billing()},
        SampleRepository{"rides-kotlin", "Ride booking", "Kotlin",
                         "Rides, surge pricing and a pool of drivers behind a booking service.",
                         samples::ride_booking()},
        SampleRepository{"sales-etl-scala", "Sales ETL job", "Scala",
                         "A nightly Spark-style job: read raw sales, apply cleaning rules, write daily totals.",
                         samples::sales_etl_job()},
        SampleRepository{"fitness-swift", "Fitness tracker", "Swift",
                         "An iOS workout session with a Bluetooth heart-rate monitor and a local store.",
                         samples::fitness_tracker()},
        SampleRepository{"forecast-r", "Sales forecast", "R",
                         "An R analysis that loads, cleans and forecasts monthly sales, split across scripts.",
                         samples::sales_forecast()},
    };
    // The span points into the static array; with an ordinary local array it would refer to memory
    // that is gone after the return.
    return kSamples;
}

} // namespace

// Gives other code the same list that the two lookups below search, so every id listed here can be
// scanned.
std::span<const SampleRepository> sample_repositories() { return samples_in_order(); }

// Finds the sample with exactly this id and runs its files through scan_sources. The scan is done
// anew on each call, as nothing is cached here.
std::optional<SampleScan> scan_sample_repository(std::string_view id) {
    for (const SampleRepository& sample : samples_in_order()) {
        // Skipping the entries that differ keeps the work below for the one match, after which the
        // function returns.
        if (sample.id != id) continue;
        std::vector<SourceFile> files;
        // The number of files is known, so one allocation is enough for the whole list.
        files.reserve(sample.files.size());
        // The scan works on SourceFile values, so path and text are copied into new strings and
        // the sample tables stay untouched. The conversions are spelled out because a string view
        // does not turn into a std::string by itself.
        for (const SampleFile& file : sample.files) files.push_back({std::string(file.path), std::string(file.text)});
        // The pointer is to the entry in the static list, since the loop variable is a reference;
        // taken from a copy it would dangle once the function returned. The last argument is a
        // callback that ignores the strings it is given.
        return SampleScan{&sample, scan_sources(sample.title, files, [](const std::string&) {})};
    }
    // Reached when no sample has the id, including when the id is empty, as no entry in the list
    // has an empty one.
    return std::nullopt;
}

// Finds one file's text from the root id of a sample and the path of the file. The result is a
// view of the text and not a copy, and an empty optional means that the sample or the path was not
// found.
std::optional<std::string_view> sample_file_text(std::string_view root_id, std::string_view path) {
    for (const SampleRepository& sample : samples_in_order()) {
        // The root id is "src:" followed by the slug of the title, not the sample's id: passing
        // "order-service" alone, without the prefix, matches nothing. It is built again for each
        // entry until one matches.
        if (root_id != "src:" + code_slug(sample.title)) continue;
        // Paths must match in full and in case, with forward slashes as in the tables, for example
        // "orders/db.py".
        for (const SampleFile& file : sample.files)
            if (file.path == path) return file.text;
        // The sample was found but has no such file, so the search ends here instead of trying the
        // same path in the other samples, where it could belong to a different program.
        // "src/config.js" and "src/config.rs" show how close such paths can be.
        return std::nullopt;
    }
    // No title gives this root id, which is also the outcome for a root that does not come from
    // the samples.
    return std::nullopt;
}

} // namespace quav::core::code
