#include "platform/asset_answer.hpp"

#include "platform/page_policy.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quav::platform {

const AssetStoreDescriptor& fixture_assets();

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page without the lines that load its scripts and style sheets: the one part of the index
// page that the build rewrites, when it joins them into one file each.
std::string without_loading_lines(std::string_view page) {
    std::string kept;
    while (!page.empty()) {
        const std::size_t end = std::min(page.find('\n'), page.size() - 1);
        const std::string_view line = page.substr(0, end + 1);
        page.remove_prefix(end + 1);
        const std::string_view text = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (!text.starts_with("<script src=\"") && !text.starts_with("<link rel=\"stylesheet\""))
            kept += line;
    }
    return kept;
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Hash sources of the fixture folder, worked out with `openssl dgst -sha256 -binary | base64`.
constexpr std::string_view kCoreHash = "'sha256-5l88yppGN8NFk8W03FaY1jaLkc5D9tJic6cMQwpmtx8='";
constexpr std::string_view kHubHash = "'sha256-67EhWXJ/RMt/LMDwHTKOXBhJMK0zVRbsagpnXAtQINg='";
constexpr std::string_view kInlineHash = "'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='";

TEST(AssetAnswer, ResolvesPathsByTheFallbackRules) {
    struct Case {
        std::string_view path;
        std::string_view key;
        std::string_view content_type;
        bool has_policy;
    };
    const Case cases[] = {
        {"/", "/index.html", "text/html", true},
        {"", "/index.html", "text/html", true},
        {"/index.html/", "/index.html", "text/html", true},
        {"/js/core.js", "/js/core.js", "text/javascript", false},
        {"/about.json", "/about.json", "application/json", false},
        {"/css/theme.css", "/css/theme.css", "text/css", false},
        // The content's signature wins over the extension.
        {"/fonts/mono.woff2", "/fonts/mono.woff2", "application/font-woff", false},
        // An encoded inner slash is decoded before the look-up.
        {"/js%2Fconnectors%2Fhub.js", "/js/connectors/hub.js", "text/javascript", false},
        // name, name.html, name/index.html, then the index page.
        {"/about", "/about.html", "text/html", true},
        {"/guide", "/guide/index.html", "text/html", true},
        {"/guide/", "/guide/index.html", "text/html", true},
        {"/nothing/here", "/index.html", "text/html", true},
        // A missing script falls back to the index page, which is sent as what it is.
        {"/js/missing.js", "/index.html", "text/html", true},
        // Keys are exact texts: no case folding, no dot segments.
        {"/JS/core.js", "/index.html", "text/html", true},
        {"/js/../js/core.js", "/index.html", "text/html", true},
    };
    const AssetStore store(fixture_assets());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        const AssetAnswer answer = answer_asset(store, c.path);
        EXPECT_EQ(answer.key, c.key);
        EXPECT_EQ(answer.content_type, c.content_type);
        EXPECT_EQ(answer.content_security_policy.has_value(), c.has_policy);
        EXPECT_EQ(answer.body, read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/page_assets" / c.key.substr(1)));
    }
}

TEST(AssetAnswer, HtmlPolicyPinsEveryScriptAndThePagesOwnInlineScripts) {
    const AssetStore store(fixture_assets());
    const auto policy = answer_asset(store, "/").content_security_policy;
    ASSERT_TRUE(policy);
    EXPECT_EQ(*policy, fmt::format("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                                   "script-src 'self' 'wasm-unsafe-eval' {} {} {}",
                                   kCoreHash, kHubHash, kInlineHash));
    // Another page carries the script list but not the index page's inline hash.
    const auto guide = answer_asset(store, "/guide").content_security_policy;
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->find(kInlineHash), std::string::npos);
    EXPECT_NE(guide->find(kHubHash), std::string::npos);
}

TEST(AssetStore, EveryFileOfTheRealPagesComesBackWholeAndEveryScriptIsPinned) {
    const AssetStore store(embedded_assets());
    const fs::path root = fs::path(QUAV_SOURCE_DIR) / "ui";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string key = fmt::format("/{}", entry.path().lexically_relative(root).generic_string());
        SCOPED_TRACE(key);
        const std::optional<std::string> bytes = store.lookup(key);
        ASSERT_TRUE(bytes);
        if (key != "/index.html") {
            EXPECT_EQ(*bytes, read_file(entry.path()));
            continue;
        }
        // The index page loads the joined script and sheet, once each, and is otherwise as written.
        EXPECT_EQ(without_loading_lines(*bytes), without_loading_lines(read_file(entry.path())));
        EXPECT_EQ(count_of(*bytes, "<script src="), 1U);
        EXPECT_EQ(count_of(*bytes, "<script src=\"js/bundle.js\"></script>"), 1U);
        EXPECT_EQ(count_of(*bytes, "<link rel=\"stylesheet\""), 1U);
        EXPECT_EQ(count_of(*bytes, "<link rel=\"stylesheet\" href=\"css/bundle.css\">"), 1U);
    }
    EXPECT_TRUE(store.contains("/js/bundle.js"));
    EXPECT_TRUE(store.contains("/css/bundle.css"));
    // Files made at build time join the store too; every script among them needs its hash.
    std::size_t scripts = 0;
    for (const EmbeddedFile& file : store.entries()) {
        scripts += file.key.ends_with(".js") ? 1 : 0;
        EXPECT_TRUE(store.contains(file.key)) << file.key;
    }
    EXPECT_EQ(store.hashes_for_page("/index.html").size(), scripts);
    EXPECT_FALSE(store.lookup("/no-such-file.js"));
    EXPECT_FALSE(store.lookup("index.html")); // keys start with a slash
}

TEST(PercentDecode, DecodesEscapesAndReplacesBytesThatAreNotUtf8) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"/a%2Fb", "/a/b"},
        {"/caf%C3%A9", "/caf\xC3\xA9"},
        {"/%ff", "/\xEF\xBF\xBD"},
        {"/%C3", "/\xEF\xBF\xBD"},
        {"/100%", "/100%"},
        {"/%zz%4", "/%zz%4"},
        {"/%41%42", "/AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(PagePolicy, AddsTheScriptRuleOnceAndKeepsTheOtherDirectives) {
    struct Case {
        std::string_view policy;
        std::string_view expected;
    };
    const std::string_view hashes[] = {"'sha256-A='", "'sha256-B='"};
    const Case cases[] = {
        {kContentSecurityPolicy, "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                                 "script-src 'self' 'wasm-unsafe-eval' 'sha256-A=' 'sha256-B='"},
        {"script-src 'self'  https://x.test;default-src 'none'",
         "script-src 'self' https://x.test 'sha256-A=' 'sha256-B='; default-src 'none'"},
        {"default-src 'self';", "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='"},
        {"", "script-src 'self' 'sha256-A=' 'sha256-B='"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_policy(c.policy, hashes), c.expected) << c.policy;
}

} // namespace
} // namespace quav::platform
