/*
 * Turns Terraform state, plan JSON or .tf source text into flat resource records and hands them to
 * the mapping step. Both import entry points reduce their input to pairs of lower-case name and
 * text and meet in import_terraform_texts, which picks a reader by the name and, for JSON, by the
 * document's shape. The .tf texts are set aside and scanned only when the JSON gave no record.
 * That scan runs in two passes, because a reference counts only when some block declares its
 * target.
 */
#include "core/iac/terraform_import.hpp"

#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/iac/block_body.hpp"
#include "core/iac/iac_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace quav::core::iac {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

// First segments of a dotted reference that mean something other than a managed resource, so
// "var.env" and "each.key" are dropped. Only the "references" lists of a plan are filtered by it;
// a scan of sources checks against the declared addresses instead.
constexpr std::array<std::string_view, 8> kNotResources{"var",   "data",  "each",   "path",
                                                        "local", "count", "module", "terraform"};

// Matches a block's header up to and including its opening brace, so the body begins exactly where
// the match ends. Nothing but white space may precede the keyword on its line, which keeps a
// header behind "#" out.
const base::Regex& resource_block_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(R"re((?m)^\s*resource\s+"([^"]+)"\s+"([^"]+)"\s*\{)re");
    return pattern;
}
const base::Regex& module_block_pattern() {
    static const base::Regex pattern = base::Regex::must_compile(R"re((?m)^\s*module\s+"([^"]+)"\s*\{)re");
    return pattern;
}
const base::Regex& source_line_pattern() {
    static const base::Regex pattern = base::Regex::must_compile(R"re((?m)^\s*source\s*=\s*"([^"]*)")re");
    return pattern;
}
// The first such line of a body gives the resource its name. A value containing "$" does not
// match, so "${var.prefix}-logs" leaves the name empty rather than putting an unresolved
// expression into the model.
const base::Regex& name_line_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(
            R"re((?m)^\s*(?:name|bucket|function_name|identifier|cluster_identifier)\s*=\s*"([^"$]+)")re");
    return pattern;
}
// Deliberately broad: it also matches "var.region" or "module.vpc", and the caller discards what
// is not a known address. From "aws_s3_bucket.logs.arn" it takes the first two segments.
const base::Regex& reference_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(R"re(\b([a-z][a-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_-]*)\b)re");
    return pattern;
}

// Anything but an array gives an empty list and items that are not text are dropped, so odd input
// costs dependencies but does not stop the import.
std::vector<std::string> text_items(const Value& array) {
    std::vector<std::string> texts;
    if (!array.is_array()) return texts;
    for (const Value& item : array)
        if (item.is_string()) texts.push_back(item.get<std::string>());
    return texts;
}

// A resource without a "mode" counts as managed.
bool is_data_source(const Value& resource) {
    const Value& mode = member_or_null(resource, "mode");
    return mode.is_string() && mode.get_ref<const std::string&>() == "data";
}

std::string instance_address(const std::string& base, const Value& index_key, std::size_t instances) {
    if (index_key.is_number() && instances > 1) return fmt::format("{}[{}]", base, index_key.dump());
    if (index_key.is_string() && (instances > 1 || !index_key.get_ref<const std::string&>().empty()))
        return fmt::format("{}[\"{}\"]", base, index_key.get_ref<const std::string&>());
    return base;
}

// The attributes of an instance: moved out of a state the reader owns, copied from one it was
// lent. A state holds every attribute of every resource, so the copy would double its memory.
Value instance_attributes(const Value& instance) { return member_or_null(instance, "attributes"); }
// Leaves the member in place with its value moved out, so an instance yields its attributes once.
// A missing member gives null, as in the copying overload.
Value instance_attributes(Value& instance) {
    const auto found = instance.find("attributes");
    return found == instance.end() ? Value() : std::move(*found);
}

// StateValue is deduced as const Value or Value, and that constness alone selects which
// instance_attributes overload runs. Taking the state by const reference here would silently bring
// the copy back.
template <typename StateValue>
std::vector<IacResource> state_records(StateValue& state) {
    std::vector<IacResource> records;
    if (!state.is_object()) return records;
    const auto resources = state.find("resources");
    if (resources == state.end() || !resources->is_array()) return records;
    for (auto& resource : *resources) {
        if (!resource.is_object() || is_data_source(resource)) continue;
        const std::string module = json_text_or_empty(resource, "module");
        const std::string type = json_text_or_empty(resource, "type");
        // Type app parts are joined behind the module path: module "module.net", type "aws_subnet"
        // and name "app" give "module.net.aws_subnet.app".
        const std::string base =
            fmt::format("{}{}.{}", module.empty() ? "" : module + ".", type, json_text_or_empty(resource, "name"));
        // A resource without an instances array has nothing deployed to record and is passed over.
        const auto instances = resource.find("instances");
        if (instances == resource.end() || !instances->is_array()) continue;
        const std::size_t count = instances->size();
        for (auto& instance : *instances) {
            if (!instance.is_object()) continue;
            records.push_back({.address = instance_address(base, member_or_null(instance, "index_key"), count),
                               .resource_type = type,
                               .name = {},
                               .depends_on = text_items(member_or_null(instance, "dependencies")),
                               .module = module,
                               .attributes = instance_attributes(instance)});
        }
    }
    return records;
}

} // namespace

std::vector<IacResource> read_tfstate(const Value& state) { return state_records(state); }

// The named parameter is an lvalue of type Value, so the template sees a mutable state and moves
// the attributes out of it.
std::vector<IacResource> read_tfstate(Value&& state) { return state_records(state); }

void walk_tf_plan_modules(const Value& module, std::vector<IacResource>& out) {
    if (!module.is_object()) return;
    // A module without an address, as the root has none, gives its records an empty module. A
    // child's address is already the whole path, such as module.a.module.b, so nothing is joined
    // during the descent.
    const std::string address = json_text_or_empty(module, "address");
    if (const Value& resources = member_or_null(module, "resources"); resources.is_array())
        for (const Value& resource : resources) {
            if (is_data_source(resource)) continue;
            out.push_back({.address = json_text_or_empty(resource, "address"),
                           .resource_type = json_text_or_empty(resource, "type"),
                           .name = {},
                           .depends_on = {},
                           .module = address,
                           .attributes = member_or_null(resource, "values")});
        }
    if (const Value& children = member_or_null(module, "child_modules"); children.is_array())
        for (const Value& child : children) walk_tf_plan_modules(child, out);
}

std::vector<IacResource> read_tf_plan(const Value& plan) {
    std::vector<IacResource> records;
    const Value& planned = member_or_null(plan, "planned_values");
    // A plan keeps its resources under "planned_values" and a shown state under "values"; the
    // planned ones win when both are there.
    const Value& root = planned.is_object() ? planned : member_or_null(plan, "values");
    walk_tf_plan_modules(member_or_null(root, "root_module"), records);

    const Value& configured =
        member_or_null(member_or_null(member_or_null(plan, "configuration"), "root_module"), "resources");
    // A shown state has no configuration, so its records leave here without dependencies.
    if (!configured.is_array()) return records;
    for (const Value& resource : configured) {
        if (!resource.is_object()) continue;
        const std::string address = json_text_or_empty(resource, "address");
        // The set merges references with "depends_on", so a target named in both is listed once,
        // and the result is sorted.
        AddressSet dependencies;
        collect_tf_references(member_or_null(resource, "expressions"), dependencies);
        // These entries are taken as written, so "module.vpc" stays a dependency here although the
        // same prefix is dropped from references.
        for (std::string& named : text_items(member_or_null(resource, "depends_on")))
            dependencies.insert(std::move(named));
        // The configuration has one entry for all instances. The bracket is part of the prefix so
        // that aws_sqs_queue.q reaches q[0] and q[1] but not a resource called q2.
        const std::string instance_prefix = address + "[";
        for (IacResource& record : records)
            if (record.address == address || record.address.starts_with(instance_prefix))
                record.depends_on.insert(record.depends_on.end(), dependencies.begin(), dependencies.end());
    }
    return records;
}

void collect_tf_references(const Value& value, AddressSet& references) {
    if (value.is_array()) {
        for (const Value& item : value) collect_tf_references(item, references);
        return;
    }
    if (!value.is_object()) return;
    if (const Value& listed = member_or_null(value, "references"); listed.is_array())
        for (const std::string& reference : text_items(listed)) {
            // A reference without a dot, such as "local", names no resource.
            const std::size_t first_dot = reference.find('.');
            if (first_dot == std::string::npos) continue;
            const std::string_view first = std::string_view(reference).substr(0, first_dot);
            if (std::ranges::find(kNotResources, first) != kNotResources.end()) continue;
            // Cuts at the second dot: in "aws_s3_bucket.logs.arn" the dots are at 13 and 18, so
            // the first 18 characters remain. Without a second dot the whole text is kept.
            references.insert(reference.substr(0, reference.find('.', first_dot + 1)));
        }
    // The descent goes on below an object that has a "references" list, since nested blocks hold
    // lists of their own. The list itself is visited again and adds nothing, because plain text is
    // neither array nor object.
    for (const auto& [key, member] : value.items()) collect_tf_references(member, references);
}

AddressSet terraform_resource_addresses(const std::vector<IacResource>& records) {
    AddressSet addresses;
    for (const IacResource& record : records) addresses.insert(record.address);
    return addresses;
}

// Searches the block as plain text, so an address inside an interpolated string counts too.
// Membership in `known` does the filtering: "var.region" falls out because no block declares it.
AddressSet terraform_resource_references(std::string_view block, std::string_view own_address,
                                         const AddressSet& known) {
    AddressSet references;
    reference_pattern().for_each_match(block, [&](const base::RegexMatch& match) {
        const std::string address = fmt::format("{}.{}", match.group(1).value_or(""), match.group(2).value_or(""));
        if (address != own_address && known.contains(address)) references.insert(address);
    });
    return references;
}

std::vector<IacResource> scan_tf_text(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<IacResource> records;
    // Runs parallel to `records`, one body for each record at the same index. The views point into
    // the texts of `files`, which must stay alive and unchanged until the second pass is done.
    std::vector<std::string_view> bodies;
    for (const auto& [path, text] : files) {
        const std::string_view whole = text;
        resource_block_pattern().for_each_match(whole, [&](const base::RegexMatch& match) {
            const std::size_t body_start = match.start + match.groups[0]->size();
            const std::string_view body = block_body(whole.substr(body_start), BlockSyntax::terraform);
            const auto name = name_line_pattern().first_match(body);
            const std::string type(match.group(1).value_or(""));
            records.push_back({.address = fmt::format("{}.{}", type, match.group(2).value_or("")),
                               .resource_type = type,
                               .name = name ? std::string(name->group(1).value_or("")) : std::string(),
                               .depends_on = {},
                               .module = {},
                               .attributes = nullptr});
            bodies.push_back(body);
        });
    }
    // Collected after every file is read, so a block can refer to one declared further down or in
    // a later file.
    const AddressSet known = terraform_resource_addresses(records);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const AddressSet references = terraform_resource_references(bodies[index], records[index].address, known);
        records[index].depends_on.assign(references.begin(), references.end());
    }
    return records;
}

std::vector<std::string> tf_module_blocks(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> modules;
    for (const auto& [path, text] : files) {
        const std::string_view whole = text;
        module_block_pattern().for_each_match(whole, [&](const base::RegexMatch& match) {
            const std::size_t body_start = match.start + match.groups[0]->size();
            const std::string_view body = block_body(whole.substr(body_start), BlockSyntax::terraform);
            // A block without a source line is reported by its name alone.
            const auto source = source_line_pattern().first_match(body);
            const std::string name(match.group(1).value_or(""));
            modules.push_back(source ? fmt::format("{} ({})", name, source->group(1).value_or("")) : name);
        });
    }
    return modules;
}

namespace {

// What the sources' module blocks bring that a scan of the sources does not see, in words.
std::optional<std::string> module_note(const std::vector<std::string>& modules) {
    if (modules.empty()) return std::nullopt;
    // Caps the names, not the count: twelve modules are reported as 12, with ten names followed by
    // an ellipsis.
    constexpr std::size_t kNamed = 10;
    std::string named;
    for (std::size_t i = 0; i < modules.size() && i < kNamed; ++i) named += (i == 0 ? "" : ", ") + modules[i];
    if (modules.size() > kNamed) named += ", …";
    return fmt::format("{} module block(s) were not followed: {}. The resources they create are not in this import; "
                       "`terraform show -json` of a plan or the state lists them.",
                       modules.size(), named);
}

// The import of file texts already read, each with its lower-case path or name, which tells a .tf
// source from a JSON state or plan; `passed_over` names the entries of the folder that were no
// files, in the notes or, when nothing was found, in the refusal.
model::CoreResult<IacImport> import_terraform_texts(std::vector<std::pair<std::string, std::string>> texts,
                                                    std::vector<std::string> notes, std::string passed_over = {}) {
    std::vector<std::pair<std::string, std::string>> tf_files;
    std::vector<IacResource> records;
    std::size_t files_used = 0;
    bool from_state_or_plan = false;
    for (auto& [lower_path, text] : texts) {
        if (lower_path.ends_with(".tf")) {
            tf_files.emplace_back(std::move(lower_path), std::move(text));
            // Counted even if the text is not scanned in the end, so one state beside two .tf
            // files is reported as three files.
            ++files_used;
            continue;
        }
        auto value = base::json::parse(text);

        // Text that is no JSON is skipped without a note and is not counted, so a stray file does
        // not end the import of a folder.
        if (!value) continue;
        std::vector<IacResource> read;
        // A state is told by a "resources" array together with a numeric "version"; a version
        // given as the text "4" does not qualify. The value is moved because the state is not
        // needed after this.
        if (member_or_null(*value, "resources").is_array() && member_or_null(*value, "version").is_number())
            read = read_tfstate(std::move(*value));
        else if (member_or_null(*value, "values").is_object() || member_or_null(*value, "planned_values").is_object())
            read = read_tf_plan(*value);
        else continue;
        ++files_used;
        // Set only by a document that gave records, so an empty state beside .tf sources still has
        // the summary say "sources".
        from_state_or_plan = from_state_or_plan || !read.empty();
        std::ranges::move(read, std::back_inserter(records));
    }
    std::optional<std::string> modules;
    // Module blocks are looked up in this branch alone: once a state or plan has given records,
    // there is no module note.
    if (records.empty()) {
        records = scan_tf_text(tf_files);
        modules = module_note(tf_module_blocks(tf_files));
    }
    if (records.empty())
        return std::unexpected(model::CoreError::input(
            "no Terraform resources found: choose a .tfstate file, `terraform show -json` output, or a folder of .tf "
            "files" +
            (modules ? ". " + *modules : std::string()) + (passed_over.empty() ? std::string() : ". " + passed_over)));
    if (modules) notes.push_back(std::move(*modules));
    if (!passed_over.empty()) notes.push_back(std::move(passed_over));

    const std::size_t mapped = count_mapped(records);
    // The summary goes in front of the notes gathered while reading, so it is the first one a
    // caller sees; the module note and the passed-over entries come last.
    notes.insert(notes.begin(),
                 fmt::format("Read {} Terraform file{} ({}): {} of {} resources mapped; role assignments, policies and "
                             "other plumbing are left out.",
                             files_used, files_used == 1 ? "" : "s", from_state_or_plan ? "state or plan" : "sources",
                             mapped, records.size()));
    return IacImport{map_iac_resources(records, "terraform", "Terraform"), std::move(notes)};
}

} // namespace

model::CoreResult<IacImport> import_terraform(std::string_view path) {
    constexpr std::array<std::string_view, 3> kExtensions{".tfstate", ".json", ".tf"};
    std::vector<std::filesystem::path> no_files;
    const auto files = TRY(collect_iac_files(path, kExtensions, &no_files));

    std::vector<std::string> notes;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& file : files) {
        // A failed read ends the import, while an empty result skips just this file.
        auto text = TRY(read_iac_text(file, notes));
        // The path is lower-cased here because the choice of reader compares lower-case endings;
        // app.TF would otherwise be treated as JSON.
        if (text) texts.emplace_back(base::to_lower(base::utf8_lossy(file.string())), std::move(*text));
    }
    return import_terraform_texts(std::move(texts), std::move(notes),
                                  iac_no_files_note(path, no_files, "Terraform file", "Terraform files"));
}

model::CoreResult<IacImport> import_terraform_text(std::string_view name, std::string text) {
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back(base::to_lower(name), std::move(text));
    return import_terraform_texts(std::move(texts), {});
}

} // namespace quav::core::iac
