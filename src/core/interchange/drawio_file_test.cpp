// A file saved the way draw.io saves it, made at test time by Node with draw.io's own steps
// (encodeURIComponent, raw deflate, Base64): C4 shapes and a C4 connector whose labels are
// placeholders, a stackLayout list table and an entity-relation table with numbered key marks.
#include "core/interchange/sniff_diagram_format.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Returns what the script prints, or an empty string if the pipe can't be opened. A missing node
// program also ends in empty output, because the shell's message goes to the error stream; the
// exit status is not looked at.
std::string made_by_node() {
    // Quoted for the shell, so the source path may hold spaces but no single quote.
    std::string command =
        "node '" + std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/interchange/drawio_as_drawio_writes.mjs'";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(DrawioFile, ReadsWhatDrawioWrites) {
    std::string file = made_by_node();
    ASSERT_FALSE(file.empty()) << "node did not run";
    // Goes in through the format detection rather than the draw.io reader, so recognising the file
    // is tested too.
    auto result = sniff_diagram_format("Shop.drawio", file);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    ASSERT_EQ(result->diagrams.size(), 1u);
    const auto& page = result->diagrams[0];
    EXPECT_EQ(page.name, "Page-1");
    // Two C4 shapes and two tables; table rows must turn into columns and not into elements of
    // their own.
    ASSERT_EQ(page.elements.size(), 4u);

    const auto& shop = page.elements[0];
    EXPECT_EQ(shop.name, "Web Shop");
    EXPECT_EQ(shop.kind, ElementKind::container);
    // The ampersand has to come out as plain text after all layers of packing and escaping are
    // undone.
    EXPECT_EQ(shop.technology, "React & TypeScript");
    EXPECT_EQ(shop.description, "Lets customers order");
    const auto& payments = page.elements[1];
    EXPECT_EQ(payments.name, "Payments");
    EXPECT_EQ(payments.kind, ElementKind::software_system);
    EXPECT_FALSE(payments.external);

    const auto& customer = page.elements[2];
    EXPECT_EQ(customer.name, "Customer");
    EXPECT_EQ(customer.kind, ElementKind::table);
    ASSERT_EQ(customer.columns.size(), 3u);
    EXPECT_EQ(customer.columns[0].name, "id");
    EXPECT_EQ(customer.columns[0].key, "pk");
    EXPECT_EQ(customer.columns[1].name, "name");
    // The length in brackets belongs to the type and must stay with it.
    EXPECT_EQ(customer.columns[1].data_type, "varchar(80)");
    EXPECT_FALSE(customer.columns[1].nullable);
    EXPECT_EQ(customer.columns[2].name, "email");
    EXPECT_EQ(customer.columns[2].data_type, "text");

    const auto& orders = page.elements[3];
    EXPECT_EQ(orders.name, "Orders");
    EXPECT_EQ(orders.kind, ElementKind::table);
    ASSERT_EQ(orders.columns.size(), 2u);
    EXPECT_EQ(orders.columns[0].name, "order_id");
    EXPECT_EQ(orders.columns[0].data_type, "int");
    // The numbered marks in the drawing have to come out as plain "pk" and "fk".
    EXPECT_EQ(orders.columns[0].key, "pk");
    EXPECT_EQ(orders.columns[1].name, "customer_id");
    EXPECT_EQ(orders.columns[1].data_type, "int");
    EXPECT_EQ(orders.columns[1].key, "fk");

    ASSERT_EQ(page.relationships.size(), 2u);
    EXPECT_EQ(page.relationships[0].label, "Charges cards");
    EXPECT_EQ(page.relationships[0].technology, "JSON/HTTPS");
    EXPECT_EQ(page.relationships[1].source, "10"); // row ends are their tables
    EXPECT_EQ(page.relationships[1].target, "20");
    EXPECT_EQ(page.relationships[1].label, "places");
    // The file holds nothing the import leaves behind, so a single warning here means that
    // something was misread or counted wrongly.
    EXPECT_TRUE(result->warnings.empty());
}

} // namespace
} // namespace quav::core::interchange
