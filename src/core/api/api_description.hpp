// Service descriptions as model content: an OpenAPI 3 or Swagger 2 document, or the schema a
// GraphQL endpoint reports through introspection, becomes one API element that lists the
// operations as its columns, one data-model element per named schema or object type, the links
// between them and one view. The finding of a description over the network is the app's; here
// only documents already read are mapped, and nothing fails: what is missing or mistyped reads
// as absent.
#pragma once

#include "base/json/value.hpp"
#include "core/api/api_options.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::api {

// The text as a document when it reads as JSON, else as YAML, and is an object with an "openapi",
// "swagger" or "paths" member.
[[nodiscard]] std::optional<base::json::Value> sniff_api_document(std::string_view text);

// Why a text that is no description was refused: `refusal` alone when it reads as JSON or YAML
// (just not as a description), else with what stopped the reading ("not valid YAML: the document
// expands past its node budget (aliases repeat too much)").
[[nodiscard]] std::string api_document_refusal(std::string_view text, std::string_view refusal);

// The lower-cased host of an address: after "://", before any "#", "/" or "?", without a user
// part ("u:pw@") and without the port.
[[nodiscard]] std::string api_host(std::string_view address);

// The address as the model may keep it: no user part, no query, no fragment. A query may carry a
// key, and the model is a file that travels.
[[nodiscard]] std::string public_spec_address(std::string_view address);

// "api:" replaced by "apimodel:" (first occurrence), then "/model/" and the lower-cased type name.
[[nodiscard]] std::string api_model_id(std::string_view api_id, std::string_view type_name);

// The referenced type name after the last "/" and whether it is a list (through "items"), read
// from a value's "schema" member or from the value itself.
[[nodiscard]] std::optional<std::pair<std::string, bool>> schema_ref_name(const base::json::Value& value);

struct ApiElementInput {
    std::string host;
    std::string title;
    std::string version;
    std::string spec_address;
    std::string technology;
    // What names the API when nothing else does: a short digest of its description.
    std::string content_digest;
};

// A short digest (twelve hexadecimal digits) of a text, and of a description's content, the
// same for the same content in any key order.
[[nodiscard]] std::string text_digest(std::string_view text);
[[nodiscard]] std::string content_digest(const base::json::Value& document);

// The API of an import, with its data models and its view, under the id `to` instead of `from`.
void move_api(merge::ImportResult& import, std::string_view from, std::string_view to);

// Adds the API element (and the host element it hangs under, or the "exposes" link from the
// chosen owner) and returns its id.
std::string api_element(merge::ImportAccumulator& accumulator, const ApiOptions& options, const ApiElementInput& input);

// `notes`, when given, receives what the description holds that the import does not read: its
// webhooks, $refs into other files, and $ref cycles among its schemas' compositions.
[[nodiscard]] merge::ImportResult import_openapi(const base::json::Value& document, std::string_view spec_address,
                                                 const ApiOptions& options, std::vector<std::string>* notes = nullptr);

struct GraphqlTypeRef {
    std::string text; // "[Name]" when a list wrapper was met, else "Name"
    std::string name;
    bool list = false;
    bool non_null = false; // the outermost wrapper is NON_NULL
};

[[nodiscard]] GraphqlTypeRef graphql_type_ref(const base::json::Value& type);

[[nodiscard]] merge::ImportResult import_graphql(const base::json::Value& schema, std::string_view spec_address,
                                                 const ApiOptions& options);

// The string items of a schema's "required" array (absent or not an array: none).
[[nodiscard]] std::set<std::string, std::less<>> required_property_names(const base::json::Value& required);

// The OBJECT types of an introspection "types" array that become data models: named, not built
// in ("__" prefix) and not one of the root operation types.
[[nodiscard]] std::set<std::string, std::less<>>
graphql_object_type_names(const base::json::Value& types, const std::set<std::string, std::less<>>& root_names);

} // namespace quav::core::api
