// Bytes as what the streaming sources read: the first byte picks the reader (a Protobuf file, a
// JSON Schema, an Avro schema, a registry's subject versions, Resource Manager's Event Hubs
// listings, a cluster address), the rest is its text. Every reader must end, keep ids non-empty
// and unique, and keep every view member among the elements.
#include "base/json/parse.hpp"
#include "core/sources/event_hubs_mapping.hpp"
#include "core/sources/message_schema_fields.hpp"
#include "core/sources/schema_registry_mapping.hpp"
#include "import_checks.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::items;
using quav::fuzz::require;
namespace sources = quav::core::sources;
using Value = quav::base::json::Value;

namespace {

// Hubs under "hubs" and consumer groups under "groups" of each listed namespace.
std::vector<sources::NamespaceListing> listings(const Value& value) {
    std::vector<sources::NamespaceListing> out;
    for (const Value& space : items(value)) {
        sources::NamespaceListing listing{.space = space, .hubs = {}};
        if (space.is_object() && space.contains("hubs"))
            for (const Value& hub : items(space["hubs"]))
                listing.hubs.push_back({.hub = hub,
                                        .consumer_groups = hub.is_object() && hub.contains("groups")
                                                               ? items(hub["groups"])
                                                               : std::vector<Value>{}});
        out.push_back(std::move(listing));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::uint8_t pick = data[0] % 6;
    if (pick <= 2) {
        static constexpr std::string_view kTypes[] = {"PROTOBUF", "JSON", "AVRO"};
        for (const auto& column : sources::read_protobuf_fields(kTypes[pick], text)) {
            if (pick == 0)
                require(!column.name.empty() && !column.data_type.empty(), "a Protobuf field without name or type");
        }
        return 0;
    }
    if (pick == 5) {
        const std::string host = sources::kafka_cluster_host(text);
        require(host.size() <= text.size(), "a cluster host that grew");
        const std::size_t scheme = host.find("://");
        const bool scheme_left =
            scheme != std::string::npos && scheme > 0 && std::ranges::all_of(host.substr(0, scheme), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.' || c == '_';
            });
        require(!scheme_left, "a scheme left on a cluster host");
        return 0;
    }
    auto parsed = quav::base::json::parse(text);
    if (!parsed) return 0;
    if (pick == 3)
        quav::fuzz::check_import(sources::map_schema_registry(items(*parsed), "kafka://b:9092", "https://r.example",
                                                              sources::SiteRead::whole));
    else quav::fuzz::check_import(sources::map_event_hubs(listings(*parsed)));
    return 0;
}
