/*
 * Turns resource records into model elements, module groups, dependency relationships and one
 * view. map_iac_resources passes over the records twice: the first pass classifies each record,
 * builds its element and notes its lower-cased address, the second resolves dependencies against
 * those addresses. The helpers above it work out a display name, identity keys and a group label
 * from one record and keep no state. Everything gathers in one accumulator, which is handed over
 * at the very end.
 */
#include "core/iac/iac_mapping.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/iac/resource_types.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <set>

namespace quav::core::iac {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

// Order matters: name_attribute stops at the first of these that holds text, so moving an entry
// can rename elements.
constexpr std::array<std::string_view, 6> kNameAttributes{
    "name", "bucket", "function_name", "identifier", "cluster_identifier", "table_name"};
// Also in order of preference. endpoint_host judges only the first one that holds text, so an
// earlier entry hides the later ones.
constexpr std::array<std::string_view, 8> kEndpointAttributes{"fully_qualified_domain_name",
                                                              "fqdn",
                                                              "default_hostname",
                                                              "address",
                                                              "endpoint",
                                                              "primary_blob_host",
                                                              "connection_name",
                                                              "dns_name"};

// Refuses names that are still expressions: "${var.app_name}" from Terraform, or
// "[parameters('site')]" from an ARM template. The "${" is refused anywhere in the text, the "["
// only at its start, so "web[0]" passes.
bool usable_name(std::string_view name) {
    return !name.empty() && name.find("${") == std::string_view::npos && !name.starts_with('[');
}

// The tag "Name", from "tags" when that holds it as text (even empty), else from "tags_all".
std::string tag_name(const Value& attributes) {
    const Value& tagged = member_or_null(member_or_null(attributes, "tags"), "Name");
    if (tagged.is_string()) return tagged.get<std::string>();
    const Value& all = member_or_null(member_or_null(attributes, "tags_all"), "Name");
    return all.is_string() ? all.get<std::string>() : std::string();
}

// Only the first name-like attribute present is a candidate.
std::string name_attribute(const Value& attributes) {
    // An attribute with empty text is passed over, but one holding "${x}" is returned and then
    // refused by element_name, without trying the next key. So name "" with bucket "b" gives "b",
    // while name "${x}" with bucket "b" gives no usable name.
    for (const std::string_view key : kNameAttributes)
        if (std::string value = json_text_or_empty(attributes, key); !value.empty()) return value;
    return {};
}

// Tries the reader's own name, then the tag, then the name-like attribute, and falls back to the
// address.
std::string element_name(const IacResource& resource) {
    for (const std::string& candidate :
         {resource.name, tag_name(resource.attributes), name_attribute(resource.attributes)})
        if (usable_name(candidate)) return candidate;
    // The fallback is the text after the last dot and is not checked by usable_name:
    // "aws_instance.web[0]" gives "web[0]", and an address with no dot is used whole.
    const std::size_t dot = resource.address.rfind('.');
    return dot == std::string::npos ? resource.address : resource.address.substr(dot + 1);
}

// The dotted host an endpoint names: no scheme, no "user:password@", no port or path.
std::string endpoint_host(const Value& attributes) {
    for (const std::string_view key : kEndpointAttributes) {
        const std::string endpoint = json_text_or_empty(attributes, key);
        if (endpoint.empty()) continue;
        // A view into the local endpoint string, which lives until the end of this loop step; the
        // host is copied out before that.
        std::string_view rest = endpoint;
        if (const std::size_t scheme = rest.rfind("://"); scheme != std::string_view::npos)
            rest.remove_prefix(scheme + 3);
        // The search for "@" stops at the first slash, so an "@" inside a path is not mistaken for
        // the end of the credentials.
        const std::string_view authority = rest.substr(0, rest.find('/'));
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
        const std::string host = base::to_lower(rest.substr(0, rest.find_first_of(":/")));
        const bool dotted = host.find('.') != std::string::npos;
        const bool named = host.find_first_not_of("0123456789.") != std::string::npos;
        // Returns even when the host is refused, so later endpoint attributes are never consulted
        // once one holds text.
        return dotted && named ? host : std::string();
    }
    return {};
}

// Each key is set independently, so one resource may carry several, or none. A value of the wrong
// shape leaves its key out and does not store an empty one.
void set_identity_keys(model::Element& element, const Value& attributes) {
    const std::string id = json_text_or_empty(attributes, "id");
    // Azure ids are case-insensitive, so the lower-cased form is stored and two spellings of one
    // id compare equal. The ARN and the self link below keep their case.
    if (const std::string lower = base::to_lower(id); lower.starts_with("/subscriptions/"))
        element.properties.insert_or_assign(std::string(model::kIdentityAzure), lower);
    if (std::string arn = json_text_or_empty(attributes, "arn"); arn.starts_with("arn:"))
        element.properties.insert_or_assign(std::string(model::kIdentityAws), std::move(arn));
    if (std::string self_link = json_text_or_empty(attributes, "self_link"); !self_link.empty())
        element.properties.insert_or_assign(std::string(model::kIdentityGcp), std::move(self_link));
    if (std::string host = endpoint_host(attributes); !host.empty())
        element.properties.insert_or_assign(std::string(model::kIdentityHost), std::move(host));
}

// module.app.module.db reads "app / db".
std::string module_label(std::string_view module) {
    while (module.starts_with("module.")) module.remove_prefix(7);
    // For "module.app.module.db" the loop above leaves "app.module.db". The separator is found at
    // 3, "app" and " / " are appended, 3 + 8 characters are dropped, and "db" is appended on the
    // last round.
    std::string label;
    for (;;) {
        const std::size_t inner = module.find(".module.");
        label += module.substr(0, inner);
        if (inner == std::string_view::npos) break;
        label += " / ";
        module.remove_prefix(inner + 8);
    }
    return label;
}

} // namespace

// Counts records, not elements: two records whose addresses differ only in case count twice here,
// though they share one element id in the mapping.
std::size_t count_mapped(std::span<const IacResource> resources) {
    return static_cast<std::size_t>(std::ranges::count_if(resources, [](const IacResource& resource) {
        return classify_resource_type(resource.resource_type).has_value();
    }));
}

merge::ImportResult map_iac_resources(std::span<const IacResource> resources, std::string_view source_word,
                                      std::string_view tool_label) {
    merge::ImportAccumulator accumulator{std::string(tool_label)};
    std::set<std::string, std::less<>> groups;
    std::map<std::string, std::string, std::less<>> addresses; // lower-cased address -> element id

    for (const IacResource& resource : resources) {
        const auto found = classify_resource_type(resource.resource_type);
        // An unrecognised type leaves no trace: it gets no element and no entry in addresses, so
        // dependencies on it or from it are dropped in the second pass too.
        if (!found) continue;
        const std::string address = base::to_lower(resource.address);
        const std::string id = fmt::format("{}:{}", source_word, address);
        auto element = model::new_element(id, found->kind, element_name(resource));
        element.technology = std::string(found->technology);
        // The id is lower-cased, so this property is where the address keeps its original
        // spelling.
        element.properties.insert_or_assign(fmt::format("{}.address", source_word), resource.address);
        element.properties.insert_or_assign(fmt::format("{}.type", source_word), resource.resource_type);
        set_identity_keys(element, resource.attributes);
        // Only "tags" is copied, not "tags_all", and only values that are text; a numeric tag is
        // skipped. No other attribute is copied wholesale, since attributes may hold secrets.
        if (const Value& tags = member_or_null(resource.attributes, "tags"); tags.is_object())
            for (const auto& [key, value] : tags.items())
                if (value.is_string())
                    element.properties.insert_or_assign(std::string(model::kTagPrefix) + key, value.get<std::string>());
        if (!resource.module.empty()) {
            const std::string group_id = fmt::format("{}:{}", source_word, base::to_lower(resource.module));
            // The insert succeeds only for the first resource of a module, so each group is added
            // once. A nested module gets a single group for its full path, without one for the
            // outer module.
            if (groups.insert(group_id).second) {
                auto group =
                    model::new_element(group_id, vocabulary::ElementKind::group, module_label(resource.module));
                group.technology = fmt::format("{} module", tool_label);
                merge::add_element(accumulator, std::move(group));
            }
            element.parent = group_id;
        }
        merge::add_element(accumulator, std::move(element));
        addresses.insert_or_assign(address, id);
    }

    const std::string note = fmt::format("{} dependency", tool_label);
    // A second pass is needed because a record may depend on one that comes later in the list.
    for (const IacResource& resource : resources) {
        const auto from = addresses.find(base::to_lower(resource.address));
        if (from == addresses.end()) continue;
        // Addresses must match whole apart from case: a dependency on "aws_instance.web" does not
        // find "aws_instance.web[0]" and is dropped silently.
        for (const std::string& dependency : resource.depends_on)
            if (const auto to = addresses.find(base::to_lower(dependency)); to != addresses.end())
                merge::add_relationship_str(accumulator, vocabulary::RelKind::depends_on, from->second, to->second, "",
                                            note);
    }

    std::vector<merge::ImportViewSpec> views;
    if (!addresses.empty()) {
        std::vector<std::string> ids;
        ids.reserve(addresses.size());
        // These are resource ids only; with_ancestors below brings in the module groups that
        // contain them.
        for (const auto& [address, id] : addresses) ids.push_back(id);
        views.push_back({.id = fmt::format("view-{}-resources", source_word),
                         .name = fmt::format("{} \u00b7 resources", tool_label),
                         .description = fmt::format("Resources declared in {} and what each depends on.", tool_label),
                         .viewpoint = vocabulary::Viewpoint::infrastructure,
                         .element_ids = merge::with_ancestors(accumulator, std::move(ids))});
    }
    // The accumulator is moved away here, so the view, which reads it through with_ancestors, has
    // to be built first.
    return merge::finish_import(std::move(accumulator), std::string(source_word), {}, std::move(views));
}

} // namespace quav::core::iac
