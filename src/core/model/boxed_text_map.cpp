#include "core/model/boxed_text_map.hpp"

namespace quav::core::model {

const base::json::TextMap& BoxedTextMap::empty_map() {
    static const TextMap map;
    return map;
}

base::json::TextMap& BoxedTextMap::no_entries() {
    static TextMap map;
    return map;
}

} // namespace quav::core::model
