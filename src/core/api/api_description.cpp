/*
 * Turns an OpenAPI or Swagger 2 description into model elements: one API, a dataset for the
 * schemas it names, and a view over them. Text is first parsed as JSON or YAML and accepted only
 * if it has the marks of such a document; the parsed value then goes through the import, which
 * gathers elements and relationships in one accumulator. The API element is made first because the
 * model ids derive from its id, and its operations are filled in last, once the paths have been
 * walked. Ids depend on host, title and, for untitled APIs, on address, file name or digest, so a
 * change in how they are built changes the identity of imported elements.
 */
#include "core/api/api_description.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_builders.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/api_property_keys.hpp"
#include "core/schema/schema_composition.hpp"
#include "core/schema/yaml_value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace quav::core::api {
namespace {

using base::json::member_or_null;
using base::json::Value;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Both limits count characters, not bytes, since `first_chars` applies them.
constexpr std::size_t kOperationDescriptionChars = 200;
constexpr std::size_t kApiDescriptionChars = 400;


// A member of another type reads like a missing one, so a version given as a number comes out
// empty instead of throwing.
std::string text_or_empty(const Value& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Steps by whole decoded characters, so the cut never splits a UTF-8 sequence: "Été" cut to 2
// gives "Ét", which is 3 bytes. An invalid byte counts as one character, and as a decoded length
// is at least 1 the loop always ends.
std::string first_chars(std::string_view text, std::size_t most) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < most; ++count) at += base::decode_char(text, at).length;
    return std::string(text.substr(0, at));
}

// A property's reference: "$ref", else items."$ref", else the first allOf entry's "$ref"; a
// "$ref" that is present but not a text ends the search empty-handed.
std::optional<std::string> property_reference(const Value& property) {
    // Two levels of optional keep two outcomes apart: an empty outer one means there is no "$ref"
    // here and the search goes on, an empty inner one means a "$ref" that is not a text, which
    // stops it.
    const auto ref_of = [](const Value& holder) -> std::optional<std::optional<std::string>> {
        if (!holder.is_object()) return std::nullopt;
        const auto found = holder.find("$ref");
        if (found == holder.end()) return std::nullopt;
        if (!found->is_string()) return std::optional<std::string>{};
        const auto& text = found->get_ref<const std::string&>();
        // Only the last path part names the schema: "#/components/schemas/Order" gives "Order",
        // and a text without a slash is taken whole.
        const auto slash = text.rfind('/');
        return std::optional<std::string>{slash == std::string::npos ? text : text.substr(slash + 1)};
    };
    // The test looks at the outer optional alone; the inner one is returned as it is, even when
    // empty.
    if (auto direct = ref_of(property)) return *direct;
    if (auto items = ref_of(member_or_null(property, "items"))) return *items;
    const Value& all_of = member_or_null(property, "allOf");
    if (all_of.is_array() && !all_of.empty())
        if (auto first = ref_of(all_of.front())) return *first;
    return std::nullopt;
}

// A reference wins over the declared type. With type "array" and a reference to Order the result
// is "Order[]", otherwise "Order"; without a reference, type "string" and format "date" give
// "string(date)". A type that is not a single text, such as a list of types, gives an empty result
// when there is no reference.
std::string property_type(const Value& property, const std::optional<std::string>& reference) {
    const Value& type = member_or_null(property, "type");
    if (reference) return type.is_string() && type.get_ref<const std::string&>() == "array" ? *reference + "[]" : *reference;
    if (!type.is_string()) return {};
    const Value& format = member_or_null(property, "format");
    if (format.is_string()) return type.get<std::string>() + "(" + format.get<std::string>() + ")";
    return type.get<std::string>();
}

// The "application/json" media of a content object, else its first; the holder itself when the
// content is missing or empty (Swagger 2 keeps the schema beside the description).
const Value& media_of(const Value& holder) {
    // The result refers into `holder` and is not a copy, so `holder` must outlive it.
    const Value& content = member_or_null(holder, "content");
    if (!content.is_object() || content.empty()) return holder;
    const auto json = content.find("application/json");
    return json != content.end() ? *json : content.begin().value();
}

// Takes the first key that starts with 2, so "200" comes before "201" and a range such as "2XX"
// counts too. With no success entry the first of the others stands in: of "400" and "default" it
// is "400". The null is static because the function returns a reference.
const Value& chosen_response(const Value& responses) {
    static const Value null;
    if (!responses.is_object() || responses.empty()) return null;
    for (auto entry = responses.begin(); entry != responses.end(); ++entry)
        if (entry.key().starts_with('2')) return entry.value();
    return responses.begin().value();
}

// The title's slug, or when it has none the slug of whatever names the description: the address
// it came from, else the loaded file's name, else its content's digest. Untitled APIs of two
// services, and two untitled descriptions pasted one after the other, must not share an id.
std::string api_name_slug(const ApiOptions& options, const ApiElementInput& input) {
    // A candidate whose slug comes out empty is passed over just like an empty one, so a title
    // made only of characters that the slug drops still falls through to the address.
    for (const std::string_view candidate : {std::string_view(input.title), std::string_view(input.spec_address),
                                             std::string_view(options.url), std::string_view(options.file_name)}) {
        const std::string candidate_slug = merge::slug(candidate);
        if (!candidate_slug.empty()) return candidate_slug;
    }
    return input.content_digest.empty() ? std::string() : "untitled-" + input.content_digest;
}

} // namespace

// JSON is tried first and YAML only when that fails. Text that parses is still refused unless it
// is an object with at least one of the three keys, because ordinary prose can be read as a YAML
// scalar.
std::optional<Value> sniff_api_document(std::string_view text) {
    auto document = base::json::parse(text);
    std::optional<Value> read;
    if (document) {
        read = std::move(*document);
    } else if (auto yaml = schema::parse_yaml_value(text)) {
        read = std::move(*yaml);
    }
    if (!read || !read->is_object()) return std::nullopt;
    for (const char* key : {"openapi", "swagger", "paths"})
        if (read->contains(key)) return read;
    return std::nullopt;
}

// Picks the parser error that helps the reader. Text that parses as YAML has no syntax fault to
// report, so the refusal stands alone; text that opens with a brace or bracket gets the JSON
// error, and anything else the YAML one.
std::string api_document_refusal(std::string_view text, std::string_view refusal) {
    const std::string_view trimmed = base::trim_white_space(text);
    const bool looks_json = !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
    auto yaml = schema::parse_yaml_value(text);
    if (yaml) return std::string(refusal);
    if (looks_json) {
        // The JSON parser can accept what the YAML parser refused; then the plain refusal follows,
        // as there is no syntax error to show.
        if (auto json = base::json::parse(text); !json) return fmt::format("{}: not valid JSON: {}", refusal, json.error().text());
        return std::string(refusal);
    }
    return fmt::format("{}: not valid YAML: {}", refusal, yaml.error().text());
}

std::string api_host(std::string_view address) {
    const auto scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("#/?"));
    // "u:pw@db:5432": the host follows the last "@" of the authority.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    return connectors::normalize_server(rest);
}

std::string public_spec_address(std::string_view address) {
    const std::string_view trimmed = base::trim_white_space(address);
    const auto scheme = trimmed.find("://");
    std::string kept(trimmed.substr(0, trimmed.find_first_of("?#")));
    if (scheme == std::string_view::npos) return kept;
    const std::size_t authority_from = scheme + 3;
    const std::size_t authority_end = std::min(kept.find('/', authority_from), kept.size());
    // Searching backwards from the authority's last character leaves an "@" in the path alone. The
    // zero case keeps the subtraction from wrapping round when nothing is left before the "?" or
    // "#".
    const auto at = kept.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
    // The lower bound matters when "://" occurs only after the "?": `authority_from` then lies
    // past the end of `kept`, and nothing may be erased.
    if (at != std::string::npos && at >= authority_from) kept.erase(authority_from, at + 1 - authority_from);
    return kept;
}

// "api:shop/orders" and "Order" give "apimodel:shop/orders/model/order". The type name is
// lower-cased, so names that differ only in case share an id. An empty type name gives the common
// prefix of all models of one API, which `move_api` relies on.
std::string api_model_id(std::string_view api_id, std::string_view type_name) {
    std::string id(api_id);
    if (const auto at = id.find("api:"); at != std::string::npos) id.replace(at, 4, "apimodel:");
    return id + "/model/" + base::to_lower(type_name);
}

// Takes either a holder with a "schema" member (a media object, a Swagger 2 response or parameter)
// or the schema itself. The flag is true when the reference sits under "items": a list of Order
// gives {"Order", true}. A schema written inline has no name and gives nothing.
std::optional<std::pair<std::string, bool>> schema_ref_name(const Value& value) {
    const Value& schema = value.is_object() && value.contains("schema") ? member_or_null(value, "schema") : value;
    const auto last_part = [](const std::string& text) {
        const auto slash = text.rfind('/');
        return slash == std::string::npos ? text : text.substr(slash + 1);
    };
    if (const Value& ref = member_or_null(schema, "$ref"); ref.is_string()) return std::pair{last_part(ref.get<std::string>()), false};
    if (const Value& ref = member_or_null(member_or_null(schema, "items"), "$ref"); ref.is_string())
        return std::pair{last_part(ref.get<std::string>()), true};
    return std::nullopt;
}

std::string api_element(merge::ImportAccumulator& accumulator, const ApiOptions& options, const ApiElementInput& input) {
    const std::string name_slug = api_name_slug(options, input);
    // The host is part of the id, so APIs with the same title on two hosts stay apart:
    // "api:shop/orders" against "api:orders" when no host is known.
    const std::string id = input.host.empty() ? "api:" + name_slug : "api:" + input.host + "/" + name_slug;
    auto element = model::new_element(id, ElementKind::api, input.title.empty() ? "API" : input.title);
    element.technology = input.technology;
    if (!input.version.empty()) element.properties[std::string(model::kApiVersion)] = input.version;
    // The property holds the shortened address, while the slug above was made from the address as
    // given.
    const std::string spec_url = public_spec_address(input.spec_address);
    if (!spec_url.empty()) element.properties[std::string(model::kApiSpecUrl)] = spec_url;
    // There are three ways to place the API: inside the chosen element if that can contain it,
    // linked from it by a "realizes" relationship if not, and under an application element for the
    // host only when nothing was chosen. With neither, it has no parent.
    if (options.attach_to && options.attach_can_contain) {
        element.parent = *options.attach_to;
    } else if (options.attach_to) {
        merge::add_relationship_str(accumulator, RelKind::realizes, *options.attach_to, id, "exposes", "");
    } else if (!input.host.empty()) {
        element.parent =
            merge::add_element(accumulator, connectors::host_element(input.host, ElementKind::application, "Web API"));
    }
    return merge::add_element(accumulator, std::move(element));
}

// Dropping the low 16 bits leaves 48, which is exactly the 12 hex digits printed, with leading
// zeros kept. Untitled APIs carry this digest in their ids, so changing the arithmetic changes
// those ids.
std::string text_digest(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a, 64 bits
    for (const char c : text) {
        // Without the cast a byte above 0x7F could be sign-extended where char is signed, setting
        // all the upper bits and making the digest depend on the platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:012x}", hash >> 16);
}

// The `replace` handler puts a mark in place of invalid UTF-8, where the library's default handler
// would throw.
std::string content_digest(const Value& document) {
    // Keys come out sorted, so one description always gives one text, whatever its key order.
    return text_digest(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Gives an imported API another id and carries everything derived from it along: its models, its
// view and each place that refers to them. `from` and `to` must not be views of strings inside
// `import`, since those are overwritten while the two are still being compared.
void move_api(merge::ImportResult& import, std::string_view from, std::string_view to) {
    const std::string models_from = api_model_id(from, "");
    const std::string models_to = api_model_id(to, "");
    const std::string view_from = "view:" + std::string(from);
    // Handles three forms and leaves other ids alone. Moving "api:a" to "api:b" turns
    // "apimodel:a/model/order" into "apimodel:b/model/order"; the prefix ends in a slash after
    // "model", so an API whose id merely begins the same way is not caught.
    const auto moved = [&](std::string& id) {
        if (id == from) id = std::string(to);
        else if (id.starts_with(models_from)) id = models_to + id.substr(models_from.size());
        else if (id == view_from) id = "view:" + std::string(to);
    };
    for (auto& element : import.elements) {
        moved(element.id);
        if (element.parent) moved(*element.parent);
    }
    merge::rename_line_ends(import.relationships, moved);
    for (auto& view : import.views) {
        moved(view.id);
        for (auto& id : view.element_ids) moved(id);
    }
    for (auto& id : import.scope_ids) moved(id);
}

// Anything but an array gives an empty set, which covers the boolean "required" that parameters
// use. Entries that are not texts are skipped and duplicates collapse.
std::set<std::string, std::less<>> required_property_names(const Value& required) {
    std::set<std::string, std::less<>> names;
    if (!required.is_array()) return names;
    for (const Value& item : required)
        if (item.is_string()) names.insert(item.get<std::string>());
    return names;
}

// Reads both formats in one pass by trying the OpenAPI 3 place first and the Swagger 2 place after
// it. `notes` may be null; the remarks on what was not read are then not built at all.
merge::ImportResult import_openapi(const Value& document, std::string_view spec_address, const ApiOptions& options,
                                   std::vector<std::string>* notes) {
    merge::ImportAccumulator accumulator("HTTP");
    const Value& info = member_or_null(document, "info");
    const Value& title_value = member_or_null(info, "title");
    // A missing title names the API "API" but gives no id of its own: such APIs are told apart by
    // what names the description, as untitled ones are.
    const std::string given_title = title_value.is_string() ? title_value.get<std::string>() : std::string();
    const std::string title = title_value.is_string() ? given_title : std::string("API");

    std::optional<std::string> base_address;
    if (const Value& servers = member_or_null(document, "servers"); servers.is_array() && !servers.empty()) {
        if (const Value& url = member_or_null(servers.front(), "url"); url.is_string()) base_address = url.get<std::string>();
    }
    if (!base_address) {
        if (const Value& host = member_or_null(document, "host"); host.is_string())
            base_address = "https://" + host.get<std::string>() + text_or_empty(member_or_null(document, "basePath"));
    }
    std::string host;
    const std::string base_text = base_address.value_or("");
    // The first candidate that looks like an address decides, and where the description came from
    // goes before what it says about itself. A relative server such as "/v1" has neither "://" nor
    // a dot, so it yields no host.
    for (const std::string_view candidate : {spec_address, std::string_view(options.url), std::string_view(base_text)}) {
        if (candidate.find("://") != std::string_view::npos || candidate.find('.') != std::string_view::npos) {
            host = api_host(candidate);
            break;
        }
    }
    const bool swagger = document.is_object() && document.contains("swagger");
    const std::string api_id = api_element(accumulator, options,
                                           {.host = host,
                                            .title = given_title,
                                            .version = text_or_empty(member_or_null(info, "version")),
                                            .spec_address = std::string(spec_address),
                                            .technology = swagger ? "REST (Swagger 2)" : "REST (OpenAPI)",
                                            .content_digest = content_digest(document)});

    Value schemas = Value::object();
    if (const Value& components = member_or_null(member_or_null(document, "components"), "schemas"); components.is_object())
        schemas = components;
    else if (const Value& definitions = member_or_null(document, "definitions"); definitions.is_object())
        schemas = definitions;
    // Guards every link to a model: a relationship is added only for a schema this document
    // defines, so none points at a model that was not imported.
    const auto names_schema = [&](const std::string& name) { return schemas.contains(name); };

    std::set<std::string> model_ids;
    schema::CompositionNotes composition;
    schema::Composition composer(schemas, composition);
    for (auto entry = schemas.begin(); entry != schemas.end(); ++entry) {
        const Value& schema = entry.value();
        const std::string model_id = api_model_id(api_id, entry.key());
        auto element = model::new_element(model_id, ElementKind::dataset, entry.key());
        element.technology = "API model";
        element.description = text_or_empty(member_or_null(schema, "description"));
        element.tags.emplace_back("api-model");
        // An allOf composition has the columns of its parts.
        const auto composed = composer.composed(entry.key(), schema);
        // A reference to an undefined schema still shows in the column's type, but gets no foreign
        // key relationship.
        for (const auto& [property_name, held] : composed.properties) {
            const Value& property = *held;
            const auto reference = property_reference(property);
            model::Column column;
            column.name = property_name;
            column.data_type = property_type(property, reference);
            column.nullable = !composed.required.contains(property_name);
            // The name "id" goes first, so such a property is marked primary even when it is also
            // a reference.
            column.key = property_name == "id" ? model::ColumnKey::primary
                         : reference           ? model::ColumnKey::foreign
                                               : model::ColumnKey::none;
            column.description = text_or_empty(member_or_null(property, "description"));
            element.columns.push_back(std::move(column));
            if (reference && names_schema(*reference))
                merge::add_foreign_key(accumulator, model_id, api_model_id(api_id, *reference), property_name, "id");
        }
        model_ids.insert(merge::add_element(accumulator, std::move(element)));
    }
    // Must come after the loop over the schemas, as `composition` is handed to the composer there
    // and read here.
    if (notes != nullptr) {
        std::set<std::string, std::less<>> external;
        const std::size_t external_count = schema::external_refs(document, external, 5);
        composition.external = std::move(external);
        std::ranges::move(schema::composition_notes(composition, external_count), std::back_inserter(*notes));
        // OpenAPI 3.1's webhooks are requests the API sends, not operations it serves.
        if (const Value& webhooks = member_or_null(document, "webhooks"); webhooks.is_object() && !webhooks.empty()) {
            std::string named;
            // At most five names are shown, with an ellipsis for the rest, while the count covers
            // all: seven hooks read as "7 webhook(s) (a, b, c, d, e, …)".
            std::size_t shown = 0;
            for (auto hook = webhooks.begin(); hook != webhooks.end() && shown < 5; ++hook, ++shown)
                named += (shown == 0 ? "" : ", ") + hook.key();
            notes->push_back(fmt::format("{} webhook(s) ({}{}) were not read as operations: they are requests the "
                                         "API sends to its subscribers, not operations it serves.",
                                         webhooks.size(), named, webhooks.size() > shown ? ", …" : ""));
        }
    }

    // Looking up known methods, not walking the path's members, keeps entries such as "parameters"
    // or "summary" from being taken for operations.
    static constexpr std::array kMethods{"delete", "get", "head", "options", "patch", "post", "put"};
    std::vector<model::Column> operations;
    const Value& paths = member_or_null(document, "paths");
    if (paths.is_object()) {
        for (auto path = paths.begin(); path != paths.end(); ++path) {
            if (!path.value().is_object()) continue;
            for (const char* method : kMethods) {
                const Value& operation = member_or_null(path.value(), method);
                // A method present with a null value, as a bare "get:" in YAML, still counts as an
                // operation with a name and nothing more; only an absent one is skipped.
                if (operation.is_null() && !path.value().contains(method)) continue;
                const std::string name = base::to_upper(method) + " " + path.key();

                std::optional<std::pair<std::string, bool>> response =
                    schema_ref_name(media_of(chosen_response(member_or_null(operation, "responses"))));
                if (response && !names_schema(response->first)) response.reset();

                std::optional<std::string> request;
                if (const Value& body = member_or_null(operation, "requestBody"); !body.is_null()) {
                    if (auto found = schema_ref_name(media_of(body))) request = found->first;
                }
                // Swagger 2 keeps the body among the parameters. The search also runs when a
                // "requestBody" exists but names no schema.
                if (!request) {
                    if (const Value& parameters = member_or_null(operation, "parameters"); parameters.is_array()) {
                        for (const Value& parameter : parameters) {
                            const Value& in = member_or_null(parameter, "in");
                            if (!in.is_string() || in.get_ref<const std::string&>() != "body") continue;
                            if (auto found = schema_ref_name(parameter)) request = found->first;
                            // The first body parameter ends the search whether or not it named a
                            // schema.
                            break;
                        }
                    }
                }
                // Checked after both places were tried, so an undefined name from "requestBody" is
                // dropped without falling back to the parameters.
                if (request && !names_schema(*request)) request.reset();

                model::Column column;
                column.name = name;
                if (response) column.data_type = response->second ? response->first + "[]" : response->first;
                const Value& summary = member_or_null(operation, "summary");
                const Value& description = member_or_null(operation, "description");
                // A summary that is a text wins even when empty; the description is used only when
                // there is none.
                column.description = first_chars(
                    summary.is_string() ? summary.get<std::string>() : text_or_empty(description), kOperationDescriptionChars);
                operations.push_back(std::move(column));

                // The direction follows the data: request model to API, API to response model. The
                // operation's name goes along to tell which call it is.
                if (request)
                    merge::add_relationship(accumulator, RelKind::data_flow, api_model_id(api_id, *request), api_id,
                                            "accepts", name);
                if (response)
                    merge::add_relationship(accumulator, RelKind::data_flow, api_id,
                                            api_model_id(api_id, response->first), "returns", name);
            }
        }
    }

    std::optional<std::string> api_parent;
    if (auto found = accumulator.elements.find(api_id); found != accumulator.elements.end()) {
        model::Element& api = found->second;
        api.description = first_chars(text_or_empty(member_or_null(info, "description")), kApiDescriptionChars);
        // The count has to be taken before the next line moves the list away.
        api.properties[std::string(model::kApiOperations)] = std::to_string(operations.size());
        api.columns = std::move(operations);
        // Copied out because the accumulator, and this element with it, is moved into the result
        // at the end.
        api_parent = api.parent;
    }

    const std::string spec_shown = public_spec_address(spec_address);
    merge::ImportViewSpec view{.id = "view:" + api_id,
                               .name = title + " API",
                               .description = "Operations and data models from " +
                                              (spec_shown.empty() ? std::string("the API description") : spec_shown),
                               .viewpoint = vocabulary::Viewpoint::custom,
                               .element_ids = {api_id}};
    if (api_parent) view.element_ids.push_back(*api_parent);
    if (options.attach_to) view.element_ids.push_back(*options.attach_to);
    // `model_ids` is a set, so the models enter the view in id order and once each, whatever the
    // schemas' order.
    view.element_ids.insert(view.element_ids.end(), model_ids.begin(), model_ids.end());
    return merge::finish_import(std::move(accumulator), "api", {}, {std::move(view)});
}

} // namespace quav::core::api
