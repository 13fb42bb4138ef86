/*
 * Turns the records read from a workspace into model elements, relationships and one view.
 * `map_ml_assets` drives it: the served versions are gathered first, since they help decide which
 * versions are mapped in full, then models, then endpoints, then the scanned training code. The
 * order matters, because endpoints look for version elements that the models pass made, and the
 * code links use the source ids it collected. Elements gather in one map by id, so passes that
 * meet the same catalog, schema, table or source share one element, while relationships are
 * appended to one list.
 */
#include "core/databricks/ml_mapping.hpp"

#include "base/unicode_text.hpp"
#include "core/code/ml_marks.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/connectors/text_routines.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>

namespace quav::core::databricks {

namespace {

using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

std::string lower(std::string_view text) { return base::to_lower(text); }

std::vector<std::string_view> split_dots(std::string_view name) { return connectors::split_texts(name, '.'); }

// Text without a dot comes back whole; text that ends in a dot gives an empty view.
std::string_view after_last_dot(std::string_view text) {
    const auto dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// "add": the first element under an id stays.
void add(ElementMap& elements, Element element) {
    // The key is a copy because the same call moves the element, its id included, into the map.
    std::string id = element.id;
    elements.try_emplace(std::move(id), std::move(element));
}

// "put": a version is written whole, whatever an earlier pass left under its id.
void put(ElementMap& elements, Element element) {
    std::string id = element.id;
    elements.insert_or_assign(std::move(id), std::move(element));
}

void relate(std::vector<ImportRelationship>& relationships, std::string source, std::string target, RelKind kind,
            std::string label) {
    ImportRelationship& record = relationships.emplace_back();
    record.source = std::move(source);
    record.target = std::move(target);
    record.kind = kind;
    record.label = std::move(label);
}

// Whether `tables` names `table`, as ids do: without regard to case.
bool lists_table(const std::vector<std::string>& tables, std::string_view table) {
    const std::string wanted = lower(table);
    return std::ranges::any_of(tables, [&](const std::string& listed) { return lower(listed) == wanted; });
}

std::string model_id(std::string_view full_name) { return "ucmodel:" + lower(full_name); }
// "Main.Sales.Churn" with number 6 gives "ucmodel:main.sales.churn/v6". `map_endpoints` formats
// the same text from its own version type, so the two must stay alike or endpoints no longer find
// their versions.
std::string version_id(std::string_view full_name, std::int64_t number) {
    return fmt::format("ucmodel:{}/v{}", lower(full_name), number);
}

// Returns null both when the version has no entry and when its alias list is empty, so callers
// need one test. The pointer refers into `model`.
const std::vector<std::string>* aliases_of(const MlModel& model, std::int64_t number) {
    // The alias keys are unsigned: cast without this test, -1 would become the largest 64-bit
    // value and be looked up as a version.
    if (number < 0) return nullptr;
    const auto found = model.aliases.find(static_cast<std::uint64_t>(number));
    return found == model.aliases.end() || found->second.empty() ? nullptr : &found->second;
}

// The last two parts of a workspace path: enough to tell "churn/train" from "fraud/train".
std::string source_name(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    const auto last = path.rfind('/');
    // "/train" is returned as it is; without the test for 0 the search below would find the same
    // slash again and drop it. "/Users/a/train" has its last slashes at 6 and 8 and gives
    // "a/train".
    if (last == std::string_view::npos || last == 0) return std::string(path);
    const auto before = path.rfind('/', last - 1);
    return std::string(before == std::string_view::npos ? path : path.substr(before + 1));
}

Element model_element(ElementMap& elements, const MlModel& model) {
    // Besides giving the parent's id, this adds the catalog and schema elements to the map. No
    // kind is passed, so a three-part name stops at its schema.
    const std::string parent = ensure_uc_path(elements, model.full_name);
    Element element = model::new_element(model_id(model.full_name), ElementKind::ml_model,
                                         std::string(after_last_dot(model.full_name)));
    element.description = model.comment;
    element.technology = "Unity Catalog model";
    element.icon = "brand:databricks";
    element.parent = parent;
    element.properties[std::string(model::kUcFullName)] = model.full_name;
    element.properties[std::string(model::kIdentityUcmodel)] = lower(model.full_name);
    if (!model.owner.empty()) element.properties[std::string(model::kOwner)] = model.owner;
    if (!model.versions.empty()) {
        // The versions come newest first, so the front one is the latest; aliased older ones
        // follow it.
        const MlVersion& latest = model.versions.front();
        element.properties[std::string(model::kMlLatestVersion)] = std::to_string(latest.version);
        if (!latest.flavor.empty()) element.properties[std::string(model::kMlFlavor)] = latest.flavor;
    }
    return element;
}

Element version_element(const MlModel& model, const MlVersion& version) {
    const std::vector<std::string>* aliases = aliases_of(model, version.version);
    const std::string joined_aliases = aliases ? fmt::format("{}", fmt::join(*aliases, ", ")) : std::string();
    // Version 6 with the aliases "champion" and "prod" is named "v6 (champion, prod)"; without
    // aliases it is plain "v6".
    Element element = model::new_element(version_id(model.full_name, version.version), ElementKind::model_version,
                                         aliases ? fmt::format("v{} ({})", version.version, joined_aliases)
                                                 : fmt::format("v{}", version.version));
    element.description = version.comment;
    std::vector<std::string_view> technology;
    if (!version.flavor.empty()) technology.push_back(version.flavor);
    // The class name alone is shown here, while the full dotted text is kept as a property below.
    // A flavor "sklearn" and a class "sklearn.ensemble.RandomForestClassifier" give "sklearn ·
    // RandomForestClassifier"; if one is empty, no separator is left over.
    if (const std::string_view estimator = after_last_dot(version.estimator_class); !estimator.empty())
        technology.push_back(estimator);
    element.technology = fmt::format("{}", fmt::join(technology, " · "));
    element.parent = model_id(model.full_name);

    auto& properties = element.properties;
    properties[std::string(model::kMlVersion)] = std::to_string(version.version);
    std::string outputs;
    for (const ColumnSpec& output : version.outputs)
        outputs += (outputs.empty() ? "" : ", ") + output.name + " " + output.type;
    // The table points at the values instead of copying them, so `joined_aliases` and `outputs`
    // must be complete before this and outlive the loop. Empty values set no property, which keeps
    // an unknown value apart from a known one.
    const std::pair<std::string_view, const std::string*> when_set[] = {
        {model::kMlAliases, &joined_aliases},
        {model::kMlStatus, &version.status},
        {model::kMlFlavor, &version.flavor},
        {model::kMlEstimator, &version.estimator_class},
        {model::kMlRunId, &version.run_id},
        {model::kMlSource, &version.source},
        {model::kMlSourceType, &version.source_type},
        {model::kMlGitUrl, &version.git_url},
        {model::kMlGitCommit, &version.git_commit},
        {model::kMlJobId, &version.job_id},
        {model::kMlOutputs, &outputs},
    };
    for (const auto& [key, value] : when_set)
        if (!value->empty()) properties[std::string(key)] = *value;
    for (const auto& [name, value] : version.metrics) properties[std::string(model::kMetricPrefix) + name] = value;
    for (const auto& [name, value] : version.params) properties[std::string(model::kParamPrefix) + name] = value;
    for (const ColumnSpec& input : version.inputs) {
        model::Column& column = element.columns.emplace_back();
        column.name = input.name;
        column.data_type = input.type;
    }
    return element;
}

// Adds the element for the code a version came from and ties it to that version. `sources` keeps
// the id per source path, so versions trained by the same code share one element, and
// `link_training_code` later finds that element by the same path.
void training_source(ElementMap& elements, TrainingSourceIds& sources, const MlVersion& version,
                     const std::string& version_key, std::vector<ImportRelationship>& relationships) {
    auto found = sources.find(version.source);
    if (found == sources.end())
        found = sources.emplace(version.source, "dbx:mlsource:" + normalize_workspace_path(version.source)).first;
    const std::string& id = found->second;
    Element element = model::new_element(id, ElementKind::pipeline, source_name(version.source));
    element.technology = version.git_url.empty() ? "Databricks notebook" : "Training code (Git)";
    element.icon = "brand:databricks";
    element.properties[std::string(model::kDatabricksPath)] = version.source;
    // The path identity is set just for code without a Git URL, where the source is a workspace
    // path; a Git source keeps its URL instead.
    if (!version.git_url.empty()) element.properties[std::string(model::kGitUrl)] = version.git_url;
    else element.properties[std::string(model::kIdentityDbxpath)] = normalize_workspace_path(version.source);
    // When the source is already there, the first element stays, with the technology and Git URL
    // of the version that made it. The relationships below are still added for this version.
    add(elements, std::move(element));
    relate(relationships, id, version_key, RelKind::writes, "trains");
    // `map_models` has already made these tables' elements for three-part names, so the ids are
    // merely spelled again here. Both lists are walked as they are: a table in both gets two
    // relationships.
    for (const auto* tables : {&version.training_tables, &version.feature_tables})
        for (const std::string& table : *tables)
            relate(relationships, id, "uc:" + lower(table), RelKind::reads, "training data");
}

// Adds each model with its versions. Newest, aliased and served versions get flows from their
// tables and functions and a training source; the others get an element alone, with their tables
// named in a property, which keeps old versions from filling the graph with edges.
void map_models(ElementMap& elements, const std::vector<MlModel>& models, const ServedSet& served,
                TrainingSourceIds& sources, std::vector<ImportRelationship>& relationships) {
    for (const MlModel& model : models) {
        add(elements, model_element(elements, model));
        for (std::size_t position = 0; position < model.versions.size(); ++position) {
            const MlVersion& version = model.versions[position];
            Element element = version_element(model, version);
            // Copied now, because the element is moved into the map before the relationships that
            // need its id are made.
            const std::string id = element.id;
            if (!is_full_version(model, position, served)) {
                std::vector<std::string> trained_on = version.training_tables;
                trained_on.insert(trained_on.end(), version.feature_tables.begin(), version.feature_tables.end());
                if (!trained_on.empty())
                    element.properties[std::string(model::kMlTrainedOn)] =
                        fmt::format("{}", fmt::join(trained_on, ", "));
                put(elements, std::move(element));
                continue;
            }
            put(elements, std::move(element));
            // A training table that is also a feature lookup gets one flow with both labels: the
            // merge keeps one flow per table and version, and the later label would hide the first.
            for (const std::string& table : version.training_tables)
                relate(relationships, ensure_uc_path(elements, table, ElementKind::table), id, RelKind::data_flow,
                       lists_table(version.feature_tables, table) ? "trained on, feature lookup" : "trained on");
            for (const std::string& table : version.feature_tables) {
                // The loop above has already given this table its flow with the combined label.
                // The comparison ignores case, so "Main.a.T" and "main.a.t" count as one table, as
                // they do in ids.
                if (lists_table(version.training_tables, table)) continue;
                relate(relationships, ensure_uc_path(elements, table, ElementKind::table), id, RelKind::data_flow,
                       "feature lookup");
            }
            for (const std::string& function : version.functions)
                relate(relationships, ensure_uc_path(elements, function, ElementKind::code_function), id,
                       RelKind::data_flow, "on-demand feature");
            if (!version.source.empty()) training_source(elements, sources, version, id, relationships);
        }
    }
}

// Must run after `map_models`: whether a version's element is in the map decides where the
// relationship points.
void map_endpoints(ElementMap& elements, const std::vector<MlServingEndpoint>& endpoints,
                   std::vector<ImportRelationship>& relationships) {
    for (const MlServingEndpoint& endpoint : endpoints) {
        const std::string id = "dbx:serving:" + lower(endpoint.name);
        Element element = model::new_element(id, ElementKind::model_endpoint, endpoint.name);
        element.technology = "Databricks Model Serving";
        element.icon = "brand:databricks";
        element.properties[std::string(model::kServingReady)] = endpoint.ready ? "true" : "false";
        add(elements, std::move(element));
        for (const ServedModel& served : endpoint.served) {
            const std::string target = fmt::format("ucmodel:{}/v{}", lower(served.model), served.version);
            // A mapped version is linked directly, labelled with its share when that is below 100:
            // 70 gives "70% of traffic", 100 an empty label. A version that was not mapped is
            // linked through its model instead, and the label, such as "v6", keeps the number.
            if (elements.contains(target))
                relate(relationships, id, target, RelKind::serves,
                       served.traffic < 100 ? fmt::format("{}% of traffic", served.traffic) : std::string());
            else
                relate(relationships, id, model_id(served.model), RelKind::serves, fmt::format("v{}", served.version));
        }
    }
}

// The label is a view, which holds because `role_link` fills it from string literals.
struct RoleLink {
    RelKind kind;
    std::string_view label;
};

// The relationship runs from the code to the version: training writes the version, evaluating and
// scoring read it. A role not listed here falls back to a plain "uses".
RoleLink role_link(std::string_view role) {
    if (role == "train") return {RelKind::writes, "trains"};
    if (role == "evaluate") return {RelKind::reads, "evaluates"};
    if (role == "score") return {RelKind::reads, "scores with"};
    if (role == "features") return {RelKind::data_flow, "prepares features for"};
    return {RelKind::uses, "uses"};
}

// Reads a line number kept as text. One leading "+" is allowed; a missing key, an empty text, a
// sign such as in "-3", a space or any other non-digit gives none, so the caller then assigns no
// role.
std::optional<std::uint64_t> line_number(const model::BoxedTextMap& properties, std::string_view key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    std::string_view text = found->second;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        // Checked before multiplying, so the value cannot wrap. The limit is 1844674407370955160:
        // times ten plus nine still fits. The test allows for a last digit of 9, so the few
        // largest 64-bit values are refused too.
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Lines `first` to `last` (from 1); only the first line when the range runs backwards.
std::string function_text(std::string_view text, std::uint64_t first, std::uint64_t last) {
    const std::uint64_t wanted = last < first ? 1 : last - first + 1;
    std::uint64_t skip = first == 0 ? 0 : first - 1;
    std::string out;
    std::uint64_t taken = 0;
    std::size_t start = 0;
    while (taken < wanted) {
        const auto end = text.find('\n', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                          : end - start);
        if (skip > 0) {
            --skip;
        } else {
            // The newline goes before a later line and not after the last, so the result has no
            // trailing newline.
            if (taken > 0) out += '\n';
            out += piece;
            ++taken;
        }
        // The text may end before the range does; what was taken so far is returned, which is
        // empty if the text ends before `first`.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

} // namespace

// The names are stored as they stand, while `is_full_version` asks with a lower-case name, so
// served models must already carry lower-case names to match.
ServedSet served_versions(const std::vector<MlServingEndpoint>& endpoints) {
    ServedSet served;
    for (const MlServingEndpoint& endpoint : endpoints)
        for (const ServedModel& entity : endpoint.served) served.emplace(entity.model, entity.version);
    return served;
}

// Decides in one place which versions get relationships, for both the model mapping and the code
// links, so the two agree. `position` must lie within `model.versions`.
bool is_full_version(const MlModel& model, std::size_t position, const ServedSet& served) {
    // The newest version counts whatever its number, even a negative one; the sign is tested for
    // older ones, before the casts to unsigned.
    if (position == 0) return true;
    const std::int64_t number = model.versions[position].version;
    if (number < 0) return false;
    return model.aliases.contains(static_cast<std::uint64_t>(number)) ||
           served.contains({lower(model.full_name), static_cast<std::uint64_t>(number)});
}

// Makes sure the elements along a dotted name exist, parents first, and returns the id of the
// deepest one. "Main.Sales.Churn" gives "uc:main.sales", or "uc:main.sales.churn" when a kind is
// passed. Ids are lower case while names keep the spelling of the first caller, as elements
// already in the map stay untouched.
std::string ensure_uc_path(ElementMap& elements, std::string_view full_name, std::optional<ElementKind> kind) {
    const auto parts = split_dots(full_name);
    const std::string catalog_id = "uc:" + lower(parts[0]);
    Element catalog = model::new_element(catalog_id, ElementKind::catalog, std::string(parts[0]));
    catalog.technology = "Unity Catalog";
    catalog.icon = "brand:databricks";
    add(elements, std::move(catalog));
    if (parts.size() == 1) return catalog_id;
    const std::string schema_id = "uc:" + lower(fmt::format("{}.{}", parts[0], parts[1]));
    Element schema = model::new_element(schema_id, ElementKind::schema, std::string(parts[1]));
    schema.technology = "Unity Catalog schema";
    schema.parent = catalog_id;
    add(elements, std::move(schema));
    // A name with two parts, or more than three, ends at its schema even when a kind is given, so
    // a caller's relationship then starts at the schema.
    if (!kind || parts.size() != 3) return schema_id;
    const std::string id = "uc:" + lower(full_name);
    Element object = model::new_element(id, *kind, std::string(parts[2]));
    object.technology = *kind == ElementKind::table ? "Delta table" : "Unity Catalog function";
    object.parent = schema_id;
    add(elements, std::move(object));
    return id;
}

// Passes the scanned elements through in their order, marking functions that have an ML role and
// linking them to the versions their file trained. Code modules are linked from their training
// source. `sources` must already be filled by `map_models`; a source that belongs to no fully
// mapped version is missing there, and its modules get no such link.
std::vector<Element> link_training_code(merge::ImportResult scanned, const std::vector<TrainingSource>& files,
                                        const std::vector<MlModel>& models, const ServedSet& served,
                                        const TrainingSourceIds& sources,
                                        std::vector<ImportRelationship>& relationships) {
    // Sorted by scan name; the last file under a name wins.
    std::map<std::string_view, const TrainingSource*> by_name;
    // The map holds views and pointers into `files`, which must stay unchanged while it is in use.
    for (const TrainingSource& file : files) by_name.insert_or_assign(file.name, &file);

    std::vector<Element> out;
    out.reserve(scanned.elements.size());
    for (Element& element : scanned.elements) {
        const auto path = element.properties.find(model::kCodePath);
        const auto file = path == element.properties.end() ? by_name.end() : by_name.find(path->second);
        if (file != by_name.end() && element.kind == ElementKind::code_function) {
            const auto first = line_number(element.properties, model::kCodeLine);
            const auto last = line_number(element.properties, model::kCodeEndLine);
            // The role is judged from the function's own lines, so two functions in one notebook
            // can get different roles. Without both line numbers there is no role and no link.
            const auto role = first && last ? code::ml_code_role(function_text(file->second->content, *first, *last))
                                            : std::nullopt;
            if (role) {
                element.properties[std::string(model::kMlRole)] = std::string(*role);
                const RoleLink link = role_link(*role);
                for (const MlModel& model : models)
                    for (std::size_t position = 0; position < model.versions.size(); ++position) {
                        const MlVersion& version = model.versions[position];
                        // The scan knows a file by its name, but versions record the workspace
                        // path, so the match goes through the file's `path` and must be exact.
                        // Several versions can share one notebook, so one function may be linked
                        // to many.
                        if (version.source != file->second->path || !is_full_version(model, position, served))
                            continue;
                        relate(relationships, element.id, version_id(model.full_name, version.version), link.kind,
                               std::string(link.label));
                    }
            }
        } else if (file != by_name.end() && element.kind == ElementKind::code_module) {
            if (const auto source = sources.find(file->second->path); source != sources.end())
                relate(relationships, source->second, element.id, RelKind::uses, "source code");
        }
        // Moved last, since the links above read the element's id and properties.
        out.push_back(std::move(element));
    }
    std::ranges::move(scanned.relationships, std::back_inserter(relationships));
    return out;
}

// Builds the whole result. Without a scan, the training files go unused and the result holds just
// models, endpoints and what they refer to.
merge::ImportResult map_ml_assets(const MlAssets& assets, std::optional<merge::ImportResult> scanned) {
    ElementMap elements;
    TrainingSourceIds sources;
    std::vector<ImportRelationship> relationships;
    const ServedSet served = served_versions(assets.endpoints);
    map_models(elements, assets.models, served, sources, relationships);
    map_endpoints(elements, assets.endpoints, relationships);
    std::vector<Element> code_elements;
    if (scanned)
        code_elements =
            link_training_code(std::move(*scanned), assets.training, assets.models, served, sources, relationships);

    merge::ImportResult result;
    result.source = "databricks-ml";
    result.view_merge = merge::ViewMerge::keep;
    merge::ImportViewSpec view{
        .id = std::string(kMlModelsViewId),
        .name = "ML models: data, code and serving",
        .description = "Unity Catalog models and versions with the tables they were trained on, their feature "
                       "lookups, the code that trains, evaluates and scores them, and the endpoints that serve them.",
        .viewpoint = vocabulary::Viewpoint::data_lineage,
        .element_ids = {}};
    result.elements.reserve(elements.size() + code_elements.size());
    for (auto& [id, element] : elements) {
        // Catalogs and schemas are part of the result, as parents of the others, but are kept out
        // of the view.
        if (element.kind != ElementKind::catalog && element.kind != ElementKind::schema)
            view.element_ids.push_back(id);
        // Moving the element leaves the map's key intact, so `id` stays usable during the loop.
        result.elements.push_back(std::move(element));
    }
    for (Element& element : code_elements) {
        // Scanned code without a role, modules included, is imported as well but does not appear
        // in the view.
        if (element.properties.contains(model::kMlRole)) view.element_ids.push_back(element.id);
        result.elements.push_back(std::move(element));
    }
    result.relationships = std::move(relationships);
    // With nothing to show, the view is dropped rather than imported empty.
    if (!view.element_ids.empty()) result.views.push_back(std::move(view));
    return result;
}

} // namespace quav::core::databricks
