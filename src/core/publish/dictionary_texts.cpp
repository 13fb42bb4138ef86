/*
 * Turns a model into the two dictionary texts. Both writers first call build_data_dictionary and
 * then append to one growing string in the order the dictionary gives, without sorting or
 * filtering again. Text from the model enters a table only through markdown_cell or csv_field,
 * since a stray bar, comma or line feed would shift the cells after it. The Markdown drops parts
 * that are empty, while the CSV keeps its fourteen fields on each row.
 */
#include "core/publish/dictionary_texts.hpp"

#include "core/exports/markdown_report.hpp"
#include "core/model/property_keys.hpp"
#include "core/publish/data_dictionary.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace quav::core::publish {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return fmt::format("{}", fmt::join(parts, separator));
}

// Appends one asset's section and ends it with an empty line, so that the next heading starts a
// block of its own. With path "main.sales" and name "Orders" the heading reads "###
// main.sales.Orders"; without a path it is the name alone.
void write_asset_markdown(std::string& out, const DataAsset& asset) {
    if (asset.path.empty()) {
        fmt::format_to(std::back_inserter(out), "### {}\n\n", asset.name);
    } else {
        fmt::format_to(std::back_inserter(out), "### {}.{}\n\n", asset.path, asset.name);
    }
    // Kind is put in first and unconditionally, so the line is never empty. The others join only
    // when set: a table owned by Bob gives "**Kind:** Table · **Owner:** Bob".
    std::vector<std::string> parts = {fmt::format("**Kind:** {}", asset.kind)};
    // The first entry spells out the pair type so that the bare braces after it can convert to it.
    // The pairs hold references into the asset, which outlives the loop.
    for (const auto& [label, value] : {std::pair<std::string_view, const std::string&>{"Owner", asset.owner},
                                       {"Certification", asset.certification},
                                       {"Technology", asset.technology}})
        if (!value.empty()) parts.push_back(fmt::format("**{}:** {}", label, value));
    if (!asset.terms.empty()) parts.push_back(fmt::format("**Terms:** {}", joined(asset.terms, ", ")));
    fmt::format_to(std::back_inserter(out), "{}\n\n", joined(parts, " \u00b7 "));
    if (!asset.description.empty()) fmt::format_to(std::back_inserter(out), "{}\n\n", asset.description);
    const auto names = [](const std::vector<AssetLink>& links) {
        std::vector<std::string> out;
        for (const auto& link : links) out.push_back(link.name);
        return out;
    };
    // The two spaces before the line feed are a Markdown hard break; without them "From" and "To"
    // would run together on one line.
    if (!asset.upstream.empty()) fmt::format_to(std::back_inserter(out), "From: {}  \n", joined(names(asset.upstream), ", "));
    if (!asset.downstream.empty())
        fmt::format_to(std::back_inserter(out), "To: {}  \n", joined(names(asset.downstream), ", "));
    if (!asset.columns.empty()) {
        // The Rules column only where a column has a default, an identity or a constraint.
        const bool rules = std::ranges::any_of(asset.columns, [](const DictionaryColumn& c) { return !c.rules.empty(); });
        // The header and the rows below must agree on the number of cells: seven, or eight when
        // rules is true. The same flag decides both.
        out += rules ? "\n| Column | Type | Key | Null | Sensitive | Term | Description | Rules |\n"
                       "|---|---|---|---|---|---|---|---|\n"
                     : "\n| Column | Type | Key | Null | Sensitive | Term | Description |\n|---|---|---|---|---|---|---|\n";
        for (const auto& column : asset.columns) {
            // Works on a copy because the asset is const. Only the letters a to z are raised, so a
            // key "pk" is shown as "PK" and the bytes of other UTF-8 characters stay whole. The
            // CSV keeps the key as it is.
            std::string key = column.key;
            for (auto& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            fmt::format_to(std::back_inserter(out), "| {} | {} | {} | {} | {} | {} | {} |", markdown_cell(column.name),
                           markdown_cell(column.data_type), markdown_cell(key), column.nullable ? "yes" : "no",
                           column.sensitive ? "yes" : "", markdown_cell(column.term), markdown_cell(column.description));
            // A column without rules still gets its empty cell here once another column of the
            // table has one.
            if (rules) fmt::format_to(std::back_inserter(out), " {} |", markdown_cell(joined(column.rules, "; ")));
            out += '\n';
        }
    }
    if (!asset.constraints.empty())
        fmt::format_to(std::back_inserter(out), "\nConstraints: {}\n", markdown_cell(joined(asset.constraints, "; ")));
    out += '\n';
}

} // namespace

std::string markdown_cell(std::string_view text) { return exports::md_cell(text); }

std::string csv_field(std::string_view text) {
    std::string value;
    const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                                           text[0] == '\t' || text[0] == '\r');
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes. A text that
    // starts with a carriage return gets both; one that starts with a tab and holds nothing to
    // quote gets the apostrophe alone.
    if (formula) value += '\'';
    value += text;
    if (value.find_first_of(",\"\n\r") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string data_dictionary_csv(const model::Model& model) {
    const DataDictionary dictionary = build_data_dictionary(model);
    std::string out = "asset,path,kind,owner,certification,last_used,column,data_type,key,nullable,sensitive,mask,term,description\n";
    for (const auto& asset : dictionary.assets) {
        const auto last_used = asset.facts.find(std::string(model::kUsageLastUsed));
        // The six asset fields are built once and repeated on each row, so a row can be read,
        // sorted or filtered by itself.
        const std::string head = fmt::format("{},{},{},{},{},{}", csv_field(asset.name), csv_field(asset.path),
                                             csv_field(asset.kind), csv_field(asset.owner), csv_field(asset.certification),
                                             csv_field(last_used == asset.facts.end() ? "" : last_used->second));
        if (asset.columns.empty()) {
            // An asset without columns still gets one row: six fields from head, seven empty ones
            // and its own description make fourteen. Changing the header means changing this run
            // of commas and the row format below.
            fmt::format_to(std::back_inserter(out), "{},,,,,,,,{}\n", head, csv_field(asset.description));
            continue;
        }
        for (const auto& column : asset.columns)
            fmt::format_to(std::back_inserter(out), "{},{},{},{},{},{},{},{},{}\n", head, csv_field(column.name),
                           csv_field(column.data_type), csv_field(column.key), column.nullable ? "true" : "false",
                           column.sensitive ? "true" : "false", csv_field(column.mask), csv_field(column.term),
                           csv_field(column.description));
    }
    return out;
}

std::string data_dictionary_markdown(const model::Model& model) {
    const DataDictionary dictionary = build_data_dictionary(model);
    std::string out = fmt::format("# {} data dictionary\n\n", dictionary.model);
    // Without terms the whole glossary is left out, heading included.
    if (!dictionary.terms.empty()) {
        out += "## Glossary\n\n| Term | Definition | Owner | Used by |\n|---|---|---|---|\n";
        for (const auto& term : dictionary.terms)
            fmt::format_to(std::back_inserter(out), "| **{}** | {} | {} | {} |\n", markdown_cell(term.name),
                           markdown_cell(term.definition), markdown_cell(term.owner),
                           markdown_cell(joined(term.used_by, ", ")));
        out += '\n';
    }
    out += "## Data assets\n\n";
    for (const auto& asset : dictionary.assets) write_asset_markdown(out, asset);
    return out;
}

} // namespace quav::core::publish
