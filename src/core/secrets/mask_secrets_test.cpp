#include "base/json/full_value.hpp"
#include "core/secrets/mask_secrets.hpp"

#include "base/file_read.hpp"
#include "base/json/parse.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace quav::core::secrets {
namespace {

// The same table drives the pages' masking test, so both sides are held to one answer.
nlohmann::json masking_cases() {
    const auto text = base::read_whole_file(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/masking/cases.json", 1 << 20);
    EXPECT_TRUE(text.has_value());
    auto cases = base::json::parse(text.value_or("[]"));
    EXPECT_TRUE(cases.has_value());
    return cases.value_or(nlohmann::json::array());
}

TEST(MaskSecrets, MasksEachKindOfSecretAndKeepsTheRest) {
    const auto cases = masking_cases();
    ASSERT_FALSE(cases.empty());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        EXPECT_EQ(mask_secrets(entry.at("text").get<std::string>()), entry.at("masked").get<std::string>());
    }
}

TEST(MaskSecrets, MaskingTwiceChangesNothingMore) {
    for (const auto& entry : masking_cases()) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        const std::string once = mask_secrets(entry.at("text").get<std::string>());
        EXPECT_EQ(mask_secrets(once), once);
    }
}

// Site data is written as JSON and masked again as a whole; whatever the texts inside hold, the
// masked text must still read as JSON, or the site opens with an empty catalogue.
TEST(MaskSecrets, AMaskedJsonTextStaysJson) {
    const std::vector<std::string> pieces = {"password", "pwd", "token", "secret", ":", "=", " ", "\"", "'", "\\",
                                             "\n", "&", ";", "<", "x", "é", "Bearer ", "abc123.-", "://u:", "@h",
                                             "-----BEGIN KEY-----", "-----END KEY-----", "\\u0022", "\t"};
    std::mt19937 random(25);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        const std::string json = nlohmann::json{{"text", text}}.dump();
        const auto masked = base::json::parse(mask_secrets(json));
        ASSERT_TRUE(masked.has_value()) << json << " -> " << mask_secrets(json);
    }
}

// The rules that name where their matches begin are tried only there; each place the engine's
// own search would find a match must still be among those tried. The table holds the places a
// finder could pass over: a text's first and last characters, a match after a word character or
// a letter beyond ASCII, upper case, the caseless kin of "k" and "s" (the Kelvin sign, the long
// s), schemes after "+", "." and "-", matches back to back and one inside another's run.
TEST(MaskSecrets, RulesTriedWhereTheyOpenFindWhatTheWholeSearchFinds) {
    struct Case {
        std::string_view text;
        std::string_view masked;
    };
    const std::vector<Case> cases = {
        {"password=abc", "password=***"},
        {"x password=abc", "x password=***"},
        {"mypassword=abc", "mypassword=***"},
        {"_token=abc", "_token=***"},
        {"-token=abc", "-token=***"},
        {"\xC3\xA9token=abc", "\xC3\xA9token=***"},
        {"\xC2\xB7token=abc", "\xC2\xB7token=***"},
        {"mysig=abc", "mysig=abc"},
        {"_sig=abc", "_sig=abc"},
        {"\xC3\xA9sig=abc", "\xC3\xA9sig=abc"},
        {"-sig=abc", "-sig=***"},
        {"_auth=abc", "_auth=***"},
        {"x:_AUTH=abc", "x:_AUTH=***"},
        {"-_auth=abc", "-_auth=***"},
        {"x_auth=abc", "x_auth=abc"},
        {"\xC3\xA9_auth=abc", "\xC3\xA9_auth=abc"},
        {"__auth=abc", "__auth=abc"},
        {"adminPassword=abc", "adminPassword=***"},
        {"DB_PASSWORD=abc", "DB_PASSWORD=***"},
        {"x-Api-Key: abc", "x-Api-Key: ***"},
        {"sqlAdminPassWord = \"abc\"", "sqlAdminPassWord = \"***\""},
        {"tokentoken=abc", "tokentoken=***"},
        {"passpassword=abc", "passpassword=***"},
        {"token_secret_password=abc", "token_secret_password=***"},
        {"apiapi_key=abc", "apiapi_key=***"},
        {"tokens=abc tokenizer=abc", "tokens=abc tokenizer=abc"},
        {"TOKEN = \"abc\"", "TOKEN = \"***\""},
        {"api-key: abc", "api-key: ***"},
        {"access_token=a&refresh_token=b;id_token=c", "access_token=***&refresh_token=***;id_token=***"},
        {"tok", "tok"},
        {"secret", "secret"},
        {"\xE2\x84\xAA"
         "ey=1 accountkey=2",
         "\xE2\x84\xAA"
         "ey=1 accountkey=***"},
        {"account\xE2\x84\xAA"
         "ey=1",
         "account\xE2\x84\xAA"
         "ey=***"},
        {"\xC5\xBF"
         "ecret=1",
         "\xC5\xBF"
         "ecret=***"},
        {"http://user:pw@host", "http://user:***@host"},
        {"git+ssh://user:pw@host", "git+ssh://user:***@host"},
        {"a.b-c://user:pw@host", "a.b-c://user:***@host"},
        {"+http://u:p@h -https://u:q@h", "+http://u:***@h -https://u:***@h"},
        {"9http://u:p@h", "9http://u:p@h"},
        {"_http://u:p@h", "_http://u:p@h"},
        {"://u:p@h", "://u:p@h"},
        {"http://u:p@h://v:q@i", "http://u:***@h://v:***@i"},
        {"ht\xE2\x84\xAAp://u:p@h", "ht\xE2\x84\xAAp://u:***@h"},
        {"HTTP://U:P@H", "HTTP://U:***@H"},
        {"http://u:p@s/w@h", "http://u:***@s/w@h"},
        {"http://u:p@h.x/w@h", "http://u:***@h.x/w@h"},
        {"http://[::1]:80/a@b", "http://[::1]:80/a@b"},
        {"x+http://u:p@[::1]/a@b", "x+http://u:***@[::1]/a@b"},
        {"sk-abcdefghij0123456789", "sk-***"},
        {"SK-PROJ-abcdefghij0123456789", "SK-PROJ-***"},
        {"ask-abcdefghij0123456789", "ask-abcdefghij0123456789"},
        {"\xC5\xBF"
         "k-abcdefghij0123456789",
         "\xC5\xBF"
         "k-***"},
        {"ghp_abcdefghijklmnopqrstuvwxyz", "ghp_***"},
        {"AKIAABCDEFGHIJKLMNOP", "AKIA***"},
        {"xAKIAABCDEFGHIJKLMNOP", "xAKIAABCDEFGHIJKLMNOP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(mask_secrets(c.text), c.masked);
        EXPECT_EQ(mask_secrets_searching_everywhere(c.text), c.masked);
    }
    for (const auto& entry : masking_cases()) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        const auto text = entry.at("text").get<std::string>();
        EXPECT_EQ(mask_secrets(text), mask_secrets_searching_everywhere(text));
    }
    // Texts made of the pieces above in every order the generator gives.
    const std::vector<std::string> pieces = {"password", "token", "Secret", "api", "Key", "sig", "sk-", "proj-", "gh", "p_", "AKIA", "ASIA", "http",
                                             "+", ".", "-", "_", "://", "u:", "p@h", "=", ":", " ", "\"", "'", "\\",
                                             "abcdefghij", "0123456789", "ABCDEFGHIJKLMNOP", "\xE2\x84\xAA",
                                             "\xC5\xBF", "\xC3\xA9", "\xC2\xB7", "\n", "_auth", "@", "/", "[::1]"};
    std::mt19937 random(31);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        ASSERT_EQ(mask_secrets(text), mask_secrets_searching_everywhere(text)) << text;
    }
}

// A writer may set a key apart from its value, where no rule sees them side by side: a key that
// names a secret masks its whole value, any other key leaves the value to the text rules.
TEST(MaskSecrets, AnEntrysValueIsMaskedWholeWhenItsKeyNamesASecret) {
    struct Case {
        std::string_view key;
        std::string_view value;
        std::string_view masked;
    };
    const Case cases[] = {
        {"db_password", "hunter2", "***"},
        {"clientSecret", "s3 cr3t", "***"},
        {"AZURE_CLIENT_SECRET ", "x", "***"},
        {"x-api-key", "k", "***"},
        {"password", "p", "***"},
        {"sig", "AbC", "***"},
        {"db_password", "", ""},
        {"password_policy", "strict", "strict"},
        {"tokenizer", "fast", "fast"},
        {"secretary", "Ana", "Ana"},
        {"mysig", "1", "1"},
        {"_auth", "dXNlcjpwdw==", "***"},
        {"my_auth", "basic", "basic"},
        {"auth", "sso", "sso"},
        {"connection", "Server=db;Password=hunter2;", "Server=db;Password=***;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        EXPECT_EQ(mask_entry_value(c.key, c.value), c.masked);
    }
}

TEST(MaskSecrets, ThreadsMaskingAtOnceShareOnePattern) {
    std::vector<std::jthread> threads;
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = mask_secrets("Password=abc;"); });
    threads.clear();
    for (const auto& result : results) EXPECT_EQ(result, "Password=***;");
}

} // namespace
} // namespace quav::core::secrets
