/*
 * Describes how Slide and SlideDeck map to JSON, one overload of json_record for each type. The
 * pointer parameter is never read; its type alone selects the overload.
 */
#include "core/interchange/slide.hpp"

namespace quav::core::interchange {

const base::json::RecordDesc& json_record(const Slide*) {
    namespace json = base::json;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The array form goes by position, so reordering these fields changes what it
    // accepts.
    static const json::RecordDesc desc =
        json::make_record("Slide", {
                                       json::field<&Slide::title>("title", json::Need::required),
                                       json::field<&Slide::subtitle>("subtitle", json::Need::defaulted),
                                       json::field<&Slide::png>("png", json::Need::required),
                                       json::field<&Slide::width>("width", json::Need::required),
                                       json::field<&Slide::height>("height", json::Need::required),
                                   });
    return desc;
}

const base::json::RecordDesc& json_record(const SlideDeck*) {
    namespace json = base::json;
    static const json::RecordDesc desc =
        json::make_record("SlideDeck", {
                                           json::field<&SlideDeck::deck>("deck", json::Need::required),
                                           json::field<&SlideDeck::slides>("slides", json::Need::required),
                                       });
    return desc;
}

} // namespace quav::core::interchange
