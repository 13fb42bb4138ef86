/*
 * Checks the guard's verdicts against a table of requests and the shape of freshly made tokens.
 * The accepted rows cover each place a token may arrive, and most refused rows spoil one part of
 * an otherwise acceptable request, so the expected refusal points at the rule that failed.
 */
#include "platform/request_guard.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quav::platform {
namespace {

TEST(RequestGuard, RefusesForeignHostsOriginsAndMissingTokens) {
    const std::string token(64, 'a');
    // Same length as the real token, so it gets past the length test and must fail on content; the
    // cut one below fails on length.
    const std::string other(64, 'b');
    const std::string cut_short = token.substr(0, 63);
    // The leading pair makes the parser step over another cookie and the space after ';'.
    const std::string own_cookie = "a=b; ruvek-token-7420=" + token;
    // Carries the right token under another port's name, so only the name can cause the refusal.
    const std::string other_cookie = "ruvek-token-7421=" + token;
    const RequestGuard guard(token, 7420);
    // The facts hold views, so the strings above must outlive the table.
    struct Case {
        std::string_view name;
        RequestFacts facts;
        Refusal expected;
    };
    const Case cases[] = {
        {"token header", {"127.0.0.1:7420", "", false, token, "", ""}, Refusal::none},
        {"token in the address", {"127.0.0.1:7420", "", false, "", token, ""}, Refusal::none},
        {"token cookie", {"localhost:7420", "", false, "", "", own_cookie}, Refusal::none},
        {"own origin", {"127.0.0.1:7420", "http://127.0.0.1:7420", true, token, "", ""}, Refusal::none},
        {"own origin by name", {"LOCALHOST:7420", "http://localhost:7420", true, token, "", ""}, Refusal::none},
        {"no token", {"127.0.0.1:7420", "", false, "", "", ""}, Refusal::missing_token},
        {"wrong token", {"127.0.0.1:7420", "", false, other, "", ""}, Refusal::missing_token},
        {"token cut short", {"127.0.0.1:7420", "", false, cut_short, "", ""}, Refusal::missing_token},
        {"cookie of another port", {"127.0.0.1:7420", "", false, "", "", other_cookie},
         Refusal::missing_token},
        {"rebinding name", {"evil.test:7420", "", false, token, "", ""}, Refusal::foreign_host},
        {"no host", {"", "", false, token, "", ""}, Refusal::foreign_host},
        {"other port", {"127.0.0.1:7421", "", false, token, "", ""}, Refusal::foreign_host},
        {"host without port", {"127.0.0.1", "", false, token, "", ""}, Refusal::foreign_host},
        {"foreign origin", {"127.0.0.1:7420", "http://evil.test", true, token, "", ""}, Refusal::foreign_origin},
        {"opaque origin", {"127.0.0.1:7420", "null", true, token, "", ""}, Refusal::foreign_origin},
        {"https origin", {"127.0.0.1:7420", "https://127.0.0.1:7420", true, token, "", ""}, Refusal::foreign_origin},
        {"origin of another port", {"127.0.0.1:7420", "http://127.0.0.1:7421", true, token, "", ""},
         Refusal::foreign_origin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guard.check(c.facts), c.expected) << c.name;
}

TEST(RequestGuard, StartTokensAreLongRandomHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string token = make_start_token();
        // Two digits for each of 32 bytes.
        EXPECT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    // A set drops repeats, so eight entries mean that all eight tokens differ.
    EXPECT_EQ(seen.size(), 8u);
}

} // namespace
} // namespace quav::platform
