/*
 * Turns Bicep files and ARM templates into one list of resource records and maps that list once at
 * the end. Bicep text is not parsed: regular expressions find the declarations and block_body cuts
 * out each body, while JSON is parsed and handed to read_arm_template. Files that are passed over
 * leave a note or are dropped silently, and the import fails when no record is left.
 */
#include "core/iac/bicep_import.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/iac/arm_template.hpp"
#include "core/iac/block_body.hpp"
#include "core/iac/iac_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <map>

namespace quav::core::iac {
namespace {

namespace fs = std::filesystem;
using base::json::json_text_or_empty;
using base::json::member_or_null;

// Group 1 is the symbolic name, group 2 the type without its @version, group 3 is set for an
// existing resource. A loop may be followed by a condition, as in "[for r in list: if (r.on) {".
// The match must end with the opening brace, since scan_bicep_text starts the body right after it.
const base::Regex& declaration_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(
            R"re((?m)^\s*resource\s+([A-Za-z_][A-Za-z0-9_]*)\s+'([^'@]+)@[^']*'\s*(existing\s*)?=\s*)re"
            R"re((?:\[[^\n]*?\bfor\b[^\n]*?:\s*)?(?:if\s*\([^\n]*?\)\s*)?\{)re");
    return pattern;
}
// Group 1 is a quoted name, group 2 a bare reference such as siteName or r.name.
const base::Regex& name_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(R"re((?m)^\s*name:\s*(?:'([^']*)'|([A-Za-z_][A-Za-z0-9_.]*)))re");
    return pattern;
}
const base::Regex& interpolation_pattern() {
    static const base::Regex pattern = base::Regex::must_compile(R"re(\$\{([^}]*)\})re");
    return pattern;
}

// '${prefix}-sql' reads {prefix}-sql.
std::string without_dollars(std::string_view name) {
    // Everything before `copied` is already in the result. For '${prefix}-${env}-plan' the first
    // match moves it to 9, the second adds the dash at 9 and moves it to 16, and the tail "-plan"
    // follows after the loop.
    std::string rewritten;
    std::size_t copied = 0;
    interpolation_pattern().for_each_match(name, [&](const base::RegexMatch& match) {
        rewritten += name.substr(copied, match.start - copied);
        rewritten += fmt::format("{{{}}}", match.group(1).value_or(""));
        copied = match.start + match.groups[0]->size();
    });
    rewritten += name.substr(copied);
    return rewritten;
}

// Lower-casing lets both deploymentTemplate and subscriptionDeploymentTemplate match; a
// deploymentParameters schema does not.
bool is_deployment_template(const base::json::Value& value) {
    return base::ascii_lower(json_text_or_empty(value, "$schema")).find("deploymenttemplate") != std::string::npos;
}

// `bicep build` writes azuredeploy.json beside main.bicep; reading both would count every
// resource twice under two addresses.
bool built_from_bicep(const base::json::Value& value) {
    return json_text_or_empty(member_or_null(member_or_null(value, "metadata"), "_generator"), "name") == "bicep";
}

} // namespace

// Works in two passes, because a body may mention a resource declared further down. Records,
// symbols and bodies share one index, and the bodies are views into `text`.
std::vector<IacResource> scan_bicep_text(std::string_view text, std::string_view file_name) {
    std::vector<IacResource> records;
    std::vector<std::string> symbols;
    std::vector<std::string_view> bodies;
    declaration_pattern().for_each_match(text, [&](const base::RegexMatch& match) {
        // Leaves before anything is pushed, so the three lists stay in step, and a mention of an
        // existing resource adds no dependency.
        if (match.group(3)) return;
        const std::size_t body_start = match.start + match.groups[0]->size();
        const std::string_view body = block_body(text.substr(body_start), BlockSyntax::bicep);
        std::string name;
        if (const auto found = name_pattern().first_match(body))
            name = without_dollars(found->group(1) ? *found->group(1) : found->group(2).value_or(""));
        const std::string symbol(match.group(1).value_or(""));
        records.push_back({.address = fmt::format("{}/{}", file_name, symbol),
                           .resource_type = std::string(match.group(2).value_or("")),
                           .name = std::move(name),
                           .depends_on = {},
                           .module = {},
                           .attributes = nullptr});
        symbols.push_back(symbol);
        bodies.push_back(body);
    });
    // Compiled once per distinct symbol. The declaration pattern allows only letters, digits and
    // underscores in a symbol, so it needs no escaping; the word boundaries let plan match plan.id
    // but not planName.
    std::map<std::string, base::Regex, std::less<>> mentions;
    for (const std::string& symbol : symbols)
        if (!mentions.contains(symbol))
            mentions.emplace(symbol, base::Regex::must_compile(fmt::format("\\b{}\\b", symbol)));
    // Dependencies follow the order of declaration, not of mention, and a resource never depends
    // on its own symbol.
    for (std::size_t index = 0; index < records.size(); ++index)
        for (const std::string& symbol : symbols)
            if (symbol != symbols[index] && mentions.at(symbol).matches_somewhere(bodies[index]))
                records[index].depends_on.push_back(fmt::format("{}/{}", file_name, symbol));
    return records;
}

model::CoreResult<IacImport> import_bicep_arm(std::string_view path) {
    constexpr std::array<std::string_view, 2> kExtensions{".bicep", ".json"};
    std::vector<fs::path> no_files;
    const auto files = TRY(collect_iac_files(path, kExtensions, &no_files));
    std::string passed_over = iac_no_files_note(path, no_files, "Bicep or template file", "Bicep or template files");
    const auto is_bicep = [](const fs::path& file) { return base::to_lower(iac_file_name(file)).ends_with(".bicep"); };

    std::vector<std::string> notes;
    std::vector<IacResource> records;
    std::size_t files_read = 0;
    for (const fs::path& file : files) {
        const auto text = TRY(read_iac_text(file, notes));
        // The note for a file that is not UTF-8 was already added by read_iac_text.
        if (!text) continue;
        const std::string file_name = iac_file_name(file);
        if (is_bicep(file)) {
            std::ranges::move(scan_bicep_text(*text, file_name), std::back_inserter(records));
            // Counts even a Bicep file that declares no resource; JSON that is no deployment
            // template is neither counted nor noted.
            ++files_read;
            continue;
        }
        const auto value = base::json::parse(*text);
        if (!value || !is_deployment_template(*value)) continue;
        // Searches the whole list, not just the files already read, since azuredeploy.json sorts
        // before main.bicep. A generated template named on its own has no Bicep file in the list
        // and is read.
        const bool bicep_beside = std::ranges::any_of(
            files, [&](const fs::path& other) { return is_bicep(other) && other.parent_path() == file.parent_path(); });
        if (bicep_beside && built_from_bicep(*value)) {
            notes.push_back(fmt::format("Skipped {}: it was built from the Bicep file beside it.",
                                        base::utf8_lossy(file.string())));
            continue;
        }
        std::ranges::move(read_arm_template(*value, file_name), std::back_inserter(records));
        ++files_read;
    }
    if (records.empty())
        return std::unexpected(model::CoreError::input(
            "no Bicep or ARM resources found: choose a .bicep file, an ARM template (.json), or a folder of them" +
            (passed_over.empty() ? std::string() : ". " + passed_over)));
    if (!passed_over.empty()) notes.push_back(std::move(passed_over));

    // The totals are known only after the loop, so the summary is put in front of the notes
    // gathered on the way.
    notes.insert(notes.begin(), fmt::format("Read {} template{}: {} of {} resources mapped.", files_read,
                                            files_read == 1 ? "" : "s", count_mapped(records), records.size()));
    return IacImport{map_iac_resources(records, "bicep", "Bicep / ARM"), std::move(notes)};
}

} // namespace quav::core::iac
