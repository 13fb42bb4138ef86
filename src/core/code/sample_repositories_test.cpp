/*
 * Scans the built-in samples and compares the results with tables of relations, element ids and
 * descriptions written out here. A test usually goes through scanned(), which finds a sample by id
 * and checks its file count, and then through expect_links(), which looks for each promised
 * relation in the scan's output. Four samples have their tables in tests of their own. The others
 * get theirs from sample_cases(), which one loop pairs with sample_repositories() by position, so
 * both must keep the same order. The last two tests check descriptions on chosen elements and
 * parse each file directly with tree-sitter to catch syntax errors.
 */
#include "core/code/sample_repositories.hpp"

#include "core/code/code_text.hpp"
#include "core/code/grammar.hpp"

#include <tree_sitter/api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace quav::core::code {
namespace {

// One expected relation, read from source to target, and the direction counts. An extends link
// runs from the derived class to its base, and a writes link from the function to the variable, so
// swapping the two strings makes a different link that will not be found.
struct Link {
    vocabulary::RelKind kind;
    // Both ends hold full element ids by the time they reach expect_links(), such as
    // "src:order-service/orders/db.py#Database.connect". In the sample_cases() table they are
    // still relative and get their prefix later.
    std::string source;
    std::string target;
};

// Every promised relation stands among the scan's relationships; a sample's scan also warns of
// nothing.
void expect_links(const CodeScanResult& result, std::span<const Link> links) {
    // The streamed front() is evaluated only when the expectation fails, which means there is at
    // least one warning, so it is not called on an empty vector. It prints the first warning;
    // further ones are not shown.
    EXPECT_TRUE(result.stats.warnings.empty()) << result.stats.warnings.front();
    // This is a test for presence, not equality: the scan may hold relations that the table leaves
    // out, and neither order nor repetition matters. An empty span is valid and leaves just the
    // check for warnings.
    for (const Link& link : links) {
        // EXPECT rather than ASSERT lets the loop go on after a miss, so one run lists all the
        // absent links of a sample. Kind, source and target must match exactly and in the same
        // relationship; the failure message gives the two ids but not the kind.
        EXPECT_TRUE(std::ranges::any_of(
            result.import.relationships,
            [&](const auto& r) { return r.kind == link.kind && r.source == link.source && r.target == link.target; }))
            << link.source << " -> " << link.target;
    }
}

// Lets a test pass its table as a braced list. The list's backing array lives until the end of the
// calling expression, which is long enough for the span made over it, but the span must not be
// kept beyond the call.
void expect_links(const CodeScanResult& result, std::initializer_list<Link> links) {
    // Naming the span type picks the other overload, so this call does not come back to this
    // function.
    expect_links(result, std::span<const Link>(links.begin(), links.size()));
}

// The sample's scan, with its file count checked; an empty result when there is no such sample.
CodeScanResult scanned(std::string_view id, std::uint64_t files) {
    // Not const, because the result is moved out of it at the end.
    auto scan = scan_sample_repository(id);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // result. The failure is recorded here and the next line does the returning.
    EXPECT_TRUE(scan.has_value()) << id;
    // Without this return the lines below would read through an empty optional.
    if (!scan) return {};
    // The count comes from the scan's statistics, not from the sample's table, so a file that the
    // scan passed over shows up here even though the table still lists it.
    EXPECT_EQ(scan->result.stats.files, files) << id;
    // The scan is local and about to end, so its result is moved out instead of copying all the
    // elements and relationships.
    return std::move(scan->result);
}

// Covers a sample with two languages: Python under orders/ and TypeScript under web/src/. Its
// entry in sample_cases() has no links, so the relations it must show are listed only here.
TEST(SampleRepositories, OrderServiceScansCleanlyWithTheRelationsItShows) {
    const auto result = scanned("order-service", 10);
    // The package element comes first in the scan's elements, and its id is the prefix of the
    // other ids used in this test.
    EXPECT_EQ(result.import.elements.front().id, "src:order-service");
    using vocabulary::RelKind;
    // The prefix reaches into orders/, which is why the rows about web/src/ further down spell out
    // their ids in full.
    const std::string p = "src:order-service/orders/";
    // The rows mix the levels at which relations are recorded: depends_on joins whole files, while
    // the other kinds join definitions, written as the file id, "#" and the name. A member carries
    // its class as well, so Order.total in models.py becomes
    // "src:order-service/orders/models.py#Order.total".
    expect_links(result, {
        {RelKind::depends_on, p + "api.py", p + "service.py"},
        {RelKind::depends_on, p + "service.py", p + "models.py"},
        {RelKind::extends, p + "models.py#PriorityOrder", p + "models.py#Order"},
        {RelKind::calls, p + "service.py#OrderService.place_order", p + "notifications.py#notify"},
        {RelKind::calls, p + "notifications.py#notify", p + "notifications.py#send_email"},
        {RelKind::calls, p + "db.py#Database.execute", p + "db.py#Database.connect"},
        {RelKind::writes, p + "db.py#Database.connect", p + "db.py#OPEN_CONNECTIONS"},
        {RelKind::writes, p + "notifications.py#notify", p + "notifications.py#SENT_COUNT"},
        {RelKind::reads, p + "repository.py#OrderRepository.save", p + "config.py#MAX_RETRIES"},
        {RelKind::reads, p + "models.py#Order.total", p + "config.py#TAX_RATE"},
        {RelKind::uses, p + "models.py#Order.add_item", p + "models.py#LineItem"},
        {RelKind::depends_on, "src:order-service/web/src/cart.ts", "src:order-service/web/src/price.ts"},
        {RelKind::calls, "src:order-service/web/src/cart.ts#Cart.total", "src:order-service/web/src/price.ts#price"},
        {RelKind::reads, "src:order-service/web/src/price.ts#price", "src:order-service/web/src/price.ts#TAX"},
    });
    // The search projects each element to its id, so the key is the whole id and not the short
    // name "Order".
    const auto order = std::ranges::find(result.import.elements, p + "models.py#Order", &model::Element::id);
    // ASSERT ends the test here when the class is missing, because the next line dereferences the
    // iterator.
    ASSERT_NE(order, result.import.elements.end());
    EXPECT_EQ(order->description, "An order: new, then placed, then shipped or cancelled.");
}

// The functions of store.go have ids such as "store.go#Save", while methods carry their type, as
// in "events.go#Event.Next". The two forms must be kept apart when a row is added.
TEST(SampleRepositories, ShipmentTrackerLinksPackagesMethodsAndPackageVariables) {
    const auto result = scanned("shipments-go", 4);
    using vocabulary::RelKind;
    const std::string p = "src:shipment-tracker/";
    // Shipment.Advance and Event.Next stand in two files of the same directory. Go needs no import
    // between them, so that call has to be resolved across files without a depends_on link to
    // follow. In the writes row, "store.go#writes" is a variable that happens to share its name
    // with the relation kind.
    expect_links(result, {
        {RelKind::depends_on, p + "cmd/tracker/main.go", p + "internal/store/store.go"},
        {RelKind::depends_on, p + "internal/store/store.go", p + "internal/shipment/shipment.go"},
        {RelKind::calls, p + "cmd/tracker/main.go#main", p + "cmd/tracker/main.go#handleScan"},
        {RelKind::calls, p + "cmd/tracker/main.go#handleScan", p + "internal/store/store.go#Save"},
        {RelKind::calls, p + "cmd/tracker/main.go#handleScan", p + "internal/store/store.go#Get"},
        {RelKind::calls, p + "internal/shipment/shipment.go#Shipment.Advance", p + "internal/shipment/events.go#Event.Next"},
        {RelKind::writes, p + "internal/store/store.go#Save", p + "internal/store/store.go#writes"},
        {RelKind::reads, p + "internal/store/store.go#Get", p + "internal/store/store.go#shipments"},
    });
    // The method is looked up by its full id, which already contains the type's name; the parent
    // is then checked separately because it is a field of its own.
    const auto next = std::ranges::find(result.import.elements, p + "internal/shipment/events.go#Event.Next",
                                        &model::Element::id);
    // A missing method stops the test before the iterator is dereferenced.
    ASSERT_NE(next, result.import.elements.end());
    // Go declares a method outside the body of its type, so the nesting cannot be read off the
    // syntax. The parent must still be the type's element and not the file.
    EXPECT_EQ(next->parent, p + "internal/shipment/events.go#Event");
    EXPECT_EQ(next->description, "Next gives the status the event moves a parcel to.");
}

// Most of the calls start in LoanService.lend and end in classes of other packages, so they hold
// only if the receiver's class is worked out as well as the method's name. The call from record to
// write stays inside one class.
TEST(SampleRepositories, LibraryLoansLinksAcrossPackagesAndWithinOne) {
    const auto result = scanned("library-java", 5);
    using vocabulary::RelKind;
    // The prefix ends at the root package's directory, so each row starts with the directory of
    // its Java package: model, repo or service.
    const std::string p = "src:library-loans/src/main/java/com/library/";
    // Fields are named like methods, with their class in front: canBorrow reads Member.MAX_LOANS
    // and borrowed writes Member.activeLoans, both within Member.java.
    expect_links(result, {
        // Same package, no import: the base class is found in the directory.
        {RelKind::extends, p + "model/Book.java#Book", p + "model/Item.java#Item"},
        {RelKind::depends_on, p + "service/LoanService.java", p + "repo/LoanRepository.java"},
        {RelKind::depends_on, p + "repo/LoanRepository.java", p + "model/Member.java"},
        {RelKind::calls, p + "service/LoanService.java#LoanService.lend", p + "model/Book.java#Book.isOnLoan"},
        {RelKind::calls, p + "service/LoanService.java#LoanService.lend", p + "model/Member.java#Member.canBorrow"},
        {RelKind::calls, p + "service/LoanService.java#LoanService.lend", p + "repo/LoanRepository.java#LoanRepository.record"},
        {RelKind::calls, p + "repo/LoanRepository.java#LoanRepository.record", p + "repo/LoanRepository.java#LoanRepository.write"},
        {RelKind::reads, p + "model/Member.java#Member.canBorrow", p + "model/Member.java#Member.MAX_LOANS"},
        {RelKind::writes, p + "model/Member.java#Member.borrowed", p + "model/Member.java#Member.activeLoans"},
    });
}

// Separates the two ways in which C files are tied together. An include leads to the header, as
// from main.c to control.h, but a call leads to the .c file that defines the function, as from
// control_step to relay.c#relay_switch.
TEST(SampleRepositories, ThermostatFirmwareLinksHeadersCallsAndStaticState) {
    const auto result = scanned("thermostat-c", 7);
    using vocabulary::RelKind;
    const std::string p = "src:thermostat-firmware/src/";
    // The variables are file-level state, so their ids have no class part: "control.c#heater_on"
    // stands beside "control.c#control_step". A variable moved to another file gets another id and
    // needs its row changed.
    expect_links(result, {
        {RelKind::depends_on, p + "main.c", p + "control.h"},
        {RelKind::depends_on, p + "control.h", p + "sensor.h"},
        {RelKind::calls, p + "control.c#control_step", p + "relay.c#relay_switch"},
        {RelKind::calls, p + "sensor.c#sensor_read", p + "sensor.c#adc_raw"},
        {RelKind::writes, p + "control.c#control_set_target", p + "control.c#target_tenths"},
        {RelKind::writes, p + "control.c#control_step", p + "control.c#heater_on"},
        {RelKind::writes, p + "relay.c#relay_switch", p + "relay.c#switch_count"},
        {RelKind::writes, p + "sensor.c#sensor_read", p + "sensor.c#samples_taken"},
    });
}

TEST(SampleRepositories, FilesAreFoundByTheSamplesPackageIdAndExactPath) {
    // A hit needs both parts: the package id, made from the title and not from the sample's own
    // id, and the path as it is relative to the package.
    EXPECT_TRUE(sample_file_text("src:order-service", "orders/db.py").has_value());
    // Differs from the path above only in one capital letter, which is enough to miss.
    EXPECT_FALSE(sample_file_text("src:order-service", "Orders/db.py").has_value());
    // "src:order" is the beginning of a real package id. The id must match as a whole, so a prefix
    // finds nothing.
    EXPECT_FALSE(sample_file_text("src:order", "orders/db.py").has_value());
    // The first sample whose package matches decides: another sample's file is not looked for.
    EXPECT_FALSE(sample_file_text("src:order-service", "src/channels.js").has_value());
    // The same path is found once the root id names the sample that holds it, so the miss just
    // above comes from the package and not from the path.
    EXPECT_TRUE(sample_file_text("src:notification-api", "src/channels.js")->starts_with("const { MAX_RETRIES }"));
    // Sample ids are case-sensitive as well: "order-service" is found elsewhere in these tests,
    // this spelling is not.
    EXPECT_FALSE(scan_sample_repository("Order-service").has_value());
    EXPECT_FALSE(scan_sample_repository("").has_value());
}

// What each sample's tables promise, as relations between ids under the sample's package:
// "path" for a file, "path#Name" for a definition in it.
struct SampleCase {
    // A view of a string literal, which lives as long as the program, so cases can be copied and
    // returned freely. A view of a temporary string would not last.
    std::string_view id;
    // Put in front of both ends of each link with no separator added, so it must end in "/"
    // wherever links are given. It may go deeper than the package id to keep the rows short:
    // "src:notification-api/src/" and "queue.js#Queue.push" give
    // "src:notification-api/src/queue.js#Queue.push".
    std::string_view package;
    // Compared twice, with the size of the sample's table and with the number of files the scan
    // counted.
    std::uint64_t files;
    // Empty for the samples that have their own test; such a case still gets the other checks of
    // the loop.
    std::vector<Link> links;
};

// One case for each sample, in the order of sample_repositories(). The loop pairs the two lists by
// index, so a new sample needs its case at the same position, even if the case carries no links.
std::vector<SampleCase> sample_cases() {
    using enum vocabulary::RelKind;
    // The rows use the kinds without a qualifier thanks to the using enum above. A source without
    // "#" is the file itself, used for code that runs at top level: main.lua calls "main.lua#loot"
    // as a file, while loot's own calls start from "main.lua#loot".
    return {
        // The first, fourth, fifth and ninth samples have tests of their own above.
        {"order-service", "src:order-service", 10, {}},
        {"notifications-js",
         "src:notification-api/src/",
         4,
         {
             {depends_on, "channels.js", "config.js"},
             {depends_on, "server.js", "queue.js"},
             {depends_on, "server.js", "channels.js"},
             {extends, "channels.js#EmailChannel", "channels.js#Channel"},
             {extends, "channels.js#SmsChannel", "channels.js#Channel"},
             {reads, "channels.js#Channel.send", "config.js#MAX_RETRIES"},
             {writes, "channels.js#Channel.send", "channels.js#deliveredTotal"},
             {uses, "server.js#startWorker", "channels.js#SmsChannel"},
             {uses, "server.js#startWorker", "channels.js#EmailChannel"},
             {calls, "server.js#handleNotify", "queue.js#Queue.push"},
             // Inside the callback handed to setInterval.
             {calls, "server.js#startWorker", "queue.js#Queue.drain"},
             {reads, "server.js#handleNotify", "server.js#queue"},
         }},
        {"claims-csharp",
         "src:insurance-claims/",
         4,
         {
             {depends_on, "Data/ClaimRepository.cs", "Models/Claim.cs"},
             {depends_on, "Services/ClaimService.cs", "Data/ClaimRepository.cs"},
             {depends_on, "Services/ClaimService.cs", "Models/Claim.cs"},
             {depends_on, "Services/ClaimService.cs", "Rules/FraudRules.cs"},
             {extends, "Data/ClaimRepository.cs#SqlClaimRepository", "Data/ClaimRepository.cs#IClaimRepository"},
             {extends, "Models/Claim.cs#MotorClaim", "Models/Claim.cs#Claim"},
             {calls, "Data/ClaimRepository.cs#SqlClaimRepository.Save",
              "Data/ClaimRepository.cs#SqlClaimRepository.Execute"},
             {calls, "Data/ClaimRepository.cs#SqlClaimRepository.Find",
              "Data/ClaimRepository.cs#SqlClaimRepository.Execute"},
             {uses, "Data/ClaimRepository.cs#SqlClaimRepository.Find", "Models/Claim.cs#Claim"},
             {reads, "Rules/FraudRules.cs#FraudRules.NeedsReview", "Rules/FraudRules.cs#FraudRules.ReviewThreshold"},
             {calls, "Services/ClaimService.cs#ClaimService.Submit", "Rules/FraudRules.cs#FraudRules.NeedsReview"},
             {calls, "Services/ClaimService.cs#ClaimService.Submit", "Services/ClaimService.cs#ClaimService.Audit"},
             {writes, "Services/ClaimService.cs#ClaimService.Submit",
              "Services/ClaimService.cs#ClaimService.processed"},
             {writes, "Services/ClaimService.cs#ClaimService.Reopen",
              "Services/ClaimService.cs#ClaimService.processed"},
             {reads, "Services/ClaimService.cs#ClaimService.Processed",
              "Services/ClaimService.cs#ClaimService.processed"},
         }},
        {"library-java", "src:library-loans", 5, {}},
        {"shipments-go", "src:shipment-tracker", 4, {}},
        {"sensors-rust",
         "src:sensor-ingest/src/",
         4,
         {
             {depends_on, "buffer.rs", "config.rs"},
             {depends_on, "buffer.rs", "sensor.rs"},
             {depends_on, "main.rs", "buffer.rs"},
             {depends_on, "main.rs", "sensor.rs"},
             {depends_on, "sensor.rs", "config.rs"},
             {calls, "buffer.rs#Buffer.push", "sensor.rs#Reading.is_valid"},
             {calls, "buffer.rs#Buffer.push", "buffer.rs#Buffer.flush"},
             {calls, "buffer.rs#Buffer.flush", "buffer.rs#upload"},
             {reads, "buffer.rs#Buffer.push", "config.rs#BATCH_SIZE"},
             {writes, "buffer.rs#Buffer.flush", "buffer.rs#Buffer.flushed"},
             {reads, "sensor.rs#Reading.is_valid", "config.rs#MAX_CELSIUS"},
             {calls, "main.rs#main", "buffer.rs#Buffer.new"},
             {calls, "main.rs#main", "buffer.rs#Buffer.push"},
             {calls, "main.rs#main", "buffer.rs#Buffer.flush"},
             {calls, "main.rs#main", "main.rs#parse"},
             {calls, "main.rs#parse", "sensor.rs#Reading.new"},
         }},
        {"inventory-lua",
         "src:game-inventory/",
         4,
         {
             {depends_on, "inventory.lua", "item.lua"},
             {depends_on, "main.lua", "config.lua"},
             {depends_on, "main.lua", "inventory.lua"},
             {depends_on, "main.lua", "item.lua"},
             {extends, "item.lua#Weapon", "item.lua#Item"},
             {calls, "item.lua#Weapon.new", "item.lua#Item.new"},
             {calls, "inventory.lua#Inventory.add", "item.lua#Item.stack"},
             // Globals set in one file and read in others.
             {reads, "item.lua#Item.stack", "config.lua#MAX_STACK"},
             {reads, "inventory.lua#Inventory.new", "config.lua#STARTING_SLOTS"},
             {calls, "main.lua", "inventory.lua#Inventory.new"},
             {calls, "main.lua", "main.lua#loot"},
             {calls, "main.lua#loot", "inventory.lua#Inventory.add"},
             {calls, "main.lua#loot", "inventory.lua#Inventory.weight"},
             {calls, "main.lua#loot", "item.lua#Weapon.new"},
             {reads, "main.lua#loot", "main.lua#bag"},
         }},
        {"shop-luau",
         "src:roblox-shop/src/",
         7,
         {
             // Requires by instance path, through WaitForChild and through dotted paths.
             {depends_on, "client/ShopUI.client.luau", "shared/Catalog.luau"},
             {depends_on, "server/Main.server.luau", "server/PlayerData.luau"},
             {depends_on, "server/Main.server.luau", "server/ShopService.luau"},
             {depends_on, "server/PlayerData.luau", "shared/Config.luau"},
             {depends_on, "server/PlayerData.luau", "shared/Types.luau"},
             {depends_on, "server/ShopService.luau", "shared/Catalog.luau"},
             {depends_on, "server/ShopService.luau", "shared/Config.luau"},
             {depends_on, "server/ShopService.luau", "server/PlayerData.luau"},
             {depends_on, "shared/Catalog.luau", "shared/Types.luau"},
             {calls, "client/ShopUI.client.luau#ShopUI.render", "client/ShopUI.client.luau#ShopUI.buy"},
             {calls, "client/ShopUI.client.luau#ShopUI.render", "shared/Catalog.luau#Catalog.list"},
             {calls, "server/Main.server.luau", "server/PlayerData.luau#PlayerData.load"},
             {calls, "server/Main.server.luau", "server/PlayerData.luau#PlayerData.save"},
             {calls, "server/Main.server.luau", "server/ShopService.luau#ShopService.resetLimits"},
             {calls, "server/ShopService.luau#ShopService.buy", "shared/Catalog.luau#Catalog.find"},
             {calls, "server/ShopService.luau#ShopService.buy", "server/ShopService.luau#ShopService.canAfford"},
             {calls, "server/ShopService.luau#ShopService.buy", "server/PlayerData.luau#PlayerData.get"},
             {calls, "server/ShopService.luau#ShopService.buy", "server/PlayerData.luau#PlayerData.save"},
             {calls, "server/PlayerData.luau#PlayerData.load", "shared/Types.luau#Types.newProfile"},
             {reads, "server/PlayerData.luau#PlayerData.load", "server/PlayerData.luau#store"},
             {reads, "server/PlayerData.luau#PlayerData.load", "server/PlayerData.luau#profiles"},
             {reads, "server/PlayerData.luau#PlayerData.get", "server/PlayerData.luau#profiles"},
             {reads, "server/ShopService.luau#ShopService.buy", "server/ShopService.luau#recent"},
             {reads, "server/ShopService.luau#ShopService.resetLimits", "server/ShopService.luau#recent"},
         }},
        {"thermostat-c", "src:thermostat-firmware", 7, {}},
        {"orderbook-cpp",
         "src:trading-order-book/",
         7,
         {
             {extends, "include/order.h#LimitOrder", "include/order.h#Order"},
             {depends_on, "include/order_book.h", "include/order.h"},
             {depends_on, "src/main.cpp", "include/order_book.h"},
             {depends_on, "src/order.cpp", "include/order.h"},
             {depends_on, "src/order_book.cpp", "include/order_book.h"},
             {depends_on, "src/order_book.cpp", "include/audit.h"},
             {depends_on, "src/audit.cpp", "include/audit.h"},
             {uses, "src/main.cpp#main", "include/order.h#Order"},
             {uses, "src/main.cpp#main", "include/order.h#LimitOrder"},
             // Out-of-class definitions belong to the classes their headers declare.
             {calls, "src/main.cpp#main", "src/order_book.cpp#OrderBook.add"},
             {calls, "src/main.cpp#main", "src/order_book.cpp#OrderBook.match"},
             {calls, "src/order_book.cpp#OrderBook.add", "src/audit.cpp#audit_log"},
             {calls, "src/order_book.cpp#OrderBook.match", "src/audit.cpp#audit_log"},
             {calls, "src/order_book.cpp#OrderBook.match", "src/order.cpp#Order.crosses"},
             {writes, "src/order_book.cpp#OrderBook.match", "include/order_book.h#OrderBook.trades"},
             {writes, "src/audit.cpp#audit_log", "src/audit.cpp#audit_entries"},
         }},
        {"checkout-php",
         "src:web-shop-checkout/",
         6,
         {
             {depends_on, "public/index.php", "src/Models/Product.php"},
             {depends_on, "public/index.php", "src/Models/Cart.php"},
             {depends_on, "public/index.php", "src/Services/Checkout.php"},
             {depends_on, "public/index.php", "src/Payments/Gateway.php"},
             {depends_on, "src/Services/Checkout.php", "src/Models/Cart.php"},
             {depends_on, "src/Services/Checkout.php", "src/Payments/Gateway.php"},
             {extends, "src/Services/Checkout.php#Checkout", "src/Services/BaseService.php#BaseService"},
             {calls, "public/index.php#handle_checkout", "src/Models/Cart.php#Cart.add"},
             {calls, "public/index.php#handle_checkout", "src/Services/Checkout.php#Checkout.placeOrder"},
             {calls, "src/Services/Checkout.php#Checkout.placeOrder", "src/Models/Cart.php#Cart.total"},
             {calls, "src/Services/Checkout.php#Checkout.placeOrder", "src/Payments/Gateway.php#Gateway.charge"},
             // The inherited method, found through the base class.
             {calls, "src/Services/Checkout.php#Checkout.placeOrder",
              "src/Services/BaseService.php#BaseService.record"},
             {writes, "src/Payments/Gateway.php#Gateway.charge", "src/Payments/Gateway.php#Gateway.charges"},
             {writes, "src/Models/Cart.php#Cart.add", "src/Models/Cart.php#Cart.items"},
             {reads, "src/Models/Cart.php#Cart.total", "src/Models/Cart.php#Cart.items"},
         }},
        {"billing-ruby",
         "src:subscription-billing/",
         5,
         {
             {depends_on, "bin/run_billing.rb", "lib/billing/subscription.rb"},
             {depends_on, "lib/billing/invoice.rb", "lib/billing/document.rb"},
             {depends_on, "lib/billing/subscription.rb", "lib/billing/plan.rb"},
             {depends_on, "lib/billing/subscription.rb", "lib/billing/invoice.rb"},
             {extends, "lib/billing/invoice.rb#Invoice", "lib/billing/document.rb#Document"},
             {calls, "lib/billing/document.rb#Document.initialize", "lib/billing/document.rb#Document.next_number"},
             {calls, "bin/run_billing.rb", "bin/run_billing.rb#run_monthly_billing"},
             {uses, "bin/run_billing.rb#run_monthly_billing", "lib/billing/plan.rb#Plan"},
             {calls, "bin/run_billing.rb#run_monthly_billing", "lib/billing/subscription.rb#Subscription.bill!"},
             {uses, "lib/billing/subscription.rb#Subscription.bill!", "lib/billing/invoice.rb#Invoice"},
             {calls, "lib/billing/subscription.rb#Subscription.bill!", "lib/billing/invoice.rb#Invoice.add_line"},
             {calls, "lib/billing/subscription.rb#Subscription.bill!", "lib/billing/plan.rb#Plan.monthly_price"},
             {calls, "lib/billing/subscription.rb#Subscription.bill!",
              "lib/billing/subscription.rb#Subscription.notify"},
             {calls, "lib/billing/subscription.rb#Subscription.bill!", "lib/billing/invoice.rb#Invoice.total"},
             {reads, "lib/billing/subscription.rb#Subscription.bill!", "lib/billing/subscription.rb#GRACE_DAYS"},
         }},
        {"rides-kotlin",
         "src:ride-booking/src/main/kotlin/rides/",
         4,
         {
             {depends_on, "booking/BookingService.kt", "drivers/DriverPool.kt"},
             {depends_on, "booking/BookingService.kt", "model/Ride.kt"},
             {depends_on, "booking/BookingService.kt", "pricing/Fare.kt"},
             {depends_on, "pricing/Fare.kt", "model/Ride.kt"},
             // The base is written with its constructor arguments.
             {extends, "model/Ride.kt#SharedRide", "model/Ride.kt#Ride"},
             {calls, "booking/BookingService.kt#BookingService.book", "drivers/DriverPool.kt#DriverPool.take"},
             {calls, "booking/BookingService.kt#BookingService.book", "pricing/Fare.kt#Fare.quote"},
             {calls, "booking/BookingService.kt#BookingService.book", "model/Ride.kt#Ride.start"},
             {calls, "booking/BookingService.kt#BookingService.book",
              "booking/BookingService.kt#BookingService.notifyRider"},
             {writes, "booking/BookingService.kt#BookingService.book",
              "booking/BookingService.kt#BookingService.bookings"},
             {reads, "pricing/Fare.kt#Fare.quote", "pricing/Fare.kt#BASE_FARE"},
             {reads, "pricing/Fare.kt#Fare.quote", "pricing/Fare.kt#PER_KM"},
             {reads, "pricing/Fare.kt#Fare.quote", "pricing/Fare.kt#Fare.surge"},
             {writes, "model/Ride.kt#Ride.start", "model/Ride.kt#Ride.status"},
         }},
        {"sales-etl-scala",
         "src:sales-etl-job/src/main/scala/etl/",
         5,
         {
             {depends_on, "SalesJob.scala", "io/Readers.scala"},
             {depends_on, "SalesJob.scala", "transform/Cleaning.scala"},
             {depends_on, "io/Readers.scala", "Config.scala"},
             {depends_on, "io/Readers.scala", "model/Sale.scala"},
             {depends_on, "transform/Cleaning.scala", "model/Sale.scala"},
             {extends, "transform/Cleaning.scala#PositiveQuantity", "transform/Cleaning.scala#Rule"},
             {calls, "SalesJob.scala#SalesJob.main", "io/Readers.scala#Readers.loadDefault"},
             {calls, "SalesJob.scala#SalesJob.main", "transform/Cleaning.scala#Cleaning.dropInvalid"},
             {calls, "SalesJob.scala#SalesJob.main", "transform/Cleaning.scala#Cleaning.dailyTotals"},
             {calls, "SalesJob.scala#SalesJob.main", "SalesJob.scala#SalesJob.write"},
             {writes, "SalesJob.scala#SalesJob.main", "Config.scala#Config.runs"},
             {reads, "SalesJob.scala#SalesJob.write", "Config.scala#Config.OutputTable"},
             {reads, "io/Readers.scala#Readers.loadDefault", "Config.scala#Config.InputPath"},
             {uses, "io/Readers.scala#Readers.load", "model/Sale.scala#Sale"},
             // Inside a lambda.
             {calls, "transform/Cleaning.scala#Cleaning.dropInvalid", "transform/Cleaning.scala#PositiveQuantity.keep"},
         }},
        {"fitness-swift",
         "src:fitness-tracker/Sources/Tracker/",
         4,
         {
             {extends, "HeartRateMonitor.swift#BluetoothMonitor", "HeartRateMonitor.swift#HeartRateSource"},
             {extends, "Workout.swift#Run", "Workout.swift#Activity"},
             {calls, "Session.swift#Session.begin", "HeartRateMonitor.swift#BluetoothMonitor.connect"},
             {calls, "Session.swift#Session.finish", "WorkoutStore.swift#WorkoutStore.add"},
             {calls, "Session.swift#Session.finish", "Session.swift#averageHeartRate"},
             {uses, "Session.swift#Session.finish", "Workout.swift#Workout"},
             {reads, "WorkoutStore.swift#WorkoutStore.add", "WorkoutStore.swift#maxStoredWorkouts"},
             {writes, "HeartRateMonitor.swift#BluetoothMonitor.connect",
              "HeartRateMonitor.swift#BluetoothMonitor.connected"},
             {writes, "Session.swift#Session.begin", "Session.swift#Session.samples"},
         }},
        {"forecast-r",
         "src:sales-forecast/",
         4,
         {
             {depends_on, "analysis.R", "R/load.R"},
             {depends_on, "analysis.R", "R/clean.R"},
             {depends_on, "analysis.R", "R/model.R"},
             {calls, "analysis.R", "analysis.R#run_forecast"},
             {calls, "analysis.R#run_forecast", "R/load.R#load_sales"},
             {calls, "analysis.R#run_forecast", "R/clean.R#clean_sales"},
             {calls, "analysis.R#run_forecast", "R/model.R#fit_trend"},
             {calls, "analysis.R#run_forecast", "R/model.R#forecast_next"},
             {calls, "R/clean.R#clean_sales", "R/clean.R#add_month"},
             {reads, "R/clean.R#clean_sales", "R/clean.R#MIN_AMOUNT"},
             {reads, "R/load.R#load_sales", "R/load.R#DATA_DIR"},
             // The super-assignment "<<-" writes the script's variable instead of making a local.
             {writes, "R/model.R#fit_trend", "R/model.R#model_runs"},
         }},
    };
}

TEST(SampleRepositories, EverySampleScansCleanlyIntoTheRelationsItsFilesPromise) {
    const auto cases = sample_cases();
    const auto samples = sample_repositories();
    // ASSERT, because the loop takes its bound from the cases and uses the same index on the
    // samples; with fewer samples than cases it would read past their end. It also makes a sample
    // without a case a failure.
    ASSERT_EQ(samples.size(), cases.size());
    // Adds up the sizes of the sample tables, not the scans' counts, and is compared after the
    // loop.
    std::uint64_t all_files = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SampleCase& c = cases[i];
        const SampleRepository& sample = samples[i];
        // Adds the sample's id to each failure reported during this round, including those raised
        // inside scanned() and expect_links(), whose own lines are the same for all samples.
        SCOPED_TRACE(c.id);
        // A sample out of place is reported here first; the checks that follow then compare it
        // with another sample's case, so this is the failure to look at before the others.
        EXPECT_EQ(sample.id, c.id) << "out of order";
        EXPECT_EQ(sample.files.size(), c.files);
        all_files += sample.files.size();

        // Looks the sample up by the case's id and not through the reference above, so the public
        // lookup is exercised for each sample too.
        const auto result = scanned(c.id, c.files);
        // Builds the package id from the title, as a sample's id can differ from it:
        // "thermostat-c" belongs to the package "src:thermostat-firmware".
        const std::string package = "src:" + code_slug(sample.title);
        // The two lines below call front(), which needs at least one element, so an empty scan has
        // to end the test.
        ASSERT_FALSE(result.import.elements.empty());
        EXPECT_EQ(result.import.elements.front().id, package);
        EXPECT_EQ(result.import.elements.front().name, sample.title);
        // A prefix test and not equality, since a case's package may go on into a directory:
        // "src:library-loans" is the bare id, "src:sensor-ingest/src/" is longer.
        EXPECT_TRUE(c.package.starts_with(package));
        // Checks the samples' own tables, so files that no link mentions are covered as well.
        for (const SampleFile& file : sample.files) {
            // Every file parsed into a module, and its text is found again by the source lookup.
            EXPECT_TRUE(std::ranges::any_of(result.import.elements, [&](const model::Element& element) {
                // The path is a string_view, which is turned into a string here so that it can be
                // joined to the id with "+".
                return element.id == package + "/" + std::string(file.path);
            })) << file.path;
            // Compares an optional with a plain view. An empty optional is unequal to any value,
            // so a failed lookup is reported as a mismatch and nothing is dereferenced.
            EXPECT_EQ(sample_file_text(package, file.path), file.text) << file.path;
            EXPECT_TRUE(file.text.ends_with("\n")) << file.path;
            // Sizes are in bytes and both bounds are inclusive: 68 passes and 67 fails, 1226
            // passes and 1227 fails. A sample file edited past either end needs its bound changed
            // with it.
            EXPECT_GE(file.text.size(), 68u) << file.path;
            EXPECT_LE(file.text.size(), 1226u) << file.path;
        }
        // A fresh list of full ids, built because the rows of the case are relative while
        // expect_links() compares complete ids.
        std::vector<Link> links;
        for (const Link& link : c.links)
            links.push_back({link.kind, std::string(c.package) + link.source, std::string(c.package) + link.target});
        // For a case without links this still checks that the scan gave no warnings.
        expect_links(result, links);
    }
    // The files of the sixteen cases add up to 84. Adding or removing a sample file therefore
    // means changing this total, the count in its case and, where the sample has its own test, the
    // count passed to scanned() there.
    EXPECT_EQ(all_files, 84u);
}

// Documentation lands on the element it stands above, cleaned of its comment markers.
TEST(SampleRepositories, DocumentedDefinitionsCarryTheirComments) {
    // A local type naming one element of one sample by its full id, together with the exact
    // description expected on it.
    struct Case {
        std::string_view sample;
        std::string id;
        std::string description;
    };
    // The ids are written out in full because the samples differ in package and depth. The
    // descriptions hold the text alone: no comment markers, and quotation marks inside the comment
    // are kept, as in the claims row.
    const Case cases[] = {
        {"notifications-js", "src:notification-api/src/server.js#handleNotify",
         "POST /notify: queues one message for the worker to send."},
        {"claims-csharp", "src:insurance-claims/Models/Claim.cs#Claim",
         "A claim made against a policy, \"new\" until someone looks at it."},
        {"sensors-rust", "src:sensor-ingest/src/sensor.rs#Reading.is_valid",
         "A reading is kept only when the sensor could have measured it."},
        {"orderbook-cpp", "src:trading-order-book/include/order.h#LimitOrder",
         "An order that trades only at its limit price or better."},
        {"checkout-php", "src:web-shop-checkout/src/Models/Cart.php#Cart",
         "The products a shopper has chosen, priced with tax."},
        {"billing-ruby", "src:subscription-billing/lib/billing/invoice.rb#Invoice",
         "A bill for one month of a subscription, line by line."},
        {"rides-kotlin", "src:ride-booking/src/main/kotlin/rides/model/Ride.kt#SharedRide",
         "A ride shared with other riders going the same way."},
        {"sales-etl-scala", "src:sales-etl-job/src/main/scala/etl/transform/Cleaning.scala#Rule",
         "A test a sale must pass to be counted."},
        {"fitness-swift", "src:fitness-tracker/Sources/Tracker/Workout.swift#Activity", "A run, with distance."},
        {"fitness-swift", "src:fitness-tracker/Sources/Tracker/Workout.swift#Run", ""},
    };
    for (const Case& c : cases) {
        // Scans the sample again for each row, so rows do not depend on one another and may name
        // the same sample twice.
        const auto scan = scan_sample_repository(c.sample);
        // The lookup's result is dereferenced below, so an unknown sample id ends the test and is
        // named in the message.
        ASSERT_TRUE(scan.has_value()) << c.sample;
        // A reference into the scan, which stays alive until the end of this round of the loop.
        const auto& elements = scan->result.import.elements;
        const auto found = std::ranges::find(elements, c.id, &model::Element::id);
        // Tells a missing element from one with the wrong description, and guards the dereference
        // that follows.
        ASSERT_NE(found, elements.end()) << c.id;
        EXPECT_EQ(found->description, c.description) << c.id;
    }
}

// A syntax error would pass unseen: the walk still tags what it can of a tree with errors.
TEST(SampleRepositories, EveryFileParsesWithoutASyntaxError) {
    // One parser serves all the files; its language is set again before each parse. The parser and
    // each tree come from the C interface and are freed by explicit delete calls.
    TSParser* parser = ts_parser_new();
    for (const SampleRepository& sample : sample_repositories()) {
        for (const SampleFile& file : sample.files) {
            // Chosen for each file and not for each sample, because a sample can mix languages:
            // order-service holds both .py and .ts files.
            const Language language = language_from_extension(file.path);
            // tree-sitter returns false when it cannot use a grammar, for instance one built for
            // an incompatible version of the library. No parse could follow, so the test stops.
            ASSERT_TRUE(ts_parser_set_language(parser, grammar_for(language))) << file.path;
            // The null argument means there is no earlier tree to reuse, so the file is parsed
            // from the start. The length is passed beside the pointer, so the text need not end in
            // a zero byte.
            TSTree* tree = ts_parser_parse_string(parser, nullptr, file.text.data(),
                                                  static_cast<std::uint32_t>(file.text.size()));
            ASSERT_NE(tree, nullptr) << file.path;
            // The flag on the root node covers the whole tree, so one question finds an error at
            // any depth. EXPECT lets the loop carry on, so the tree is still deleted and the
            // remaining files are parsed too.
            EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree))) << sample.id << " " << file.path;
            // The caller owns the tree from each parse, so it is released here before the next one
            // is made.
            ts_tree_delete(tree);
        }
    }
    ts_parser_delete(parser);
}

} // namespace
} // namespace quav::core::code
