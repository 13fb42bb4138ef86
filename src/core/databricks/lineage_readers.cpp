#include "core/databricks/lineage_readers.hpp"

#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedule/cron.hpp"
#include "core/validate/flat_index.hpp"

#include <fmt/format.h>

#include <charconv>
#include <functional>

namespace quav::core::databricks {

namespace {

using base::json::Value;

const Value* member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Value* pointer(const Value& value, std::initializer_list<std::string_view> keys) {
    const Value* at = &value;
    for (std::string_view key : keys) {
        at = member(*at, key);
        if (at == nullptr) return nullptr;
    }
    return at;
}

const std::string* string_at(const Value& value, std::initializer_list<std::string_view> keys) {
    const Value* at = pointer(value, keys);
    return at != nullptr && at->is_string() ? &at->get_ref<const std::string&>() : nullptr;
}

// A job id arrives as a number or as a string; both read as the same text.
std::string unquoted_text(const Value& value) {
    std::string text = base::json::to_text(value);
    const auto first = text.find_first_not_of('"');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of('"');
    return text.substr(first, last - first + 1);
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

bool paused(const Value* object) {
    const std::string* status = object == nullptr ? nullptr : string_at(*object, {"pause_status"});
    return status != nullptr && *status == "PAUSED";
}

std::optional<std::string> trigger_sentence(const Value& trigger) {
    if (member(trigger, "file_arrival") != nullptr) return "When files arrive";
    if (member(trigger, "table_update") != nullptr || member(trigger, "table") != nullptr)
        return "When its source tables update";
    const Value* periodic = member(trigger, "periodic");
    if (periodic == nullptr) return std::nullopt;
    std::int64_t interval = 1;
    if (const Value* given = member(*periodic, "interval"); given != nullptr) {
        if (given->is_number_integer() && given->is_number_unsigned()) {
            const auto value = given->get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(INT64_MAX)) interval = static_cast<std::int64_t>(value);
        } else if (given->is_number_integer()) {
            interval = given->get<std::int64_t>();
        }
    }
    const std::string* unit_text = string_at(*periodic, {"unit"});
    std::string unit = base::ascii_lower(unit_text != nullptr ? *unit_text : "HOURS");
    if (interval == 1)
        while (unit.ends_with('s')) unit.pop_back();
    return fmt::format("Every {} {}", interval, unit);
}

// A task's code comes from Git when its own source says so, or when the job's code does and the
// task does not name the workspace.
bool from_git(const std::string* source, bool job_uses_git) {
    if (source != nullptr && *source == "GIT") return true;
    return job_uses_git && (source == nullptr || *source != "WORKSPACE");
}

void read_task(const Value& task, bool job_uses_git, JobInfo& job, std::vector<std::string>& warnings) {
    if (const std::string* notebook = string_at(task, {"notebook_task", "notebook_path"})) {
        if (from_git(string_at(task, {"notebook_task", "source"}), job_uses_git))
            warnings.push_back(fmt::format("Job '{}' runs {} from Git; scan the repository with the code "
                                           "connector instead.",
                                           job.name, *notebook));
        else job.code_paths.push_back(*notebook);
    }
    if (const std::string* file = string_at(task, {"spark_python_task", "python_file"})) {
        if (file->starts_with('/') && !from_git(string_at(task, {"spark_python_task", "source"}), job_uses_git))
            job.code_paths.push_back(*file);
    }
    // A SQL file from Git is a repository path, not a workspace one: the same test as the others.
    if (const std::string* file = string_at(task, {"sql_task", "file", "path"})) {
        if (file->starts_with('/') && !from_git(string_at(task, {"sql_task", "file", "source"}), job_uses_git))
            job.code_paths.push_back(*file);
    }
    if (const std::string* pipeline = string_at(task, {"pipeline_task", "pipeline_id"}))
        job.pipeline_ids.push_back(*pipeline);
    if (const Value* run_job = pointer(task, {"run_job_task", "job_id"}))
        job.run_job_ids.push_back(unquoted_text(*run_job));
}

using ViewPair = std::pair<std::string_view, std::string_view>;
struct ViewPairHash {
    std::size_t operator()(const ViewPair& pair) const noexcept {
        const std::size_t first = std::hash<std::string_view>{}(pair.first);
        return first ^
               (std::hash<std::string_view>{}(pair.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};

} // namespace

std::optional<std::string> cell_text(const Value& cell) {
    if (cell.is_null()) return std::nullopt;
    if (cell.is_string()) return cell.get<std::string>();
    return base::json::to_text(cell);
}

std::vector<OptionalCells> rows_from_data_array(const Value& data_array) {
    std::vector<OptionalCells> rows;
    if (!data_array.is_array()) return rows;
    rows.reserve(data_array.size());
    for (const Value& row : data_array) {
        OptionalCells& cells = rows.emplace_back();
        if (!row.is_array()) continue;
        cells.reserve(row.size());
        for (const Value& cell : row) cells.push_back(cell_text(cell));
    }
    return rows;
}

OptionalCells row_from_object(const Value& object, const std::vector<std::string>& columns) {
    OptionalCells cells;
    cells.reserve(columns.size());
    for (const std::string& column : columns) {
        const Value* cell = member(object, column);
        cells.push_back(cell == nullptr ? std::nullopt : cell_text(*cell));
    }
    return cells;
}

std::string first_text_at(const Value& value, const std::vector<std::string_view>& paths) {
    for (std::string_view path : paths) {
        const Value* at = &value;
        std::size_t start = 0;
        while (at != nullptr) {
            const auto dot = path.find('.', start);
            at = member(*at, path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        if (at != nullptr && at->is_string() && !at->get_ref<const std::string&>().empty())
            return at->get<std::string>();
    }
    return {};
}

std::size_t EntityKeyHash::operator()(const EntityKey& key) const noexcept {
    const std::size_t first = std::hash<std::string>{}(key.first);
    return first ^ (std::hash<std::string>{}(key.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

EntitySet entities_with_targets(const Rows& lineage_rows) {
    EntitySet writers;
    // Places found once: the lineage of a large workspace is hundreds of thousands of rows.
    const auto at = [&lineage_rows](std::string_view name) {
        return connectors::column_index(lineage_rows.columns, name);
    };
    const auto table_at = at("target_table_full_name"), path_at = at("target_path"), type_at = at("entity_type"),
               id_at = at("entity_id");
    for (const OptionalCells& row : lineage_rows.rows) {
        if (!connectors::row_text_at(row, table_at) && !connectors::row_text_at(row, path_at)) continue;
        const auto type = connectors::row_text_at(row, type_at);
        const auto id = connectors::row_text_at(row, id_at);
        if (!type || !id) continue;
        // Looked up before it is added: an entity names hundreds of rows, and adding made a
        // node for each only to find the entity there.
        EntityKey key(base::to_upper(*type), std::string(*id));
        if (!writers.contains(key)) writers.insert(std::move(key));
    }
    return writers;
}

EntityNames entity_names(const Rows& name_rows) {
    EntityNames names;
    const auto type_at = connectors::column_index(name_rows.columns, "entity_type");
    const auto id_at = connectors::column_index(name_rows.columns, "entity_id");
    const auto name_at = connectors::column_index(name_rows.columns, "name");
    for (const OptionalCells& row : name_rows.rows) {
        const auto type = connectors::row_text_at(row, type_at);
        const auto id = connectors::row_text_at(row, id_at);
        const auto name = connectors::row_text_at(row, name_at);
        if (!type || !id || !name) continue;
        names[EntityKey(base::to_upper(*type), std::string(*id))] = std::string(*name);
    }
    return names;
}

std::optional<schedule::Schedule> job_schedule(const Value& settings) {
    std::string sentence;
    if (const Value* cron = member(settings, "schedule")) {
        const std::string* expression = string_at(*cron, {"quartz_cron_expression"});
        if (expression == nullptr) return std::nullopt;
        const std::string* zone = string_at(*cron, {"timezone_id"});
        schedule::Schedule result = zone != nullptr ? schedule::describe_cron_times(*expression, *zone)
                                                    : schedule::describe_cron_times(*expression);
        if (paused(cron)) result.text += ", paused";
        result.text = std::string(trim(result.text));
        return result;
    }
    if (const Value* continuous = member(settings, "continuous")) {
        sentence = paused(continuous) ? "Continuous, paused" : "Continuous";
    } else if (const Value* trigger = member(settings, "trigger")) {
        auto text = trigger_sentence(*trigger);
        if (!text) return std::nullopt;
        sentence = std::move(*text);
        if (paused(trigger)) sentence += ", paused";
    } else {
        return std::nullopt;
    }
    schedule::Schedule result;
    result.text = std::string(trim(sentence));
    return result;
}

JobInfo job_from_json(const Value& job, std::vector<std::string>& warnings) {
    JobInfo info;
    if (const Value* id = member(job, "job_id")) info.id = unquoted_text(*id);
    const Value* settings = member(job, "settings");
    if (settings == nullptr) return info;
    if (const std::string* name = string_at(*settings, {"name"})) info.name = *name;
    const bool uses_git = member(*settings, "git_source") != nullptr;
    info.schedule = job_schedule(*settings);
    const Value* tasks = member(*settings, "tasks");
    if (tasks == nullptr || !tasks->is_array()) return info;
    for (const Value& task : *tasks) {
        read_task(task, uses_git, info, warnings);
        // A for-each task runs its inner task once per input: its code is the job's code too.
        if (const Value* inner = pointer(task, {"for_each_task", "task"}); inner != nullptr && inner->is_object())
            read_task(*inner, uses_git, info, warnings);
    }
    return info;
}

std::vector<std::string> job_code_paths(const std::vector<JobInfo>& jobs) {
    std::vector<std::string> paths;
    for (const JobInfo& job : jobs) paths.insert(paths.end(), job.code_paths.begin(), job.code_paths.end());
    return paths;
}

std::set<std::string> job_pipeline_ids(const std::vector<JobInfo>& jobs) {
    std::set<std::string> ids;
    for (const JobInfo& job : jobs) ids.insert(job.pipeline_ids.begin(), job.pipeline_ids.end());
    return ids;
}

std::vector<ImportRelationship> lineage_relationships(EdgeMap edges, const ThroughMap& through) {
    std::vector<ImportRelationship> relationships;
    append_lineage_relationships(std::move(edges), through, relationships);
    return relationships;
}

void append_lineage_relationships(EdgeMap edges, const ThroughMap& through,
                                  std::vector<ImportRelationship>& relationships) {
    // What each (element between tables, one of its inputs) led to, and each (element, output)
    // came from, joined once in the sets' order: looking for a flow's end in the whole set of
    // a job's pairs, for each of its thousands of flows, took longer than the rest together.
    // The joined texts sit in lists, found by number through flat indexes that keep each key's
    // hash in the slot: a probe reads a key's texts only when the hashes agree, where a node map
    // read a node and both texts of every key in the bucket, a miss into memory each.
    using PairIndex = validate::FlatIndex<ViewPair, ViewPairHash>;
    // Sized for every pair at once: a large workspace has hundreds of thousands, and each growth
    // rehashed all before it.
    std::size_t pair_count = 0;
    for (const auto& [middle, pairs] : through) pair_count += pairs.size();
    PairIndex outputs_at(pair_count);
    PairIndex inputs_at(pair_count);
    std::vector<std::string> outputs_of;
    std::vector<std::string> inputs_of;
    outputs_of.reserve(pair_count);
    inputs_of.reserve(pair_count);
    const auto joined_at = [](PairIndex& index, std::vector<std::string>& texts, ViewPair key) -> std::string& {
        const std::uint32_t number = *index.try_emplace(key, static_cast<std::uint32_t>(texts.size())).first;
        if (number == texts.size()) texts.emplace_back();
        return texts[number];
    };
    for (const auto& [middle, pairs] : through)
        for (const auto& [input, output] : pairs) {
            // Appended in place: a joined temporary for each pair took a fresh text each time.
            std::string& outputs = joined_at(outputs_at, outputs_of, {middle, input});
            if (!outputs.empty()) outputs += ',';
            outputs += output;
            std::string& inputs = joined_at(inputs_at, inputs_of, {middle, output});
            if (!inputs.empty()) inputs += ',';
            inputs += input;
        }
    // Most flows have one end that stands between tables and one that does not; the few
    // elements between tables are asked first, so the other end costs no probe of the large
    // indexes, a miss into memory each.
    validate::TextIndex middles(through.size() + 16);
    for (const auto& [middle, pairs] : through) (void)middles.try_emplace(middle, 0);
    const auto in_between = [&middles](std::string_view id) {
        return middles.find(id) != validate::TextIndex::kAbsent;
    };
    const auto taken_at = [](const PairIndex& index, std::vector<std::string>& texts, ViewPair key) -> std::string* {
        const std::uint32_t number = index.find(key);
        return number == PairIndex::kAbsent || texts[number].empty() ? nullptr : &texts[number];
    };
    relationships.reserve(relationships.size() + edges.size());
    // Each flow is taken out of the map as it is made into a record: its ids move over instead
    // of being copied, and the memory it frees serves the record's properties, where a large
    // workspace otherwise took fresh pages for all of them.
    while (!edges.empty()) {
        auto node = edges.extract(edges.begin());
        const IdPair& key = node.key();
        // Each flow is one (middle, end) pair, so its joined text is taken, not copied.
        std::string* outputs =
            in_between(key.second) ? taken_at(outputs_at, outputs_of, {key.second, key.first}) : nullptr;
        std::string* inputs = in_between(key.first) ? taken_at(inputs_at, inputs_of, {key.first, key.second}) : nullptr;
        ImportRelationship& record =
            relationships.emplace_back(lineage_record(std::move(node.mapped()), inputs, outputs));
        record.source = std::move(node.key().first);
        record.target = std::move(node.key().second);
    }
}

ImportRelationship lineage_record(LineageEdge edge, std::string* inputs, std::string* outputs) {
    ImportRelationship record;
    record.kind = vocabulary::RelKind::data_flow;
    if (edge.via.size() == 1) record.label = *edge.via.begin();
    else if (edge.via.size() > 1) record.label = fmt::format("{} +{}", *edge.via.begin(), edge.via.size() - 1);
    const auto joined = [](const std::set<std::string>& texts, std::size_t limit, std::string_view separator) {
        std::string text;
        std::size_t taken = 0;
        for (const std::string& item : texts) {
            if (taken++ == limit) break;
            if (taken > 1) text += separator;
            text += item;
        }
        return text;
    };
    const bool from_code = !edge.evidence.empty();
    // Made at its size and in its keys' order, each entry added at the end: added one by one
    // in another order, the list grew three times and moved its entries along, for each of
    // hundreds of thousands of flows.
    auto& properties = record.properties;
    properties.reserve(std::size_t{edge.events > 0} + std::size_t{from_code} + std::size_t{inputs != nullptr} +
                       std::size_t{!edge.last_seen.empty()} + std::size_t{outputs != nullptr} + 1 +
                       std::size_t{!edge.via.empty()});
    static_assert(model::kLineageEvents < model::kLineageEvidence && model::kLineageEvidence < model::kLineageInputs &&
                  model::kLineageInputs < model::kLineageLastSeen && model::kLineageLastSeen < model::kLineageOutputs &&
                  model::kLineageOutputs < model::kLineageSource && model::kLineageSource < model::kLineageVia);
    if (edge.events > 0) properties[std::string(model::kLineageEvents)] = std::to_string(edge.events);
    if (from_code) properties[std::string(model::kLineageEvidence)] = joined(edge.evidence, 5, "; ");
    if (inputs != nullptr) properties[std::string(model::kLineageInputs)] = std::move(*inputs);
    if (!edge.last_seen.empty()) properties[std::string(model::kLineageLastSeen)] = std::move(edge.last_seen);
    if (outputs != nullptr) properties[std::string(model::kLineageOutputs)] = std::move(*outputs);
    properties[std::string(model::kLineageSource)] = edge.from_system_tables && from_code ? "system tables + code"
                                                     : from_code                          ? "code"
                                                                                          : "system tables";
    if (!edge.via.empty()) properties[std::string(model::kLineageVia)] = joined(edge.via, 10, ", ");
    return record;
}

std::vector<ImportRelationship> key_relationships(KeyMap keys) {
    std::vector<ImportRelationship> relationships;
    for (auto& [key, pairs] : keys) {
        ImportRelationship& record = relationships.emplace_back();
        record.kind = vocabulary::RelKind::references;
        record.source = key.first;
        record.target = key.second;
        std::string columns;
        for (const std::string& pair : pairs) columns += (columns.empty() ? "" : ",") + pair;
        record.properties[std::string(model::kColumnPairs)] = std::move(columns);
    }
    return relationships;
}

std::vector<ImportRelationship> rollup_relationships(RollupCounts counts) {
    std::vector<ImportRelationship> relationships;
    for (auto& [key, count] : counts) {
        ImportRelationship& record = relationships.emplace_back();
        record.kind = vocabulary::RelKind::data_flow;
        record.source = key.first;
        record.target = key.second;
        record.label = fmt::format("{} table flow{}", count, count == 1 ? "" : "s");
        record.properties[std::string(model::kDerived)] = "true";
    }
    return relationships;
}

} // namespace quav::core::databricks
