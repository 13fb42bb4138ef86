// Bytes as catalog export files and list settings arrive: each line read as JSON and its
// entities gathered from every shape, the list collection steps run over the same value, and
// the text itself split as a setting and made into a file name. Nothing may crash; gathered
// entities come only from the document; split pieces are never blank at an end and a file
// name keeps none of the nine forbidden characters.
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/connectors/text_helpers.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace connectors = quav::core::connectors;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto document = quav::base::json::parse(text)) {
        std::vector<quav::base::json::Value> entities;
        connectors::collect_atlas_entities(*document, entities);
        if (!document->is_object() && !document->is_array()) require(entities.empty(), "entities from a scalar");
        (void)connectors::collect_json_strings(*document);
        (void)connectors::collect_id_texts(*document);
        (void)connectors::collect_text_blocks(*document);
        (void)connectors::collect_enabled_items(*document);
        const auto rows = connectors::collect_cell_rows(*document, 3);
        require(rows.size() <= 3, "more rows than the limit");
    }

    for (const char separator : {',', ';', '\n'}) {
        std::size_t at = 0;
        while (auto piece = connectors::split_trimmed_next(text, separator, at)) {
            require(!piece->empty() && quav::base::trim_white_space(*piece).size() == piece->size(),
                    "an empty or untrimmed piece");
        }
        at = 0;
        while (auto piece = connectors::split_trim_lower_next(text, separator, at))
            require(!piece->empty(), "an empty piece");
    }
    for (const auto& piece : connectors::split_quoted_pieces(text))
        require(!piece.starts_with('"') && !piece.ends_with('"'), "a piece kept its quotes");

    const std::string name = connectors::safe_file_name_chars(text);
    require(name.size() == text.size(), "a file name changed length");
    require(name.find_first_of("<>:\"/\\|?*") == std::string::npos, "a forbidden character kept");
    std::string hex;
    connectors::hex_lower(text, hex);
    require(hex.size() == 2 * size, "not two digits a byte");
    return 0;
}
