/*
 * Runs a table of command lines through the parser, comparing the error text and help flag for
 * every row, but the serve flag and port only for rows that expect no error.
 */
#include "platform/server.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quav::platform {
namespace {

TEST(ServeArguments, ReadsServeAndPortAndNamesWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        bool serve;
        std::uint16_t port;
        std::string_view error;
        bool help = false;
    };
    // 65536 is one above the highest port, and 0 is accepted as a port.
    const Case cases[] = {
        {{}, false, kDefaultPort, ""},
        {{"--serve"}, true, kDefaultPort, ""},
        {{"--serve", "--port", "8123"}, true, 8123, ""},
        {{"--port=0", "--serve"}, true, 0, ""},
        {{"--serve", "--port"}, true, kDefaultPort, "--port needs a port number"},
        {{"--serve", "--port", "65536"}, true, kDefaultPort, "not a port number: 65536"},
        {{"--serve", "--port", "80a"}, true, kDefaultPort, "not a port number: 80a"},
        {{"--serve", "--port", "-1"}, true, kDefaultPort, "not a port number: -1"},
        {{"--port", "8000"}, false, 8000, "--port is only for --serve"},
        {{"--serve", "model.json"}, true, kDefaultPort, "unknown argument: model.json"},
        // Asking for the usage is no mistake, whatever stands beside it.
        {{"--help"}, false, kDefaultPort, "", true},
        {{"-h"}, false, kDefaultPort, "", true},
        {{"--serve", "--port", "80a", "--help"}, false, kDefaultPort, "", true},
    };
    for (const Case& c : cases) {
        // The parser starts at index 1, so a program name has to fill index 0.
        std::vector<const char*> argv{"ruvek"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ServeArguments parsed = parse_serve_arguments(static_cast<int>(argv.size()), argv.data());
        // Labels a failure with the first argument only, so the rows that begin with "--serve"
        // share one label.
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.help, c.help);
        // The parser returns at the first mistake with whatever it had read by then, so the serve
        // and port columns of these rows are not compared.
        if (!c.error.empty())
            continue;
        EXPECT_EQ(parsed.serve, c.serve);
        EXPECT_EQ(parsed.options.port, c.port);
    }
}

} // namespace
} // namespace quav::platform
