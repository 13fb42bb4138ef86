// Bytes as the arguments of a deck export, which the pages build from whatever the model and
// the canvas hold: the deck name and the slides, each with its picture text and drawing size.
// A deck that is built must be a package every part of which is well-formed XML, with three
// entries a slide and the eleven fixed parts; one that is refused is refused with a message.
#include "base/json/parse.hpp"
#include "core/interchange/pptx.hpp"
#include "core/interchange/zip_reader.hpp"
#include "fuzz_record.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::require;
namespace json = quav::base::json;
namespace interchange = quav::core::interchange;

using Deck = interchange::SlideDeck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = json::parse(text);
    if (!value) return 0;
    const auto request = json::from_value<Deck>(*value);
    if (!request) return 0;

    const auto deck = interchange::write_pptx(request->deck, request->slides);
    if (!deck) {
        require(deck.error().text() == "no slides" || deck.error().text().starts_with("slide "),
                "an unexpected refusal");
        return 0;
    }
    const auto archive = interchange::read_zip(*deck);
    require(archive.has_value(), "the deck is no zip the reader takes");
    require(archive->members().size() == 3 * request->slides.size() + 11, "the deck does not hold 3n + 11 parts");
    for (const auto& [name, member] : archive->members()) {
        if (name.ends_with(".png")) continue;
        const auto part = archive->read(name);
        require(part.has_value(), "a part does not inflate");
        pugi::xml_document document;
        require(document.load_buffer(part->data(), part->size()).status == pugi::status_ok,
                "a part is not well-formed XML");
    }
    return 0;
}
