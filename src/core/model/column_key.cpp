#include "core/model/column_key.hpp"

namespace quav::core::model {

namespace {
constexpr std::string_view kPrimaryText = "pk";
constexpr std::string_view kForeignText = "fk";
} // namespace

ColumnKey ColumnKey::from_text(std::string_view text) {
    if (text.empty()) return ColumnKey{};
    if (text == kPrimaryText) return ColumnKey{primary};
    if (text == kForeignText) return ColumnKey{foreign};
    ColumnKey key;
    key.mark_ = other;
    key.other_ = PooledText(text);
    return key;
}

std::string_view ColumnKey::text() const {
    switch (mark_) {
    case none: return {};
    case primary: return kPrimaryText;
    case foreign: return kForeignText;
    case other: return other_.view();
    }
    return {};
}

} // namespace quav::core::model
