/*
 * Reads the command line in two passes: the first looks only for a help flag, the second takes the
 * serve and port arguments and stops at the first one it cannot use. Mistakes come back as text in
 * the result, so a caller has to look at the error before relying on the other fields.
 */
#include "platform/server.hpp"

#include <charconv>
#include <fmt/format.h>

namespace quav::platform {

namespace {

bool read_port(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is no digit, so "80a" is caught by the end check,
    // while 65536 parses and fails the range. On failure `port` keeps its value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

ServeArguments parse_serve_arguments(int argc, const char* const* argv) {
    ServeArguments out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out.help = true;
            return out;
        }
    }
    bool port_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--serve") {
            out.serve = true;
            continue;
        }
        std::string_view port_text;
        if (argument == "--port") {
            if (i + 1 >= argc) {
                out.error = "--port needs a port number";
                return out;
            }
            // Steps past the value so the loop does not take it for an argument.
            port_text = argv[++i];
        } else if (argument.starts_with("--port=")) {
            port_text = argument.substr(7);
        } else {
            out.error = fmt::format("unknown argument: {}", argument);
            return out;
        }
        if (!read_port(port_text, out.options.port)) {
            out.error = fmt::format("not a port number: {}", port_text);
            return out;
        }
        port_given = true;
    }
    // Waits until the loop is over because the port may come first, as in "--port=0 --serve".
    if (port_given && !out.serve)
        out.error = "--port is only for --serve";
    return out;
}

} // namespace quav::platform
