#include "base/json/full_value.hpp"
#include "core/exports/mask_secrets.hpp"

#include "base/file_read.hpp"
#include "base/json/parse.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace quav::core::exports {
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

TEST(MaskSecrets, ThreadsMaskingAtOnceShareOnePattern) {
    std::vector<std::jthread> threads;
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = mask_secrets("Password=abc;"); });
    threads.clear();
    for (const auto& result : results) EXPECT_EQ(result, "Password=***;");
}

} // namespace
} // namespace quav::core::exports
