/*
 * Checks how naming settings are read from a model's text properties and how two helpers use them,
 * one to strip a table prefix and one to build a key name. The reading tests go through
 * with_properties, which puts a property map into an otherwise default model. The helper tests
 * fill NamingSettings by hand, so they do not depend on the parsing. Where a test walks a table of
 * cases, SCOPED_TRACE names the input that failed.
 */
#include "core/naming/naming_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::naming {
namespace {

model::Model with_properties(base::json::TextMap properties) {
    model::Model model;
    model.properties = std::move(properties);
    return model;
}

// Neither a bare "naming" nor a key of another group may touch a field; comparing with a default
// NamingSettings covers all fields at once.
TEST(NamingSettings, AModelWithoutNamingPropertiesHasNoRules) {
    const NamingSettings settings = read_naming_settings(with_properties({{"assess.rules", "{}"}, {"naming", "x"}}));
    EXPECT_EQ(settings, NamingSettings{});
}

TEST(NamingSettings, ReadsEveryKey) {
    const NamingSettings settings = read_naming_settings(with_properties({
        {"naming.tables", "snake"},
        {"naming.columns", "Upper Snake"},
        {"naming.entities", "title"},
        {"naming.prefixes", "dim_, ,,fct_,"},
        {"naming.max_length", " 63 "},
        {"naming.pk", "  {table}_id "},
        {"naming.fk_suffix", "_id,_key"},
        {"naming.reserved", "1"},
        {"naming.imported", "true"},
    }));
    EXPECT_EQ(settings.tables, CaseStyle::snake);
    EXPECT_EQ(settings.columns, CaseStyle::upper_snake);
    EXPECT_EQ(settings.entities, CaseStyle::title);
    // The blank item, the empty one and the one after the last comma all drop out, so five pieces
    // leave two prefixes.
    EXPECT_EQ(settings.prefixes, (std::vector<std::string>{"dim_", "fct_"}));
    EXPECT_EQ(settings.max_length, 63u);
    EXPECT_EQ(settings.pk, "{table}_id");
    EXPECT_EQ(settings.fk_suffix, (std::vector<std::string>{"_id", "_key"}));
    EXPECT_TRUE(settings.reserved);
    EXPECT_TRUE(settings.imported);
}

TEST(NamingSettings, ReadsMaxLengthOrFallsBackToNoLimit) {
    struct Case {
        std::string text;
        std::uint64_t value;
    };
    // Zero means no limit, so text that is not a number reads like no text. One plus sign and
    // outer white space, Unicode spaces included, are accepted. 18446744073709551615 is the
    // largest 64-bit value; one more does not fit and gives 0.
    const Case cases[] = {
        {"63", 63},
        {"+63", 63},
        {" 63 ", 63},
        {"\u00A063\u3000", 63},
        {"63a", 0},
        {"-1", 0},
        {"+", 0},
        {"", 0},
        {"++63", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
        {"6 3", 0},
        {"0x10", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_naming_settings(with_properties({{"naming.max_length", c.text}})).max_length, c.value);
    }
}

TEST(NamingSettings, FlagsAreOnOnlyForExactlyOneOrTrue) {
    struct Case {
        std::string text;
        bool on;
    };
    // Flags are not trimmed, unlike the length and the key template: " 1" and "true " are off.
    const Case cases[] = {{"1", true},    {"true", true}, {"True", false}, {"TRUE", false},
                          {"yes", false}, {"", false},    {" 1", false},   {"true ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto settings =
            read_naming_settings(with_properties({{"naming.reserved", c.text}, {"naming.imported", c.text}}));
        EXPECT_EQ(settings.reserved, c.on);
        EXPECT_EQ(settings.imported, c.on);
    }
}

TEST(NamingSettings, StripsTheFirstKnownTablePrefix) {
    NamingSettings configured;
    configured.prefixes = {"sales_", "", "DIM_"};
    const NamingSettings plain;
    struct Case {
        // A reference, so configured and plain must outlive the cases.
        const NamingSettings& settings;
        std::string name;
        std::string stripped;
    };
    // The empty prefix in configured must be skipped, or it would match "dim_Customer" before
    // "DIM_" is tried. Only one prefix goes ("stg_dim_x" keeps "dim_x"), and a name that is
    // nothing but a prefix stays whole.
    const Case cases[] = {
        {configured, "sales_fct_orders", "fct_orders"},
        {configured, "dim_Customer", "Customer"},
        {plain, "DIM_Customer", "Customer"},
        {plain, "vw_orders", "orders"},
        {plain, "v_", "v_"},
        {plain, "dim_", "dim_"},
        {plain, "stg_dim_x", "dim_x"},
        {plain, "orders", "orders"},
        {plain, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip_table_prefix(c.settings, c.name), c.stripped);
    }
}

TEST(NamingSettings, MakesTheKeyNameFromTheTemplate) {
    struct Case {
        std::string pk;
        CaseStyle columns;
        std::string table;
        std::optional<std::string> key;
    };
    // The table loses its prefix before it goes into the template: "dim_customer" becomes
    // "customer", then "customer_key". Each {table} is replaced, and an empty template gives no
    // key at all.
    const Case cases[] = {
        {"{table}_key", CaseStyle::snake, "dim_customer", "customer_key"},
        {"{table}_id", CaseStyle::keep, "Sales Order", "Sales Order_id"},
        {"{table}Id", CaseStyle::pascal, "dim_customer_order", "CustomerOrderId"},
        {"id", CaseStyle::keep, "orders", "id"},
        {"ID", CaseStyle::keep, "orders", "ID"},
        {"{table}_{table}", CaseStyle::keep, "fct_sales", "sales_sales"},
        {"", CaseStyle::snake, "orders", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pk + " " + c.table);
        NamingSettings settings;
        settings.pk = c.pk;
        settings.columns = c.columns;
        EXPECT_EQ(key_name_template(settings, c.table), c.key);
    }
}

} // namespace
} // namespace quav::core::naming
