// The endpoint scanner: the data endpoints any text mentions (connection strings, JDBC and
// service URLs, Kafka bootstrap servers, Azure service hosts), each with the line it was found
// on as evidence, secrets masked. Pure; the patterns are compiled once per process.
#pragma once

#include "core/model/element.hpp"
#include "core/scan/endpoint_kind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::scan {

struct EndpointFinding {
    std::string host; // lower-case, without scheme, user part, port or instance name
    std::string snippet;
    std::optional<std::string> database; // as written
    std::optional<std::string> path;     // storage container and path, queue or hub
    std::uint64_t line = 0;
    EndpointKind kind = EndpointKind::http_api;

    friend bool operator==(const EndpointFinding&, const EndpointFinding&) = default;
};

// In order of discovery; never fails.
[[nodiscard]] std::vector<EndpointFinding> scan_endpoints(std::string_view text);

// The line trimmed, its secrets masked by the one mask of every text leaving the program
// (secrets::mask_secrets), cut at 160 characters.
[[nodiscard]] std::string mask_line(std::string_view line);

enum class DuplicateRule : bool { same_endpoint, same_host };

// Appends unless the host is local, ignored, has no dot or a numeric or file-name last label, or
// repeats an earlier finding (any earlier finding of the host under `same_host`).
void add_endpoint_finding(std::vector<EndpointFinding>& findings, EndpointFinding finding, DuplicateRule rule);

struct EndpointElements {
    model::Element primary;
    std::vector<model::Element> supporting;
};

// The host element (a database element on it for the first five kinds when a database is named).
[[nodiscard]] EndpointElements endpoint_element(const EndpointFinding& finding);

} // namespace quav::core::scan
