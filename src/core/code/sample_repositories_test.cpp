#include "core/code/sample_repositories.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::code {
namespace {

struct Link {
    vocabulary::RelKind kind;
    std::string source;
    std::string target;
};

// Every promised relation stands among the scan's relationships; a sample's scan also warns of
// nothing.
void expect_links(const CodeScanResult& result, std::initializer_list<Link> links) {
    EXPECT_TRUE(result.stats.warnings.empty());
    for (const Link& link : links) {
        EXPECT_TRUE(std::ranges::any_of(result.import.relationships, [&](const auto& r) {
            return r.kind == link.kind && r.source == link.source && r.target == link.target;
        })) << link.source << " -> " << link.target;
    }
}

// The sample's scan, with its file count checked; an empty result when there is no such sample.
CodeScanResult scanned(std::string_view id, std::uint64_t files) {
    auto scan = scan_sample_repository(id);
    EXPECT_TRUE(scan.has_value()) << id;
    if (!scan) return {};
    EXPECT_EQ(scan->result.stats.files, files) << id;
    return std::move(scan->result);
}

TEST(SampleRepositories, OrderServiceScansCleanlyWithTheRelationsItShows) {
    const auto result = scanned("order-service", 10);
    EXPECT_EQ(result.import.elements.front().id, "src:order-service");
    using vocabulary::RelKind;
    const std::string p = "src:order-service/orders/";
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
    const auto order = std::ranges::find(result.import.elements, p + "models.py#Order", &model::Element::id);
    ASSERT_NE(order, result.import.elements.end());
    EXPECT_EQ(order->description, "An order: new, then placed, then shipped or cancelled.");
}

TEST(SampleRepositories, ShipmentTrackerLinksPackagesMethodsAndPackageVariables) {
    const auto result = scanned("shipments-go", 4);
    using vocabulary::RelKind;
    const std::string p = "src:shipment-tracker/";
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
    const auto next = std::ranges::find(result.import.elements, p + "internal/shipment/events.go#Event.Next",
                                        &model::Element::id);
    ASSERT_NE(next, result.import.elements.end());
    EXPECT_EQ(next->parent, p + "internal/shipment/events.go#Event");
    EXPECT_EQ(next->description, "Next gives the status the event moves a parcel to.");
}

TEST(SampleRepositories, LibraryLoansLinksAcrossPackagesAndWithinOne) {
    const auto result = scanned("library-java", 5);
    using vocabulary::RelKind;
    const std::string p = "src:library-loans/src/main/java/com/library/";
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

TEST(SampleRepositories, ThermostatFirmwareLinksHeadersCallsAndStaticState) {
    const auto result = scanned("thermostat-c", 7);
    using vocabulary::RelKind;
    const std::string p = "src:thermostat-firmware/src/";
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
    EXPECT_TRUE(sample_file_text("src:order-service", "orders/db.py").has_value());
    EXPECT_FALSE(sample_file_text("src:order-service", "Orders/db.py").has_value());
    EXPECT_FALSE(sample_file_text("src:order", "orders/db.py").has_value());
    EXPECT_FALSE(scan_sample_repository("Order-service").has_value());
    EXPECT_FALSE(scan_sample_repository("").has_value());
}

} // namespace
} // namespace quav::core::code
