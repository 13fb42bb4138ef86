/*
 * Checks the field readers against tables of written forms, each row a text and the result
 * expected for it, and against JSON values parsed in place. A refused organisation is an empty
 * string in its table, a refused vault name an absent value. The expected texts spell out the
 * public hosts, so they hold only while the host settings have those values.
 */
#include "base/json/full_value.hpp"
#include "core/devops/devops_fields.hpp"

#include <gtest/gtest.h>

namespace quav::core::devops {
namespace {

using base::json::Value;
using Texts = std::vector<std::string>;

TEST(ParseDevopsOrg, EveryWrittenFormGivesTheOrganisation) {
    struct Case {
        std::string text;
        std::string org; // empty: refused
    };
    const std::vector<Case> cases{
        {" Fabrikam ", "Fabrikam"},
        {"https://dev.azure.com/Fabrikam/", "Fabrikam"},
        {"https://dev.azure.com/Fabrikam/Fiber/_build", "Fabrikam"},
        {"http://fabrikam.visualstudio.com", "fabrikam"},
        {"fabrikam.visualstudio.com/DefaultCollection", "fabrikam"},
        {"acme.corp_1-x", "acme.corp_1-x"},
        {"", ""},
        {"Fabrikam Fiber", ""},
        {"https://dev.azure.com/", "dev.azure.com"},
    };
    for (const Case& c : cases) {
        const auto org = parse_devops_org(c.text);
        if (c.org.empty()) {
            ASSERT_FALSE(org) << c.text;
            EXPECT_EQ(org.error().detail,
                      "enter the Azure DevOps organisation, e.g. acme or https://dev.azure.com/acme");
        } else {
            // value_or turns a refusal into a plain mismatch that prints the text, instead of
            // reading a value that is not there.
            EXPECT_EQ(org.value_or("refused"), c.org) << c.text;
        }
    }
}

TEST(NormalizeVaultName, AcceptsNamesAndAddressesOfTheRightShape) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
    };
    // The two alphabet rows are 24 and 25 letters long, on either side of the upper limit; "ab" is
    // one short of the lower.
    const std::vector<Case> cases{
        {" https://Payroll-KV.vault.azure.net/ ", "payroll-kv"},
        {"https://https://kv1.vault.azure.net", "kv1"},
        {"abc", "abc"},
        {"ab", std::nullopt},
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
        {"abcdefghijklmnopqrstuvwxy", std::nullopt},
        {"kv_test", std::nullopt},
        {"$(vaultName)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_vault_name(c.text), c.name) << c.text;
}

TEST(JsonStrField, ReadsTextsByPointerOnly) {
    const Value value = Value::parse(R"({"a": {"b/c": "slash", "d~e": "tilde", "n": 3, "list": ["x", "y"]}, "": "root"})");
    struct Case {
        std::string pointer;
        std::string text;
    };
    // "/a/list/01" fails for its leading zero, "/a/list/2" for being past the end, and "/" reads
    // the member whose key is empty.
    const std::vector<Case> cases{
        {"/a/b~1c", "slash"}, {"/a/d~0e", "tilde"}, {"/a/list/1", "y"}, {"/a/list/01", ""},
        {"/a/list/2", ""},    {"/a/n", ""},         {"/a", ""},          {"/", "root"},
        {"a", ""},            {"/missing/x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(json_str_field(value, c.pointer), c.text) << c.pointer;
    // 18446744073709551615 fits only an unsigned 64-bit number, so it reads as 0, as do the
    // fraction and the digit held as text.
    const Value numbers = Value::parse(R"({"i": -4, "u": 18446744073709551615, "f": 2.5, "t": "7"})");
    EXPECT_EQ(json_int_field(numbers, "/i"), -4);
    EXPECT_EQ(json_int_field(numbers, "/u"), 0);
    EXPECT_EQ(json_int_field(numbers, "/f"), 0);
    EXPECT_EQ(json_int_field(numbers, "/t"), 0);
}

TEST(KeyVaults, NamesOfAllowedLengthAndCharacters) {
    // The length check drops "ab" and the empty piece, the character check drops "kv_test"; what
    // is left keeps the order of the setting.
    EXPECT_EQ(key_vault_names(" https://KV-Prod01.vault.azure.net/ ,ab,kv_test,,abc"), (Texts{"kv-prod01", "abc"}));
    EXPECT_EQ(key_vault_names("abcdefghijklmnopqrstuvwxy,abcdefghijklmnopqrstuvwx"),
              (Texts{"abcdefghijklmnopqrstuvwx"}));
    EXPECT_TRUE(key_vault_names("").empty());
}

} // namespace
} // namespace quav::core::devops
