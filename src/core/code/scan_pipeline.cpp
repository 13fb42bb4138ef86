#include "core/code/scan_pipeline.hpp"

#include "base/unicode_text.hpp"
#include "core/code/code_model.hpp"
#include "core/code/code_text.hpp"
#include "core/code/ml_marks.hpp"
#include "core/code/parse_context.hpp"
#include "core/code/shared_variables.hpp"
#include "core/code/source_walk.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <charconv>
#include <map>
#include <unordered_map>

namespace quav::core::code {
namespace {

constexpr std::size_t kProgressEvery = 200;

// An optional "+" and at least one decimal digit, nothing else, within 64 bits.
std::optional<std::uint64_t> plain_number(const model::BoxedTextMap& properties, std::string_view key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    std::string_view text = found->second;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string cut_lines(std::span<const std::string_view> lines, std::uint64_t first, std::uint64_t last) {
    const std::uint64_t skip = first == 0 ? 0 : first - 1;
    const std::uint64_t take = last < first ? 1 : last - first + 1;
    std::string out;
    for (std::uint64_t i = skip; i < lines.size() && i - skip < take; ++i) {
        if (i > skip) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace

void mark_ml_functions(merge::ImportResult& import, std::span<const SourceFile> files) {
    std::unordered_map<std::string_view, std::string_view> texts;
    for (const SourceFile& file : files) texts[file.path] = file.text;
    std::unordered_map<std::string_view, std::map<std::string, std::string>> assignments;
    // The lines of the file of the last function looked at: a file's functions come one after
    // another, and splitting the whole file again for each of them cost more than the marks.
    std::string_view lines_path;
    std::vector<std::string_view> lines;
    for (model::Element& element : import.elements) {
        if (element.kind != vocabulary::ElementKind::code_function || element.properties.empty()) continue;
        const auto path = element.properties.find(model::kCodePath);
        if (path == element.properties.end()) continue;
        const auto text = texts.find(path->second);
        if (text == texts.end()) continue;
        const auto first = plain_number(element.properties, model::kCodeLine);
        const auto last = plain_number(element.properties, model::kCodeEndLine);
        if (!first || !last) continue;
        if (lines_path.data() != text->first.data() || lines.empty()) {
            lines_path = text->first;
            lines = text_lines(text->second);
        }
        const std::string code = cut_lines(lines, *first, *last);
        if (!has_ml_marker(base::to_lower(code))) continue;
        auto cached = assignments.find(text->first);
        if (cached == assignments.end()) cached = assignments.emplace(text->first, model_variables(text->second)).first;
        const auto models = find_ml_models_in_code(code, cached->second);
        if (const auto role = ml_code_role(code)) element.properties[std::string(model::kMlRole)] = std::string(*role);
        if (!models.empty()) {
            std::string joined;
            for (const auto& model : models) {
                if (!joined.empty()) joined += ',';
                joined += model;
            }
            element.properties[std::string(model::kMlModels)] = std::move(joined);
        }
    }
}

CodeScanResult scan_sources(std::string_view name, std::span<const SourceFile> files, const ScanProgress& progress) {
    CodeScanResult result;
    CodeScanStats& stats = result.stats;
    ParseContext context;
    std::vector<FileIndex> parsed;
    std::vector<std::string_view> texts;
    std::vector<UseCandidates> candidates;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i != 0 && i % kProgressEvery == 0) progress(fmt::format("Parsed {} of {} files\u2026", i, files.size()));
        const SourceFile& file = files[i];
        const Language language = language_from_extension(file.path);
        if (language == Language::none) continue;
        UseCandidates uses;
        auto index = parse_source_file(context, file.path, language, file.text, &uses);
        if (!index) {
            stats.warnings.push_back(fmt::format("Could not parse {}.", file.path));
            continue;
        }
        ++stats.languages[language_display_name(language)];
        // A function's local names only tell the walk's candidates apart from shared variables:
        // nothing after the walk reads them, so no file keeps its sets until the scan's end.
        for (Definition& definition : index->definitions) definition.locals = {};
        // The files wait for the model in their thousands: room a list grew into and never used,
        // a third of the calls' in Go's sources, is given back.
        index->definitions.shrink_to_fit();
        index->calls.shrink_to_fit();
        parsed.push_back(std::move(*index));
        texts.push_back(file.text);
        candidates.push_back(std::move(uses));
    }

    progress("Finding where shared variables are read and written\u2026");
    const NameSet shared = collect_shared_variables(parsed);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        find_shared_variable_uses(parsed[i], candidates[i], texts[i], shared);
        // Assigned a fresh list: `= {}` would empty it and keep its storage.
        candidates[i] = UseCandidates();
    }

    progress("Linking calls, imports and inheritance\u2026");
    result.import = build_code_model(name, std::move(parsed), stats);
    mark_ml_functions(result.import, files);
    return result;
}

} // namespace quav::core::code
