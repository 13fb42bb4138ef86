/*
 * Turns key marks into pooled texts and back; only the text is stored, and mark() works out the
 * mark by comparing it with the two interned ones.
 */
#include "core/model/column_key.hpp"

namespace quav::core::model {

namespace {
constexpr std::string_view kPrimaryText = "pk";
constexpr std::string_view kForeignText = "fk";

// Interned once: the marks are then told by comparing handles.
const PooledText& primary_text() {
    // Built on the first call, so it does not depend on the order in which globals are
    // initialized.
    static const PooledText text(kPrimaryText);
    return text;
}

const PooledText& foreign_text() {
    static const PooledText text(kForeignText);
    return text;
}

} // namespace

// `none` and `other` set no text, so both read back as none.
ColumnKey::ColumnKey(Mark mark) {
    if (mark == primary) text_ = primary_text();
    if (mark == foreign) text_ = foreign_text();
}

ColumnKey ColumnKey::from_text(std::string_view text) {
    ColumnKey key;
    key.text_ = PooledText(text);
    return key;
}

ColumnKey::Mark ColumnKey::mark() const {
    if (text_.empty()) return none;
    if (text_ == primary_text()) return primary;
    if (text_ == foreign_text()) return foreign;
    return other;
}

} // namespace quav::core::model
