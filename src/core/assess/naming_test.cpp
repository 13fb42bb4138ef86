/*
 * Checks how names, type texts and declared references are turned into roles, entities, keys and
 * widths. Nearly all expectations rest on the built-in word lists, so a change to the defaults in
 * `Rules` can break cases here without any change to the functions. Most tests run a table of
 * cases through one function and print the input or the expected entity when a case fails. No
 * state passes from one test to another.
 */
#include "core/assess/naming.hpp"

#include "core/assess/assess_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::assess {
namespace {

using testing::line;
using testing::model_of;
using testing::table;

TEST(AssessNaming, RulesFallBackSilentlyToTheBuiltInOnes) {
    struct Case {
        const char* text;
        bool builtin;
    };
    // "{}" reads without error: each key keeps its built-in value, so the result equals the
    // built-in rules just as a refused text does. A valid object followed by a stray "x" is
    // refused whole, so its "hx" must not show up. The widths -1 and 1.5 are refused because a
    // width is an unsigned whole number.
    const Case cases[] = {
        {"{}", true},
        {"not json", true},
        {R"({"hub":["hx"]} x)", true},
        {R"({"hash_widths":[-1]})", true},
        {R"({"hash_widths":[1.5]})", true},
        {R"([])", true},
        {R"({"hub":["hx"]})", false},
    };
    for (const Case& c : cases) {
        model::Model model;
        model.properties.emplace("assess.rules", c.text);
        const Rules rules = load_rules(model);
        EXPECT_EQ(rules == builtin_rules(), c.builtin) << c.text;
    }
    model::Model model;
    // A given key replaces its list and is not merged into it: `hub` ends up with "hx" alone,
    // without "hub" and "h", while `link` keeps its defaults.
    model.properties.emplace("assess.rules", R"({"hub":["hx"]})");
    const Rules rules = load_rules(model);
    EXPECT_EQ(rules.hub, std::vector<std::string>{"hx"});
    EXPECT_EQ(rules.link, builtin_rules().link);
    EXPECT_EQ(load_rules(model::Model{}), builtin_rules());
}

TEST(AssessNaming, WordsNormaliseThroughAbbreviationsCodeNamesAndSingular) {
    // A copy, because a code name is added below and the built-in value is shared by the whole
    // process.
    Rules rules = builtin_rules();
    EXPECT_EQ(expand_word(rules, "cust"), "customer");
    EXPECT_EQ(expand_word(rules, "Cust"), "Cust");
    EXPECT_EQ(expand_word(rules, "other"), "other");
    rules.codenames.emplace("customer", "client");
    // The result of the first look-up is the key of the second: "cust" becomes "customer" through
    // the abbreviations, then "client" through the code names. With the order reversed it would
    // stop at "customer".
    EXPECT_EQ(expand_word(rules, "cust"), "client");

    const Rules& defaults = builtin_rules();
    struct Case {
        std::vector<std::string> words;
        const char* entity;
    };
    // Expansion must come before the singular: "trans" becomes "transaction", where cutting the
    // "s" first would leave "tran". "txns" is no abbreviation as spelled, so it just loses its "s"
    // and stays "txn". The "ies" ending applies even to a three-letter word, while "bus" is held
    // back by its length; "IES" stays because endings are matched in lower case. An empty list and
    // a single empty word both give an empty entity.
    const Case cases[] = {
        {{"cust", "orders"}, "customer_order"}, {{"customer", "orders"}, "customer_order"},
        {{"trans"}, "transaction"},             {{"txns"}, "txn"},
        {{"policies"}, "policy"},               {{"IES"}, "IES"},
        {{"ies"}, "y"},                         {{"addresses"}, "address"},
        {{"classes"}, "class"},                 {{"status"}, "statu"},
        {{"bus"}, "bus"},                       {{"glass"}, "glass"},
        {{}, ""},                               {{""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_words(defaults, c.words), c.entity) << c.entity;
}

TEST(AssessNaming, TableAndKeyRolesFromTheFirstAndLastWords) {
    const Rules& rules = builtin_rules();
    struct TableCase {
        const char* name;
        TableRole role;
        const char* entity;
    };
    // A role needs a word left over for the entity, so "dim" alone has none. "dimension" is not in
    // the built-in list and therefore stays part of the entity. In "stg_dim_customer" the staging
    // word uses up the one word that may be dropped, so "dim" is neither read as a role nor
    // removed.
    const TableCase tables[] = {
        {"dim_customer", TableRole::dimension, "customer"}, {"DimCustomers", TableRole::dimension, "customer"},
        {"d_customer", TableRole::dimension, "customer"},   {"dimension_customer", TableRole::none, "dimension_customer"},
        {"customers", TableRole::none, "customer"},         {"dim", TableRole::none, "dim"},
        {"stg_customers", TableRole::none, "customer"},     {"lnk_customer_order", TableRole::link, "customer_order"},
        {"stg_dim_customer", TableRole::none, "dim_customer"},
    };
    for (const TableCase& c : tables) {
        const TableName name = table_role(rules, c.name);
        EXPECT_EQ(name.role, c.role) << c.name;
        EXPECT_EQ(name.entity, c.entity) << c.name;
    }
    struct KeyCase {
        const char* name;
        const char* entity;
        KeyRole role;
    };
    // "customer_hash_key" drops two words and is a hash key. "hash_key" would have no entity left
    // that way, so it drops just "key" and becomes a surrogate key of "hash". A lone "KEY" gives a
    // business key with an empty entity, the form that bare columns such as "id" take. The entity
    // is normalised too: "cust_no" belongs to "customer".
    const KeyCase keys[] = {
        {"customer_id", "customer", KeyRole::business},  {"customer_key", "customer", KeyRole::surrogate},
        {"CustomerSK", "customer", KeyRole::surrogate},  {"customer_hk", "customer", KeyRole::hash},
        {"customer_hash_key", "customer", KeyRole::hash}, {"hash_key", "hash", KeyRole::surrogate},
        {"cust_no", "customer", KeyRole::business},      {"customer_name", "customer_name", KeyRole::none},
        {"KEY", "", KeyRole::business},                  {"key_customer", "key_customer", KeyRole::none},
        {"", "", KeyRole::none},
    };
    for (const KeyCase& c : keys) {
        const KeyName name = key_role(rules, c.name);
        EXPECT_EQ(name.entity, c.entity) << c.name;
        EXPECT_EQ(name.role, c.role) << c.name;
    }
}

TEST(AssessNaming, KeyColumnsDeclaredFirstElseByTheTablesPattern) {
    const Rules& rules = builtin_rules();
    struct Case {
        model::Element table;
        std::vector<std::string> keys;
        bool declared;
    };
    // In t1 the match on "pk" is exact, so "PK" does not count, and with a and b declared nothing
    // is inferred. For the others the role decides: a hub takes the hash key, a dimension the
    // surrogate key, a table without a role the business key. A fact table gets no key from
    // "sales_id" although the entity fits, but a bare "id" does count.
    const Case cases[] = {
        {table("t1", "orders", {{"a", "", "pk"}, {"b", "", "pk"}, {"c", "", "PK"}}), {"a", "b"}, true},
        {table("t2", "fct_sales", {{"sales_id"}, {"customer_key"}}), {}, false},
        {table("t3", "fct_sales", {{"id"}}), {"id"}, false},
        {table("t4", "things", {{"id"}, {"key"}}), {"id", "key"}, false},
        {table("t5", "hub_customer", {{"customer_id"}, {"customer_hk"}}), {"customer_hk"}, false},
        {table("t6", "customers", {{"customer_id"}, {"name"}}), {"customer_id"}, false},
        {table("t7", "dim_customer", {{"customer_key"}, {"customer_id"}}), {"customer_key"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const KeyColumn& key : key_columns(rules, c.table)) {
            names.push_back(key.column->name);
            // One flag per case is enough, since declared and inferred keys are never mixed in one
            // result. For t2 this line does not run, and the empty list of names is the whole
            // check.
            EXPECT_EQ(key.declared, c.declared) << c.table.name;
        }
        EXPECT_EQ(names, c.keys) << c.table.id;
    }
}

TEST(AssessNaming, TypeLengthReadsTheFirstNumberAndDoublesBinary) {
    struct Case {
        const char* type;
        std::optional<std::uint32_t> length;
    };
    // Binary types count bytes and a byte is two hex characters, so 16 gives 32 and 20 gives 40.
    // Of "decimal(10,2)" just the 10 is read. 99999999999 is beyond the 32-bit limit of 4294967295
    // and must give no length, not a wrapped one.
    const Case cases[] = {
        {"char(32)", 32},  {"BINARY(16)", 32},       {"varbinary(20)", 40}, {"decimal(10,2)", 10},
        {"char(+32)", 32}, {"char( 32 )", 32},       {"char(max)", {}},     {"char(-1)", {}},
        {"string", {}},    {"char()", {}},           {"char(+)", {}},       {"char(99999999999)", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(type_length(c.type), c.length) << c.type;
}

TEST(AssessNaming, DeclaredKeysReadTrimmedPiecesAndLowerCaseTheChild) {
    // Commas separate the pieces, and white space is trimmed around a piece but not around its
    // ">". So "w > v" yields the child column "w " with its trailing space. "x" has no ">" and
    // yields nothing, and r2 is not a references line, which leaves three keys.
    const auto model =
        model_of({table("a", "a", {}), table("b", "b", {})},
                 {line("r1", model::RelKind::references, "a", "b", {{"columns", "Customer_ID>id, x, y>z,w > v"}}),
                  line("r2", model::RelKind::uses, "a", "b", {{"columns", "u>v"}})});
    const DeclaredKeys keys = declared_keys(model);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys.contains(DeclaredKey{"a", "customer_id", "b"}));
    EXPECT_TRUE(keys.contains(DeclaredKey{"a", "y", "b"}));
    EXPECT_TRUE(keys.contains(DeclaredKey{"a", "w ", "b"}));
    EXPECT_FALSE(keys.contains(DeclaredKey{"a", "u", "b"}));
}

TEST(AssessNaming, LowerCaseNameLookUpTreatsEmptyEntriesAsAmbiguous) {
    const std::unordered_map<std::string, std::optional<std::string>> map{{"sales.orders", "t1"}, {"orders", {}}};
    EXPECT_EQ(find_by_lowercase_name(map, "Sales.ORDERS"), std::optional<std::string>("t1"));
    // An entry without text gives the same answer as a missing one, so a caller cannot tell an
    // ambiguous name from an unknown one.
    EXPECT_EQ(find_by_lowercase_name(map, "orders"), std::nullopt);
    EXPECT_EQ(find_by_lowercase_name({}, "orders"), std::nullopt);
}

} // namespace
} // namespace quav::core::assess
