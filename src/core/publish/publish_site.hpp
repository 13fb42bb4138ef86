// The read-only published site: one self-contained HTML file with the chosen view pictures, a
// searchable data catalog and the glossary. Every text in it is masked and every picture cleaned
// (sanitize_svg.hpp) before it is embedded; the page's own script is the only one its policy runs.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/publish/data_dictionary.hpp"
#include "core/publish/published_view.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::publish {

// The page, or the refusal naming the first view whose picture nests too deep for the cleaner
// (a picture that is no SVG document gets an empty frame).
[[nodiscard]] model::CoreResult<std::string>
publish_site(const model::Model& model, const std::vector<PublishedView>& views, std::string_view published);

// The site data: {"dictionary", "published", "views"} as compact JSON, keys in byte order, every
// text masked, with "</" and "<!--" written so that they cannot close or comment out the script
// element that holds it.
[[nodiscard]] std::string site_data_text(const DataDictionary& dictionary, const std::vector<PublishedView>& views,
                                         std::string_view published);

// The page template with its script and policy in place (built into the program).
[[nodiscard]] std::string_view site_template_text();

} // namespace quav::core::publish
