/*
 * Turns a model into a plan: which elements go in which lane, which share a box, and in what order
 * the boxes stand. build_context first gathers lookup tables from the model; Classifier then picks
 * a lane for each element in scope, group_keys finds the elements that join a larger box, and
 * plan_reference_architecture builds and orders the boxes and sums them up per lane. Ids travel as
 * views into the model's own strings, so the model must not change while a plan is made. Cloud
 * detection stands apart and reads just the elements' texts.
 */
#include "core/planner/reference_plan.hpp"

#include "base/unicode_text.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/planner/lakehouse.hpp"
#include "core/planner/medallion_layer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::planner {

namespace {

using vocabulary::ElementKind;
using vocabulary::Lane;
using Words = std::span<const std::string_view>;

// The word lists are compared with lower-cased text, so their entries must be lower case. A match
// has to begin at a word start but may end inside a word, so "orchestr" also finds
// "orchestration".
constexpr std::array<std::string_view, 4> kSharing{"delta sharing", "opensharing", "marketplace", "clean room"};
constexpr std::array<std::string_view, 2> kPlatform{"databricks", "lakehouse platform"};
// These words save an element from being left out as the platform itself; see the platform test in
// classify.
constexpr std::array<std::string_view, 4> kWorkflow{"workflow", "job", "pipeline", "orchestr"};
constexpr std::array<std::string_view, 8> kBi{"power bi",  "tableau",    "looker",         "qlik",
                                              "superset", "quicksight", "semantic model", "excel"};
constexpr std::array<std::string_view, 12> kIngestionTools{
    "data factory", "glue",   "fivetran",          "airbyte", "informatica",     "matillion",
    "talend",       "appflow", "database migration", "dms",     "lakeflow connect", "stitch"};
constexpr std::array<std::string_view, 8> kAiServices{"openai",    "bedrock", "hugging",   "azure ai",
                                                      "cognitive", "llm",     "anthropic", "claude"};
constexpr std::array<std::string_view, 5> kSchedulers{"airflow", "control-m", "autosys", "orchestrat", "scheduler"};
constexpr std::array<std::string_view, 7> kFiles{"parquet", "csv", "json", "files", "volume", "landing", "avro"};
constexpr std::array<std::string_view, 9> kMachineLearning{"mlflow", "model training", "train",   "feature", "inference",
                                                           "predict", "automl",        "ml model", "forecast"};
constexpr std::array<std::string_view, 2> kServing{"model serving", "serving endpoint"};
// "adf " ends in a space so that longer words do not count. lowered_text puts a space after the
// name, so an element named "ADF" without a technology still matches, while "ADFS sync" does not.
constexpr std::array<std::string_view, 20> kIngestion{
    "fivetran", "airbyte", "lakeflow connect", "auto loader", "autoloader", "data factory", "adf ",
    "glue",     "dms",     "appflow",          "debezium",    "cdc",        "ingest",       "landing",
    "extract",  "copy",    "kafka connect",    "connector",   "sftp",       "snowpipe"};

constexpr std::array<std::string_view, 9> kAzure{"azure", "adls",      "data factory", "power bi", "entra",
                                                 "synapse", "event hub", "cosmos",       "fabric"};
constexpr std::array<std::string_view, 8> kAws{"aws",  "amazon",     "redshift", "kinesis",
                                               "glue", "quicksight", "dynamodb", "lambda"};
constexpr std::array<std::string_view, 7> kGcp{"gcp", "google", "bigquery", "looker", "pub/sub", "dataproc", "vertex"};

// The order in which lanes are sorted. A box is ordered by its neighbours in lanes already done,
// so moving a lane here changes the layout; a lane missing here would stay in name order and lend
// no positions to the others.
constexpr std::array<Lane, 14> kFlowOrder{Lane::source,   Lane::ingest,        Lane::bronze,     Lane::transform,
                                          Lane::silver,   Lane::gold,          Lane::storage,    Lane::process,
                                          Lane::serve,    Lane::analysis,      Lane::collaboration, Lane::integrate,
                                          Lane::governance, Lane::orchestration};
// The order of the rows in the preview. Boxes of a lane missing here would be planned but appear
// in no row.
constexpr std::array<Lane, 14> kRowOrder{Lane::source,     Lane::ingest,    Lane::transform, Lane::process,
                                         Lane::serve,      Lane::analysis,  Lane::collaboration, Lane::bronze,
                                         Lane::silver,     Lane::gold,      Lane::storage,   Lane::integrate,
                                         Lane::governance, Lane::orchestration};

// Tells whether the character ending just before `at` is a letter or digit. Position 0 has nothing
// before it and counts as a word start.
bool word_char_before(std::string_view text, std::size_t at) {
    if (at == 0) return false;
    const unsigned char prev = static_cast<unsigned char>(text[at - 1]);
    // Plain ASCII is settled without decoding. Underscores, hyphens and spaces are not word
    // characters, so "csv" is found in "raw_csv".
    if (prev < 0x80) return (prev >= 'a' && prev <= 'z') || (prev >= 'A' && prev <= 'Z') || (prev >= '0' && prev <= '9');
    // Back to the lead byte of the character before, then ask the Unicode tables.
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && at - start < 4) --start;
    const base::DecodedChar decoded = base::decode_char(text, start);
    // Bytes that do not decode to one character ending exactly at `at` count as a word boundary. A
    // valid two-byte letter such as "é" does end there, so "dms" is not found in "édms".
    if (start + decoded.length != at || decoded.code == base::kInvalidByte) return false;
    return base::is_alphanumeric(decoded.code);
}

// Expects text that is already lower case, since the search itself compares bytes.
bool mentions(std::string_view text, Words words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return contains_word_start(text, word); });
}

// Lines of other kinds, such as triggers, neither count as links between elements nor influence
// the order of boxes.
bool is_data_moving(vocabulary::RelKind kind) {
    using vocabulary::RelKind;
    return kind == RelKind::data_flow || kind == RelKind::reads || kind == RelKind::writes ||
           kind == RelKind::publishes || kind == RelKind::subscribes;
}

bool is_storage_lane(Lane lane) {
    return lane == Lane::bronze || lane == Lane::silver || lane == Lane::gold || lane == Lane::storage;
}

// The lanes whose boxes are dropped from the plan when the bands option is off.
bool is_band_lane(Lane lane) {
    return lane == Lane::integrate || lane == Lane::governance || lane == Lane::orchestration;
}

using IdList = std::vector<std::string_view>;

// Filled once by build_context and only read afterwards. An id absent from one of the link tables
// has no data-moving line in that direction.
struct PlanContext {
    LakehouseContext lake; // its links are the upstream table
    std::unordered_map<std::string_view, IdList> downstream;
    // Ids of the elements that start something else, taken from the source end of triggers lines.
    edit::IdSet triggers;
    std::vector<std::pair<std::string, std::string_view>> stores; // lower-cased storage names and ids

    // Null for an id the model does not hold, as a parent, a line or a view node may name one.
    // Code that dereferences the result directly uses ids that were found earlier.
    [[nodiscard]] const model::Element* find(std::string_view id) const {
        auto found = lake.elements.find(id);
        return found == lake.elements.end() ? nullptr : found->second;
    }
    [[nodiscard]] const IdList* upstream(std::string_view id) const {
        auto found = lake.links.find(id);
        return found == lake.links.end() ? nullptr : &found->second;
    }
    [[nodiscard]] bool linked(std::string_view id) const { return lake.links.contains(id) || downstream.contains(id); }

    // Lists the ancestors nearest first, without the element itself; the last one may be an id
    // that has no element.
    [[nodiscard]] IdList ancestors(std::string_view id) const {
        IdList chain;
        std::unordered_set<std::string_view> seen{id};
        for (auto parent = lake.parents.find(id); parent != lake.parents.end();
             parent = lake.parents.find(parent->second)) {
            // Stops a nesting cycle from looping forever. With a under b and b under a, the chain
            // of a is just b, because `seen` already holds a.
            if (!seen.insert(parent->second).second) break;
            chain.push_back(parent->second);
        }
        return chain;
    }
};

PlanContext build_context(const model::Model& model) {
    PlanContext context;
    for (const auto& element : model.elements) {
        context.lake.elements.emplace(element->id, element.get());
        if (element->parent) context.lake.parents.emplace(element->id, *element->parent);
        // Nameless stores are skipped because an empty name would be found in any host, so
        // path_store would match them to every path.
        if ((element->kind == ElementKind::storage || element->kind == ElementKind::data_lake) &&
            !element->name.empty()) {
            context.stores.emplace_back(base::to_lower(element->name), element->id);
        }
    }
    for (const auto& line : model.relationships) {
        // Noted before the filter on the next line, which drops triggers lines.
        if (line->kind == vocabulary::RelKind::triggers) context.triggers.insert(line->source);
        if (!is_data_moving(line->kind)) continue;
        // A reads or subscribes line runs from the reader to what is read, against the flow of
        // data. For "job reads table" the data goes from table to job, so job lands downstream of
        // table and table upstream of job.
        const bool backwards = line->kind == vocabulary::RelKind::reads || line->kind == vocabulary::RelKind::subscribes;
        std::string_view from = backwards ? line->target : line->source;
        std::string_view to = backwards ? line->source : line->target;
        context.downstream[from].push_back(to);
        context.lake.links[to].push_back(from);
    }
    // Comes after both loops so that the lakehouse test can see all elements, parents and links.
    // The lakehouse set itself is still being filled while the test runs.
    for (const auto& element : model.elements) {
        if (is_lakehouse_element(context.lake, *element)) context.lake.lakehouse.insert(element->id);
    }
    return context;
}

// The chain runs nearest first, so the first hit is the closest ancestor of one of the kinds. Ids
// without an element are skipped.
std::optional<std::string_view> nearest_of_kind(const PlanContext& context, const IdList& chain,
                                                std::initializer_list<ElementKind> kinds) {
    for (std::string_view id : chain) {
        const model::Element* element = context.find(id);
        if (element && std::find(kinds.begin(), kinds.end(), element->kind) != kinds.end()) return id;
    }
    return std::nullopt;
}

// The space between the two parts makes the start of the technology a word start of its own.
std::string lowered_text(const model::Element& element) {
    return base::to_lower(fmt::format("{} {}", element.name, element.technology));
}

bool ancestor_mentions(const PlanContext& context, const IdList& chain, Words words) {
    return std::any_of(chain.begin(), chain.end(), [&](std::string_view id) {
        const model::Element* element = context.find(id);
        return element && mentions(lowered_text(*element), words);
    });
}

// Empty when there is no parent or when the parent's id has no element.
std::string_view parent_name(const PlanContext& context, const IdList& chain) {
    if (chain.empty()) return {};
    const model::Element* parent = context.find(chain.front());
    return parent ? std::string_view(parent->name) : std::string_view();
}

// Judges the schema by its own name and its parent's. Callers read Lane::storage as "no layer
// found".
Lane schema_layer(const PlanContext& context, const model::Element& schema) {
    const std::array<std::string_view, 2> names{schema.name, parent_name(context, context.ancestors(schema.id))};
    return medallion_layer(names);
}

// Picks the lane of one element from its texts, kind and links. It keeps a reference to the
// context, which must outlive it, and classify fills a cache although it is const, so one object
// must not be shared between threads without a lock.
class Classifier {
public:
    explicit Classifier(const PlanContext& context) : context_(context) {}

    // The tests run from the most specific to the most general and the first that applies decides,
    // so their order matters. An empty answer means the element gets no lane of its own.
    std::optional<Lane> classify(const model::Element& element) const {
        // A pinned lane ends the decision. " None " is trimmed and folded to "none" and leaves the
        // element out; a value parse_lane cannot read leaves it out too, instead of falling back
        // to the rules below.
        if (auto pinned = element.properties.find(model::kRefLane); pinned != element.properties.end()) {
            std::string_view value = pinned->second;
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '\n' || value.front() == '\r')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
            if (base::ascii_lower(value) == "none") return std::nullopt;
            return vocabulary::parse_lane(pinned->second);
        }
        const std::string text = lowered_text(element);
        // Comes before the kinds, so even a report that mentions a marketplace goes to
        // collaboration.
        if (mentions(text, kSharing)) return Lane::collaboration;
        const ElementKind kind = element.kind;
        // An application or pipeline that starts others but moves no data itself is orchestration.
        // Ids beginning with "sched:" pass by, so that applications among them reach the Integrate
        // lane further down.
        if ((kind == ElementKind::application || kind == ElementKind::pipeline) && !context_.linked(element.id) &&
            context_.triggers.contains(element.id) && !element.id.starts_with("sched:")) {
            return Lane::orchestration;
        }
        // The platform words are sought in the technology alone, the workflow words in the name as
        // well. A system "Orders" with technology "Databricks" is left out, while "Nightly job"
        // with the same technology goes on to the rules by kind.
        if ((kind == ElementKind::software_system || kind == ElementKind::container ||
             kind == ElementKind::application || kind == ElementKind::data_lake) &&
            mentions(base::to_lower(element.technology), kPlatform) && !mentions(text, kWorkflow)) {
            return std::nullopt;
        }
        switch (kind) {
        case ElementKind::person:
        case ElementKind::user_interface:
        case ElementKind::report: return Lane::analysis;
        case ElementKind::catalog:
        case ElementKind::policy:
        case ElementKind::control: return Lane::governance;
        case ElementKind::ml_model:
        case ElementKind::model_version:
        case ElementKind::cluster: return Lane::process;
        case ElementKind::queue:
        case ElementKind::event_stream: return Lane::ingest;
        case ElementKind::data_product:
        case ElementKind::model_endpoint: return Lane::serve;
        case ElementKind::data_lake:
        case ElementKind::storage: return Lane::storage;
        case ElementKind::identity_provider:
        case ElementKind::key_vault: return Lane::integrate;
        case ElementKind::file_transfer: return Lane::source;
        case ElementKind::software_system:
        case ElementKind::container:
        case ElementKind::component:
        case ElementKind::service: return system_rule(element, text);
        case ElementKind::application:
            if (element.id.starts_with("sched:") || mentions(text, kSchedulers)) return Lane::integrate;
            return system_rule(element, text);
        case ElementKind::pipeline: return pipeline_rule(element, text);
        case ElementKind::schema:
            // No lane here does not rule out a box: group_keys may still choose this schema to
            // hold its tables.
            if (!context_.lake.lakehouse.contains(element.id)) return std::nullopt;
            return schema_layer(context_, element);
        case ElementKind::table:
            if (context_.lake.lakehouse.contains(element.id)) return lakehouse_table_rule(element, text);
            // Tables inside a reporting tool's model belong with the reports. Just the ancestors
            // are searched here, whereas a dataset is also judged by its own text.
            if (ancestor_mentions(context_, context_.ancestors(element.id), kBi)) return Lane::analysis;
            return store_rule(element);
        case ElementKind::dataset:
            if (context_.lake.lakehouse.contains(element.id)) return lakehouse_table_rule(element, text);
            if (mentions(text, kBi) || ancestor_mentions(context_, context_.ancestors(element.id), kBi)) {
                return Lane::analysis;
            }
            return store_rule(element);
        case ElementKind::api:
        case ElementKind::database:
        case ElementKind::data_warehouse: return store_rule(element);
        // Kinds without a case, `group` among them, get no lane from this switch, though a group
        // can still become a box for others.
        default: return std::nullopt;
        }
    }

private:
    // Words decide before links, and in this order: a system that mentions both Looker and
    // Fivetran goes to Analysis, not Ingest.
    Lane system_rule(const model::Element& element, std::string_view text) const {
        if (mentions(text, kBi)) return Lane::analysis;
        if (mentions(text, kIngestionTools)) return Lane::ingest;
        if (mentions(text, kAiServices)) return Lane::integrate;
        if (linked_to_lakehouse_via_pipeline(context_.lake, element.id)) {
            // A system reached from the lakehouse that passes data on stands in Serve; one where
            // the flow ends stands in Analysis.
            return context_.downstream.contains(element.id) ? Lane::serve : Lane::analysis;
        }
        return Lane::source;
    }

    // Goes from the surest sign to the weakest: inputs first, then words, then the shape of the
    // links.
    Lane pipeline_rule(const model::Element& element, std::string_view text) const {
        const IdList* upstream = context_.upstream(element.id);
        // The test for an empty list is needed because all_of is true for one, which would send a
        // pipeline without inputs to Ingest.
        if (upstream && !upstream->empty() &&
            std::all_of(upstream->begin(), upstream->end(), [](std::string_view id) { return id.starts_with("path:"); })) {
            return Lane::ingest;
        }
        // Machine learning is tried before ingestion, so "Feature extract" goes to Process
        // although "extract" is an ingestion word.
        if (mentions(text, kMachineLearning)) return Lane::process;
        if (mentions(text, kServing)) return Lane::serve;
        if (mentions(text, kIngestion)) return Lane::ingest;
        // Applies to a pipeline that reads something outside the lakehouse and has no lakehouse
        // link itself. One that fails this test is a transform if it has any data-moving line, and
        // orchestration if it has none.
        if (upstream && reads_outside_lakehouse(*upstream) && !linked_to_lakehouse(context_.lake, element.id)) {
            return Lane::ingest;
        }
        return context_.linked(element.id) ? Lane::transform : Lane::orchestration;
    }

    // Another pipeline upstream does not count as an outside source, nor does an id that has no
    // element.
    bool reads_outside_lakehouse(const IdList& ids) const {
        return std::any_of(ids.begin(), ids.end(), [&](std::string_view id) {
            const model::Element* element = context_.find(id);
            return element && !context_.lake.lakehouse.contains(id) && element->kind != ElementKind::pipeline;
        });
    }

    // The ancestors' layer depends on the parent alone, and the tables of one schema share it:
    // judged once per parent, which keeps the preview quick on models of many thousand tables.
    Lane ancestors_layer(const model::Element& element) const {
        // Lane::storage stands for "no layer found", so the caller goes on to the element's own
        // name.
        if (!element.parent) return Lane::storage;
        auto known = ancestor_layers_.find(*element.parent);
        if (known != ancestor_layers_.end()) return known->second;
        const IdList chain = context_.ancestors(element.id);
        std::vector<std::string_view> names;
        for (std::string_view id : chain) {
            if (const model::Element* ancestor = context_.find(id)) names.push_back(ancestor->name);
        }
        const Lane lane = medallion_layer(names);
        // A chain cut short by a nesting cycle depends on where it started: not shared.
        if (!chain.empty() && !context_.lake.parents.contains(chain.back())) ancestor_layers_.emplace(*element.parent, lane);
        return lane;
    }

    // A layer found from the ancestors beats the table's own name, so the tables of one layered
    // schema stay in one lane. File-like tables without any layer count as bronze, and the rest go
    // to general storage.
    Lane lakehouse_table_rule(const model::Element& element, std::string_view text) const {
        if (Lane lane = ancestors_layer(element); lane != Lane::storage) return lane;
        const std::array<std::string_view, 1> own{element.name};
        if (Lane lane = medallion_layer(own); lane != Lane::storage) return lane;
        if (element.id.starts_with("path:") || mentions(text, kFiles)) return Lane::bronze;
        return Lane::storage;
    }

    // A store counts as served when it, or something that contains it, passes the link test. A
    // table without lines of its own thus follows its database; otherwise the store is a source.
    Lane store_rule(const model::Element& element) const {
        if (linked_to_lakehouse_via_pipeline(context_.lake, element.id)) return Lane::serve;
        const IdList chain = context_.ancestors(element.id);
        if (std::any_of(chain.begin(), chain.end(),
                        [&](std::string_view id) { return linked_to_lakehouse_via_pipeline(context_.lake, id); })) {
            return Lane::serve;
        }
        return Lane::source;
    }

    const PlanContext& context_;
    // Keyed by parent id. It holds finished answers including "no layer found", so those are not
    // worked out again either.
    mutable std::unordered_map<std::string_view, Lane> ancestor_layers_;
};

// Explicit ids win over a view, and a view wins over the whole model. Unknown ids are dropped
// without an error, but a missing view sets `error` and returns an empty scope, so the caller must
// check `error` before using the result.
IdList scope_of(const model::Model& model, const PlanContext& context, const PlanOptions& options,
                std::optional<model::CoreError>& error) {
    IdList scope;
    if (!options.ids.empty()) {
        for (const std::string& id : options.ids) {
            if (context.find(id)) scope.push_back(context.find(id)->id);
        }
    } else if (options.from_view) {
        auto view = std::find_if(model.views.begin(), model.views.end(),
                                 [&](const auto& candidate) { return candidate->id == *options.from_view; });
        if (view == model.views.end()) {
            error = model::CoreError::not_found(fmt::format("view '{}'", *options.from_view));
            return scope;
        }
        // Nodes are taken as they stand, including any whose element is gone; the caller skips
        // those.
        for (const model::Node& node : (*view)->nodes) scope.push_back(node.element);
    } else {
        for (const auto& element : model.elements) scope.push_back(element->id);
    }
    return scope;
}

// The storage element whose name occurs in the host part of a path id; the first in model order
// when several do.
std::optional<std::string_view> path_store(const PlanContext& context, std::string_view id) {
    // The caller must have checked the "path:" prefix: these are its five characters, and substr
    // throws on a shorter id. "path:Landing/in/a.csv" becomes the host "landing".
    std::string_view rest = id.substr(5);
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest = rest.substr(scheme + 3);
        // When a second scheme mark follows, just the text between the two is kept.
        if (auto next = rest.find("://"); next != std::string_view::npos) rest = rest.substr(0, next);
    }
    if (auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
    const std::string host = base::to_lower(rest);
    for (const auto& [name, store] : context.stores) {
        // A name anywhere in the host is enough, so a store called "land" also matches the host
        // "landing".
        if (host.find(name) != std::string::npos) return store;
    }
    return std::nullopt;
}

using LaneMap = std::map<std::string_view, Lane>;

// Maps an element to the id of the box it joins; elements absent from the result stand alone. The
// answer depends on the lane as well as the kind, so the lanes must be settled first.
std::map<std::string_view, std::string_view> group_keys(const PlanContext& context, const LaneMap& lanes) {
    // Counted in a pass of its own because the size test below needs the final number for each
    // workspace, not a running one.
    std::unordered_map<std::string_view, std::uint64_t> workspace_counts;
    for (const auto& [id, lane] : lanes) {
        if (lane != Lane::analysis) continue;
        if (auto group = nearest_of_kind(context, context.ancestors(id), {ElementKind::group})) ++workspace_counts[*group];
    }
    std::map<std::string_view, std::string_view> groups;
    for (const auto& [id, lane] : lanes) {
        const model::Element& element = *context.find(id);
        const bool tabular = element.kind == ElementKind::table || element.kind == ElementKind::dataset;
        const IdList chain = context.ancestors(id);
        std::optional<std::string_view> group;
        // Tables in storage lanes gather under their schema. A path without a schema may join the
        // store whose name appears in its host.
        if (tabular && is_storage_lane(lane)) {
            group = nearest_of_kind(context, chain, {ElementKind::schema});
            if (!group && id.starts_with("path:")) group = path_store(context, id);
        } else if (tabular && (lane == Lane::source || lane == Lane::serve)) {
            // A database or warehouse is preferred even when a schema is nearer: a table inside a
            // schema inside a database joins the database.
            group = nearest_of_kind(context, chain, {ElementKind::database, ElementKind::data_warehouse});
            if (!group) group = nearest_of_kind(context, chain, {ElementKind::schema});
        } else if (element.kind == ElementKind::table && lane == Lane::analysis) {
            group = nearest_of_kind(context, chain, {ElementKind::dataset});
        } else if (lane == Lane::analysis) {
            group = nearest_of_kind(context, chain, {ElementKind::group});
            // Small workspaces are not worth a box: six elements in Analysis stand alone, seven
            // join the workspace's box.
            if (group && workspace_counts[*group] <= 6) group.reset();
        }
        if (group) groups.emplace(id, *group);
    }
    // An element that groups others keeps its own box rather than joining a box itself: a dataset
    // holding tables under a busy workspace would otherwise be both a box and a member.
    std::unordered_set<std::string_view> grouping;
    for (const auto& [id, group] : groups) grouping.insert(group);
    // The set of grouping ids is complete before anything is erased, so the result does not depend
    // on the order of the map.
    std::erase_if(groups, [&](const auto& entry) { return grouping.contains(entry.first); });
    return groups;
}

// Compares bytes, so both names must be lower-cased beforehand.
bool lower_name_less(const std::string& a, const std::string& b) { return a < b; }

} // namespace

// Looks at each occurrence until one begins a word: in "unglue glue" the first "glue" follows an n
// and is passed over, the second follows a space and counts. The end of the word is not checked,
// so "job" also finds "jobs". An empty keyword matches any text.
bool contains_word_start(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return true;
    for (std::size_t at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
        if (!word_char_before(text, at)) return true;
    }
    return false;
}

// The one error returned here is an unknown view in the options. A scope without anything to place
// gives a plan with no boxes, and it is up to the caller to judge that.
model::CoreResult<ReferencePlan> plan_reference_architecture(const model::Model& model, const PlanOptions& options) {
    const PlanContext context = build_context(model);
    std::optional<model::CoreError> error;
    const IdList scope = scope_of(model, context, options, error);
    if (error) return std::unexpected(*error);

    const Classifier classifier(context);
    LaneMap lanes;
    std::vector<std::pair<std::string_view, std::string_view>> left_out; // id and name, in scope order
    for (std::string_view id : scope) {
        const model::Element* element = context.find(id);
        if (!element) continue;
        if (auto lane = classifier.classify(*element)) {
            // Keyed by id, so an element named twice in the scope gets one lane, and the loops
            // below run in id order whatever the order of the scope.
            lanes[element->id] = *lane;
        } else {
            left_out.emplace_back(element->id, element->name);
        }
    }

    const auto groups = group_keys(context, lanes);
    std::map<std::string_view, PlanBox> boxes;
    std::map<std::string_view, std::vector<std::string_view>> members;
    for (const auto& [id, lane] : lanes) {
        // A member is only noted here and gets no box of its own. The group's box can be built
        // once all its members are known.
        if (auto group = groups.find(id); group != groups.end()) {
            members[group->second].push_back(id);
            continue;
        }
        const model::Element& element = *context.find(id);
        boxes[id] = PlanBox{element.id, element.name, {}, false, lane};
    }
    for (auto& [group_id, ids] : members) {
        const model::Element& group = *context.find(group_id);
        std::array<std::uint64_t, vocabulary::kLaneCount> counts{};
        for (std::string_view id : ids) ++counts[static_cast<std::size_t>(lanes.at(id))];
        // The group stands where most of its members do. max_element returns the first maximum, so
        // a tie goes to the lane that comes first in the Lane enumeration.
        Lane lane = static_cast<Lane>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        // For a schema among the storage lanes, a layer read from its own or its parent's name
        // beats the vote of its tables.
        if (group.kind == ElementKind::schema && is_storage_lane(lane)) {
            if (Lane layer = schema_layer(context, group); layer != Lane::storage) lane = layer;
        }
        // A pin on the group beats both the vote and the name. One that cannot be read changes
        // nothing here, whereas classify leaves such an element out.
        if (auto pinned = group.properties.find(model::kRefLane); pinned != group.properties.end()) {
            if (auto read = vocabulary::parse_lane(pinned->second)) lane = *read;
        }
        // Members arrive in id order, so the stable sort keeps equal names in id order and the
        // plan repeatable.
        std::stable_sort(ids.begin(), ids.end(),
                         [&](std::string_view a, std::string_view b) { return context.find(a)->name < context.find(b)->name; });
        PlanBox box{group.id, group.name, {}, true, lane};
        box.members.assign(ids.begin(), ids.end());
        // A box stays open only for a schema in "detailed" mode with few members: 24 are still
        // shown, 25 collapse.
        box.collapsed = !(options.detail == "detailed" && group.kind == ElementKind::schema && ids.size() <= 24);
        // Replaces the plain box the same element may have received above, so an id ends up with a
        // single box.
        boxes[group_id] = std::move(box);
    }

    // Keeps the lower-cased name beside the box, so the sorts do not fold the same name again at
    // each comparison.
    struct Slot {
        PlanBox box;
        std::string lower;
    };
    std::vector<Slot> order;
    order.reserve(boxes.size());
    for (auto& [id, box] : boxes) {
        std::string lower = base::to_lower(box.name);
        order.push_back(Slot{std::move(box), std::move(lower)});
    }
    // Brings the boxes of a lane together, sorted by name. Boxes with equal names stay in id
    // order, which they have from the map.
    std::stable_sort(order.begin(), order.end(), [](const Slot& a, const Slot& b) {
        if (a.box.lane != b.box.lane) return a.box.lane < b.box.lane;
        return lower_name_less(a.lower, b.lower);
    });

    // Neighbours between boxes, over the data-moving lines of the whole model.
    const auto box_of = [&](std::string_view id) {
        // An element outside any group stands for itself. It may have no box at all; it then never
        // gets a position and carries no weight in the ordering.
        auto group = groups.find(id);
        return group == groups.end() ? id : group->second;
    };
    std::unordered_map<std::string_view, std::unordered_set<std::string_view>> neighbours;
    for (const auto& [from, targets] : context.downstream) {
        for (std::string_view to : targets) {
            std::string_view a = box_of(from);
            std::string_view b = box_of(to);
            // Lines inside one box say nothing about its place. The sets also make several lines
            // between the same two boxes count once.
            if (a == b) continue;
            neighbours[a].insert(b);
            neighbours[b].insert(a);
        }
    }
    // Place of a box within its own lane, counted from 0, for lanes that are already sorted.
    std::unordered_map<std::string_view, double> positions;
    // Averages the positions of the neighbours placed so far: neighbours at 0 and 3 give 1.5. A
    // box without any gets the largest double and so sorts to the end of its lane.
    const auto barycentre = [&](std::string_view id) {
        auto found = neighbours.find(id);
        double sum = 0;
        std::uint64_t count = 0;
        if (found != neighbours.end()) {
            for (std::string_view other : found->second) {
                if (auto position = positions.find(other); position != positions.end()) {
                    sum += position->second;
                    ++count;
                }
            }
        }
        return count == 0 ? std::numeric_limits<double>::max() : sum / static_cast<double>(count);
    };
    // Takes one lane's boxes out, sorts them and puts them back into the same slots, so the other
    // lanes are not disturbed. Each lane lines up with those before it, in a single pass.
    for (Lane lane : kFlowOrder) {
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i].box.lane == lane) slots.push_back(i);
        }
        std::vector<Slot> lane_boxes;
        lane_boxes.reserve(slots.size());
        for (std::size_t slot : slots) lane_boxes.push_back(std::move(order[slot]));
        if (lane_boxes.size() >= 2) {
            std::vector<std::pair<double, std::size_t>> keys;
            // The sort works on keys with an index rather than on the boxes, so each average is
            // computed once and the boxes are moved once, afterwards.
            for (std::size_t i = 0; i < lane_boxes.size(); ++i) keys.emplace_back(barycentre(lane_boxes[i].box.id), i);
            // Equal averages fall back to the name, which also puts the boxes without placed
            // neighbours in alphabetical order at the end.
            std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
                if (std::strong_order(a.first, b.first) != 0) return std::strong_order(a.first, b.first) < 0;
                return lower_name_less(lane_boxes[a.second].lower, lane_boxes[b.second].lower);
            });
            std::vector<Slot> sorted;
            sorted.reserve(keys.size());
            for (const auto& key : keys) sorted.push_back(std::move(lane_boxes[key.second]));
            lane_boxes = std::move(sorted);
        }
        for (std::size_t i = 0; i < lane_boxes.size(); ++i) {
            order[slots[i]] = std::move(lane_boxes[i]);
            // Recorded after the box has reached its slot, because the key is a view of the id
            // stored inside it; moving that box again while positions are in use could leave the
            // key dangling.
            positions[order[slots[i]].box.id] = static_cast<double>(i);
        }
    }

    ReferencePlan plan;
    std::vector<std::string_view> band_names;
    for (Slot& slot : order) {
        // Boxes dropped with the bands are remembered by name, so the plan can report them as left
        // out.
        if (!options.bands && is_band_lane(slot.box.lane)) {
            band_names.push_back(context.find(slot.box.id)->name);
            continue;
        }
        plan.boxes.push_back(std::move(slot.box));
    }
    for (Lane lane : kRowOrder) {
        LanePreview row{lane, std::string(vocabulary::lane_descriptor(lane).label), 0, 0, {}};
        for (const PlanBox& box : plan.boxes) {
            if (box.lane != lane) continue;
            ++row.boxes;
            // A group counts its members and not itself: five tables in one schema add one box and
            // five elements.
            row.elements += box.members.empty() ? 1 : box.members.size();
            // The names stop at kRowNames while the counts go on, so the row's numbers cover the
            // whole lane.
            if (row.names.size() < kRowNames) {
                row.names.push_back(box.members.empty() ? box.name
                                                        : fmt::format("{} ({})", box.name, box.members.size()));
            }
        }
        if (row.boxes > 0) plan.lanes.push_back(std::move(row));
    }
    // An element left out by its own rule may still stand as a box (a schema outside the
    // lakehouse that groups tables): it is placed, so not left out. Judged by id, not by name.
    std::unordered_set<std::string_view> box_ids;
    for (const PlanBox& box : plan.boxes) box_ids.insert(box.id);
    for (const auto& [id, name] : left_out) {
        if (!box_ids.contains(id)) plan.left_out.emplace_back(name);
    }
    for (std::string_view name : band_names) plan.left_out.emplace_back(name);
    // Taken before the list is cut, so the full number survives when fewer names are kept.
    plan.left_out_count = plan.left_out.size();
    if (plan.left_out.size() > kLeftOutNames) plan.left_out.resize(kLeftOutNames);
    return plan;
}

// Counts the elements that mention each cloud and answers with its key only when one clearly
// leads. An element adds at most one to a cloud, however many of its words match, but may count
// for several clouds.
std::string_view detect_cloud(const model::Model& model) {
    std::array<std::uint64_t, 3> counts{};
    const std::array<Words, 3> lists{kAzure, kAws, kGcp};
    for (const auto& element : model.elements) {
        const std::string text =
            base::to_lower(fmt::format("{} {} {}", element->technology, element->icon, element->name));
        for (std::size_t cloud = 0; cloud < lists.size(); ++cloud) {
            if (mentions(text, lists[cloud])) ++counts[cloud];
        }
    }
    const std::size_t best = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    std::uint64_t second = 0;
    for (std::size_t cloud = 0; cloud < counts.size(); ++cloud) {
        if (cloud != best) second = std::max(second, counts[cloud]);
    }
    // The leader needs at least two elements and more than twice the runner-up: 5 against 2 wins,
    // 4 against 2 gives "none", and so does a tie.
    if (counts[best] < 2 || counts[best] <= 2 * second) return "none";
    // Must list the clouds in the same order as `lists`, since the winning index is used for both.
    constexpr std::array<std::string_view, 3> kKeys{"azure", "aws", "gcp"};
    return kKeys[best];
}

// Takes over the summary rows and the names left out, without the boxes; the count may be larger
// than the number of names.
ReferencePreview preview_of(const ReferencePlan& plan) {
    return ReferencePreview{plan.lanes, plan.left_out, plan.left_out_count};
}

} // namespace quav::core::planner
