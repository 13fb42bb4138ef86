// Bytes as a service description: the first byte picks the reader (an OpenAPI or Swagger text,
// JSON or YAML, or a GraphQL introspection answer), the rest is its text. Every mapping must end,
// keep ids non-empty and unique, and keep every view member among the elements.
#include "base/json/parse.hpp"
#include "core/api/api_description.hpp"
#include "import_checks.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::check_import;
namespace api = quav::core::api;
using Value = quav::base::json::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    api::ApiOptions options{.url = "https://api.example.com/v1"};
    if (data[0] & 4) options.attach_to = "owner";
    options.attach_can_contain = (data[0] & 16) != 0;
    if (data[0] % 2 == 0) {
        if (auto document = api::sniff_api_document(text)) {
            std::vector<std::string> notes;
            check_import(api::import_openapi(*document, (data[0] & 8) ? "https://u:p@h.example/spec?k=1" : "", options,
                                             &notes));
        } else {
            (void)api::api_document_refusal(text, "refused");
        }
        return 0;
    }
    auto value = quav::base::json::parse(text);
    if (!value) return 0;
    const Value* schema = &*value;
    if (value->is_object() && value->contains("data") && (*value)["data"].is_object() &&
        (*value)["data"].contains("__schema"))
        schema = &(*value)["data"]["__schema"];
    check_import(api::import_graphql(*schema, (data[0] & 8) ? "https://h.example/graphql" : "", options));
    if (value->is_object() && value->contains("type")) (void)api::graphql_type_ref((*value)["type"]);
    return 0;
}
