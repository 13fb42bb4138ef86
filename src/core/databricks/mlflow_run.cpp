/*
 * Fills a model version from an MLflow run: tags first, then metrics and parameters, then
 * datasets. Several members carry JSON as text inside the JSON, so they are parsed a second time.
 * The order matters for the input columns: the logged model's signature has first claim, and a
 * dataset's schema is used only while they are still empty. Both routes end in parse_column_specs,
 * and lookups fall back to a shared null instead of failing.
 */
#include "core/databricks/mlflow_run.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace quav::core::databricks {

namespace {

using base::json::Value;

const Value& null_value() {
    static const Value kNull;
    return kNull;
}

// Returns a reference into `object` or to the static null, so lookups chain without checks; the
// object must outlive the result.
const Value& member(const Value& object, std::string_view key) {
    if (!object.is_object()) return null_value();
    const auto found = object.find(key);
    return found == object.end() ? null_value() : *found;
}

std::string value_text(const Value& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return base::json::to_text(value);
}

// A member holding JSON as text; anything else reads as `fallback`, text that does not parse
// as null.
Value embedded_json(const Value& holder, std::string_view fallback) {
    const Value& text = holder;
    auto parsed = base::json::parse(text.is_string() ? std::string_view(text.get_ref<const std::string&>()) : fallback);
    return parsed ? std::move(*parsed) : Value();
}

// Counts UTF-8 code points, not bytes, so a cut never splits a well-formed character. A count of
// npos keeps the whole text.
std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        // Takes the lead byte, then the continuation bytes (those of the form 10xxxxxx) that
        // belong to it.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

void read_pairs(const Value& list, std::size_t limit, std::size_t value_limit, base::json::TextMap& into) {
    if (!list.is_array()) return;
    std::size_t taken = 0;
    for (const Value& entry : list) {
        // The limit counts entries read, not distinct keys: a repeated key uses up a place and its
        // later value replaces the earlier one.
        if (taken++ == limit) break;
        const std::string value = value_text(member(entry, "value"));
        into[value_text(member(entry, "key"))] = std::string(first_characters(value, value_limit));
    }
}

} // namespace

std::vector<ColumnSpec> parse_column_specs(std::string_view signature) {
    // Text that does not parse becomes null, which matches neither form below and so gives no
    // columns.
    auto parsed = base::json::parse(signature);
    const Value value = parsed ? std::move(*parsed) : Value();
    // Points into `value`, which therefore has to stay in scope until the loop ends.
    const Value* entries = nullptr;
    if (value.is_array()) entries = &value;
    else if (const Value& columns = member(value, "mlflow_colspec"); columns.is_array()) entries = &columns;
    std::vector<ColumnSpec> specs;
    if (entries == nullptr) return specs;
    std::size_t index = 0;
    for (const Value& entry : *entries) {
        ColumnSpec& spec = specs.emplace_back();
        const Value& name = member(entry, "name");
        // The number is the position among all entries, named ones included: an unnamed third
        // entry is "input_2".
        spec.name = name.is_string() ? name.get<std::string>() : fmt::format("input_{}", index);
        const Value& type = member(entry, "type");
        if (type.is_string()) {
            spec.type = type.get<std::string>();
        } else {
            // Reached when "type" is no text. Dtype float32 and shape [-1, 28, 28] give "tensor
            // float32 [-1,28,28]"; a missing part leaves its place empty but keeps the spaces.
            const Value& tensor = member(entry, "tensor-spec");
            spec.type =
                fmt::format("tensor {} {}", value_text(member(tensor, "dtype")), value_text(member(tensor, "shape")));
        }
        ++index;
    }
    return specs;
}

void read_mlflow_run(MlModelVersion& version, const Value& run) {
    const Value& data = member(run, "data");
    // A repeated key keeps its last value. The transparent comparison lets the lookups below
    // search by string_view.
    std::map<std::string, std::string, std::less<>> tags;
    if (const Value& list = member(data, "tags"); list.is_array())
        for (const Value& entry : list) tags[value_text(member(entry, "key"))] = value_text(member(entry, "value"));
    // The first key present wins even when its text is empty, so an empty tag hides the keys after
    // it.
    auto tag = [&](std::initializer_list<std::string_view> keys) -> std::string {
        for (std::string_view key : keys)
            if (const auto found = tags.find(key); found != tags.end()) return found->second;
        return {};
    };

    if (const auto history = tags.find("mlflow.log-model.history"); history != tags.end()) {
        auto parsed = base::json::parse(history->second);
        if (parsed && parsed->is_array() && !parsed->empty()) {
            // The history is a list of logged models, and its last entry describes the version.
            const Value& logged = parsed->back();
            // An object without flavors clears the field, while a missing "flavors" leaves it
            // untouched.
            if (const Value& flavors = member(logged, "flavors"); flavors.is_object()) {
                // Object keys come in byte order: the first other than the generic one wins.
                version.flavor.clear();
                for (const auto& [name, flavor] : flavors.items())
                    if (name != "python_function") {
                        version.flavor = name;
                        break;
                    }
                if (version.flavor.empty() && flavors.contains("python_function")) version.flavor = "python_function";
            }
            // Outputs are set together with inputs, so a version that already has inputs keeps
            // both.
            if (version.inputs.empty()) {
                const Value& signature = member(logged, "signature");
                const Value& inputs = member(signature, "inputs");
                const Value& outputs = member(signature, "outputs");
                // The signature holds its lists as JSON text; a list given directly is read as
                // empty.
                version.inputs = parse_column_specs(inputs.is_string() ? inputs.get_ref<const std::string&>() : "[]");
                version.outputs =
                    parse_column_specs(outputs.is_string() ? outputs.get_ref<const std::string&>() : "[]");
            }
        }
    }
    // Unlike the flavor, these fields are always assigned: a missing tag empties them.
    version.estimator_class = tag({"estimator_class"});
    version.source_type = tag({"mlflow.source.type"});
    version.source = tag({"mlflow.databricks.notebookPath", "mlflow.source.name"});
    version.git_url = tag({"mlflow.source.git.repoURL", "mlflow.databricks.gitRepoUrl"});
    version.git_commit = tag({"mlflow.source.git.commit", "mlflow.databricks.gitRepoCommit"});
    version.job_id = tag({"mlflow.databricks.jobID"});
    // At most 20 metrics with their full text, and 30 parameters cut to 200 characters.
    read_pairs(member(data, "metrics"), 20, std::string::npos, version.metrics);
    read_pairs(member(data, "params"), 30, 200, version.params);

    const Value& datasets = member(member(run, "inputs"), "dataset_inputs");
    if (!datasets.is_array()) return;
    for (const Value& entry : datasets) {
        const Value& dataset = member(entry, "dataset");
        // Kept in a local because the names looked up below are references into it.
        const Value source = embedded_json(member(dataset, "source"), "{}");
        std::string table;
        if (const Value& name = member(source, "table_name"); name.is_string()) table = name.get<std::string>();
        else if (const Value& other = member(source, "table"); other.is_string()) table = other.get<std::string>();
        // Delta datasets name their table under a key of their own.
        else if (const Value& delta = member(source, "delta_table_name"); delta.is_string())
            table = delta.get<std::string>();
        else table = value_text(member(dataset, "name"));
        // Two dots mean a full catalog.schema.table name; "one.dot" and "a.b.c.d" are left out.
        if (std::ranges::count(table, '.') == 2) {
            // Lower-cased before the search, so "Main.ML.Train" and "main.ml.train" count as one
            // table. The linear search keeps the order of first appearance.
            std::string lowered = base::to_lower(table);
            if (std::ranges::find(version.training_tables, lowered) == version.training_tables.end())
                version.training_tables.push_back(std::move(lowered));
        }
        // Independent of the table check above: a dataset whose name was left out can still supply
        // the columns. The first schema that yields any wins.
        if (version.inputs.empty()) {
            const Value schema = embedded_json(member(dataset, "schema"), "{}");
            // Written back to text because the parser takes text.
            version.inputs = parse_column_specs(base::json::to_text(member(schema, "mlflow_colspec")));
        }
    }
}

} // namespace quav::core::databricks
