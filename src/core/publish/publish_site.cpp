/*
 * Assembles the published site as one HTML text from a template, the views' drawings and the data
 * dictionary. publish_site runs the steps: it cleans the drawings, which is where it can fail,
 * then has site_data_text write the JSON, and last fills the template's placeholders. A drawing
 * and its view are tied only by position: element svg-0 belongs to the first entry of the JSON's
 * views, so both loops must walk the same list in the same order. Text values are masked before
 * they are escaped or quoted.
 */
#include "core/publish/publish_site.hpp"

#include "base/json/writer.hpp"
#include "base/replace_all.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/publish/sanitize_svg.hpp"

#include <fmt/format.h>

namespace quav::core::publish {
namespace {

using base::replace_all;
using base::json::Writer;

// Texts are masked one by one before they are written: masking the finished JSON would have to
// guess where a string ends, and a wrong guess (`password: "x"`) breaks the whole catalogue.
void text(Writer& out, std::string_view key, std::string_view value) {
    out.key(key);
    out.string(secrets::mask_secrets(value));
}

// An empty list is written as an empty array, so the key is present either way.
void texts(Writer& out, std::string_view key, const std::vector<std::string>& values) {
    out.key(key);
    out.begin_array();
    for (const auto& value : values) out.string(secrets::mask_secrets(value));
    out.end_array();
}

void links(Writer& out, std::string_view key, const std::vector<AssetLink>& values) {
    out.key(key);
    out.begin_array();
    for (const auto& link : values) {
        out.begin_object();
        text(out, "id", link.id);
        text(out, "name", link.name);
        out.end_object();
    }
    out.end_array();
}

// Keys in byte order, as every object of the site lists them.
void write_column(Writer& out, const DictionaryColumn& column) {
    out.begin_object();
    text(out, "data_type", column.data_type);
    text(out, "description", column.description);
    text(out, "key", column.key);
    text(out, "mask", column.mask);
    text(out, "name", column.name);
    out.member("nullable", column.nullable);
    out.member("sensitive", column.sensitive);
    texts(out, "tags", column.tags);
    text(out, "term", column.term);
    out.end_object();
}

// The byte order of the keys is kept by hand through the order of these calls, so a new key has to
// be inserted at its sorted place: "tags", then "technology", then "terms".
void write_asset(Writer& out, const DataAsset& asset) {
    out.begin_object();
    text(out, "certification", asset.certification);
    out.key("columns");
    out.begin_array();
    for (const auto& column : asset.columns) write_column(out, column);
    out.end_array();
    text(out, "description", asset.description);
    links(out, "downstream", asset.downstream);
    out.key("facts");
    out.begin_object();
    for (const auto& [key, value] : asset.facts) text(out, key, value);
    out.end_object();
    text(out, "id", asset.id);
    text(out, "kind", asset.kind);
    text(out, "name", asset.name);
    text(out, "owner", asset.owner);
    text(out, "path", asset.path);
    texts(out, "tags", asset.tags);
    text(out, "technology", asset.technology);
    texts(out, "terms", asset.terms);
    links(out, "upstream", asset.upstream);
    out.end_object();
}

void write_term(Writer& out, const GlossaryEntry& term) {
    out.begin_object();
    text(out, "definition", term.definition);
    text(out, "id", term.id);
    text(out, "name", term.name);
    text(out, "owner", term.owner);
    text(out, "synonyms", term.synonyms);
    texts(out, "used_by", term.used_by);
    out.end_object();
}

// Each character is looked at once, so the ampersand of an entity just written is not escaped
// again: "R&D <x>" becomes "R&amp;D &lt;x&gt;".
std::string escape_title(std::string_view name) {
    std::string out;
    for (const char c : name) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string site_data_text(const DataDictionary& dictionary, const std::vector<PublishedView>& views,
                           std::string_view published) {
    Writer out(base::json::Layout::compact, 4096 + dictionary.assets.size() * 1024);
    out.begin_object();
    out.key("dictionary");
    out.begin_object();
    out.key("assets");
    out.begin_array();
    for (const auto& asset : dictionary.assets) write_asset(out, asset);
    out.end_array();
    text(out, "description", dictionary.description);
    text(out, "model", dictionary.model);
    out.key("terms");
    out.begin_array();
    for (const auto& term : dictionary.terms) write_term(out, term);
    out.end_array();
    out.end_object();
    text(out, "published", published);
    out.key("views");
    out.begin_array();
    // Only the texts of a view go into the JSON. Its place in the array is the number in the id of
    // its drawing, so no entry may be skipped or moved here.
    for (const auto& view : views) {
        out.begin_object();
        text(out, "description", view.description);
        text(out, "name", view.name);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    std::string data = out.take();
    // Inside an HTML script element a closing tag in some description would end the data early,
    // and a comment opening would change how the parser looks for that end. JSON has "<" only
    // within strings, and both replacements are JSON escapes, so a parser gets the same text back:
    // "</b>" is written as "<\/b>" and read as "</b>".
    replace_all(data, "</", "<\\/");
    replace_all(data, "<!--", "<\\u0021--");
    return data;
}

model::CoreResult<std::string> publish_site(const model::Model& model, const std::vector<PublishedView>& views,
                                            std::string_view published) {
    std::string diagrams;
    for (std::size_t index = 0; index < views.size(); ++index) {
        // Each drawing is masked first and then cleaned with a prefix of its own, "ruvek-v0-" for
        // the first and "ruvek-v1-" for the second.
        const CleanedSvg picture = clean_svg(secrets::mask_secrets(views[index].svg), fmt::format("ruvek-v{}-", index));
        // A drawing the cleaner refuses for its depth would be published as an empty frame
        // without a word, and the one who publishes it would never know.
        if (picture.outcome == SvgCleaning::too_deep)
            return std::unexpected(model::CoreError::invalid(
                fmt::format("the picture of view {} nests deeper than {} levels and cannot be published",
                            secrets::mask_secrets(views[index].name), kSvgMostDepth)));
        diagrams += "<template id=\"svg-";
        diagrams += std::to_string(index);
        diagrams += "\">";
        diagrams += picture.text;
        diagrams += "</template>";
    }
    const DataDictionary dictionary = build_data_dictionary(model);
    const std::string data = site_data_text(dictionary, views, published);
    const std::string title = escape_title(secrets::mask_secrets(model.name));

    const std::string_view page = site_template_text();
    std::string out;
    // Only saves reallocations; the text may grow past this size.
    out.reserve(page.size() + 4096 + diagrams.size() + data.size());
    std::size_t at = 0;
    // Goes through the template once and never looks again at what it inserted, so a model named
    // "{{DATA}}" keeps that text as its title. In "a{{TITLE}}b" open is 1 and close is 8: "a" is
    // copied, the title follows, and at moves to 10, where "b" waits for the copy after the loop.
    while (at < page.size()) {
        const std::size_t open = page.find("{{", at);
        if (open == std::string_view::npos) break;
        out.append(page.substr(at, open - at));
        const std::size_t close = page.find("}}", open + 2);
        if (close == std::string_view::npos) {
            // Braces that are never closed are ordinary text: going back to open lets the last
            // copy take them along with the rest.
            at = open;
            break;
        }
        const std::string_view placeholder = page.substr(open, close + 2 - open);
        // A placeholder with another name is copied unchanged, braces included.
        if (placeholder == "{{TITLE}}") out += title;
        else if (placeholder == "{{DATA}}") out += data;
        else if (placeholder == "{{DIAGRAMS}}") out += diagrams;
        else out.append(placeholder);
        at = close + 2;
    }
    // Copies what follows the last placeholder, or the whole template if it has none. When the
    // template ends with a placeholder, at equals the size and substr gives an empty piece.
    out.append(page.substr(std::min(at, page.size())));
    return out;
}

} // namespace quav::core::publish
