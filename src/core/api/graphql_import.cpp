/*
 * Turns a GraphQL introspection schema into model elements: one for the API, whose columns are the
 * operations, and a dataset for each object type that is neither a root nor built in. The root
 * labels and the set of dataset types are worked out first, because the walk over the types uses
 * them to tell what a type is and whether a field points at a dataset. Elements, lines and foreign
 * keys gather in one accumulator, which the last step turns into the result together with a view.
 * Members that are absent or of the wrong type are read as empty or skipped, so a partial schema
 * still imports.
 */
#include "base/json/full_value.hpp"
#include "core/api/api_description.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace quav::core::api {
namespace {

using base::json::member_or_null;
using base::json::Value;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// A type reference nests a few wrappers; a hostile answer may nest thousands.
constexpr std::size_t kMostWrappers = 64;


// Introspection gives null for a description that was not written, so anything but a string
// becomes empty text.
std::string text_or_empty(const Value& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

bool kind_is(const Value& value, std::string_view kind) {
    const Value& found = member_or_null(value, "kind");
    return found.is_string() && found.get_ref<const std::string&>() == kind;
}

// Root type name to its label; a later root of the same name wins.
std::map<std::string, std::string, std::less<>> root_labels(const Value& schema) {
    // The order settles a shared name: if queryType and mutationType both name Root, its label
    // ends as mutation and its operations count as writes.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kRoots{
        {{"queryType", "query"}, {"mutationType", "mutation"}, {"subscriptionType", "subscription"}}};
    std::map<std::string, std::string, std::less<>> labels;
    for (const auto& [member_name, label] : kRoots)
        if (const Value& name = member_or_null(member_or_null(schema, member_name), "name"); name.is_string())
            labels[name.get<std::string>()] = label;
    return labels;
}

// Draws the data flow from the API to a dataset and makes sure its label holds the verb once. With
// a label of returns, adding writes gives "returns, writes"; adding returns again changes nothing.
void add_verb(merge::ImportAccumulator& accumulator, const std::string& api_id, const std::string& target,
              std::string_view verb, std::string note) {
    merge::RelationshipEntry* entry =
        merge::add_relationship(accumulator, RelKind::data_flow, api_id, target, verb, std::move(note));
    // Without an entry there is no label to extend.
    if (entry == nullptr) return;
    std::string_view rest = entry->label;
    // Compares whole pieces between the commas, so a verb that is merely part of a longer one does
    // not count as present. rest views the label itself and must not be read once the appends
    // below have changed it.
    while (true) {
        const auto comma = rest.find(", ");
        if (rest.substr(0, comma) == verb) return;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
    }
    entry->label += ", ";
    entry->label += verb;
}

} // namespace

// Peels the list and non-null wrappers off a type until a named one is reached. User inside
// non-null, list and non-null gives name User, text [User], with list and non_null both true.
// Inner non-null marks and further list levels do not show in the text.
GraphqlTypeRef graphql_type_ref(const Value& type) {
    GraphqlTypeRef ref;
    const Value* at = &type;
    // Taken from the outermost wrapper alone: a list of non-null items may itself be null.
    ref.non_null = kind_is(type, "NON_NULL");
    // The bound ends the walk on endless nesting. A missing ofType ends it sooner, as null has no
    // kind and so is no wrapper.
    for (std::size_t depth = 0; depth < kMostWrappers; ++depth) {
        if (kind_is(*at, "LIST")) {
            ref.list = true;
        } else if (!kind_is(*at, "NON_NULL")) {
            break;
        }
        at = &member_or_null(*at, "ofType");
    }
    ref.name = text_or_empty(member_or_null(*at, "name"));
    ref.text = ref.list ? "[" + ref.name + "]" : ref.name;
    return ref;
}

// Names of the types that become datasets. Whatever is not an array of types gives an empty set,
// and the import then holds no datasets.
std::set<std::string, std::less<>> graphql_object_type_names(const Value& types,
                                                              const std::set<std::string, std::less<>>& root_names) {
    std::set<std::string, std::less<>> names;
    if (!types.is_array()) return names;
    for (const Value& type : types) {
        if (!kind_is(type, "OBJECT")) continue;
        const Value& name = member_or_null(type, "name");
        if (!name.is_string()) continue;
        const auto& text = name.get_ref<const std::string&>();
        // Names that start with two underscores belong to introspection itself. Roots are left out
        // because their fields become operations of the API.
        if (text.starts_with("__") || root_names.contains(text)) continue;
        names.insert(text);
    }
    return names;
}

merge::ImportResult import_graphql(const Value& schema, std::string_view spec_address, const ApiOptions& options) {
    merge::ImportAccumulator accumulator("GraphQL");
    const std::string host = api_host(spec_address.empty() ? std::string_view(options.url) : spec_address);
    // The title takes the host up to its first dot: api.shop.test gives "api GraphQL". A host
    // without a dot is used whole, as find then returns npos.
    const std::string name = host.empty() ? std::string("GraphQL API") : host.substr(0, host.find('.')) + " GraphQL";
    const std::string api_id = api_element(
        accumulator, options,
        {.host = host,
         .title = name,
         .version = {},
         .spec_address = std::string(spec_address),
         .technology = "GraphQL",
         .content_digest = {}});

    const auto labels = root_labels(schema);
    std::set<std::string, std::less<>> root_names;
    for (const auto& [root, label] : labels) root_names.insert(root);
    const Value& types = member_or_null(schema, "types");
    // Collected before the walk, since a field may refer to a type that stands later in the list.
    const auto model_types = graphql_object_type_names(types, root_names);

    std::vector<model::Column> operations;
    std::vector<std::string> view_ids{api_id};
    if (types.is_array()) {
        for (const Value& type : types) {
            const Value& type_name = member_or_null(type, "name");
            if (!type_name.is_string()) continue;
            const auto& type_text = type_name.get_ref<const std::string&>();
            const Value& fields = member_or_null(type, "fields");
            // A root field becomes an operation. A mutation field createUser of type User adds the
            // column "mutation createUser" and a writes line to the User dataset; a query or
            // subscription draws returns instead.
            if (const auto root = labels.find(type_text); root != labels.end()) {
                if (!fields.is_array()) continue;
                for (const Value& field : fields) {
                    const GraphqlTypeRef ref = graphql_type_ref(member_or_null(field, "type"));
                    const std::string field_name = text_or_empty(member_or_null(field, "name"));
                    model::Column column;
                    column.name = root->second + " " + field_name;
                    column.data_type = ref.text;
                    column.description = text_or_empty(member_or_null(field, "description"));
                    operations.push_back(std::move(column));
                    // Scalars, enums and other types without a dataset keep their column but get
                    // no line, which would have no element to end at.
                    if (!model_types.contains(ref.name)) continue;
                    add_verb(accumulator, api_id, api_model_id(api_id, ref.name),
                             root->second == "mutation" ? "writes" : "returns", root->second + " " + field_name);
                }
                continue;
            }
            if (!model_types.contains(type_text)) continue;
            const std::string model_id = api_model_id(api_id, type_text);
            auto element = model::new_element(model_id, ElementKind::dataset, type_text);
            element.technology = "GraphQL type";
            element.tags.emplace_back("api-model");
            element.description = text_or_empty(member_or_null(type, "description"));
            if (fields.is_array()) {
                for (const Value& field : fields) {
                    const GraphqlTypeRef ref = graphql_type_ref(member_or_null(field, "type"));
                    const std::string field_name = text_or_empty(member_or_null(field, "name"));
                    const bool model_reference = model_types.contains(ref.name);
                    model::Column column;
                    column.name = field_name;
                    column.data_type = ref.text;
                    // A non-null wrapper outside any list says the field itself is never null.
                    column.nullable = !ref.non_null;
                    // The name is tested first, so a field called id is primary even if its type
                    // is a dataset. A posts field of type [Post] is foreign when Post is a
                    // dataset.
                    column.key = field_name == "id" ? model::ColumnKey::primary
                                 : model_reference  ? model::ColumnKey::foreign
                                                    : model::ColumnKey::none;
                    element.columns.push_back(std::move(column));
                    // The key is recorded by ids alone, before this element is added and perhaps
                    // before the target has been met in the list.
                    if (model_reference)
                        merge::add_foreign_key(accumulator, model_id, api_model_id(api_id, ref.name), field_name, "id");
                }
            }
            view_ids.push_back(merge::add_element(accumulator, std::move(element)));
        }
    }
    // Set after the walk, because several roots, standing anywhere in the list, feed the one list
    // of operations. The assignment replaces any columns the element had.
    if (auto api = accumulator.elements.find(api_id); api != accumulator.elements.end())
        api->second.columns = std::move(operations);

    merge::ImportViewSpec view{.id = "view:" + api_id,
                               .name = name,
                               .description = "Operations and types from " + public_spec_address(spec_address),
                               .viewpoint = vocabulary::Viewpoint::custom,
                               .element_ids = std::move(view_ids)};
    return merge::finish_import(std::move(accumulator), "api", {}, {std::move(view)});
}

} // namespace quav::core::api
