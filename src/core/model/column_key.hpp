// The key mark of a column: primary, foreign or none. The system compares and sets these three as
// values, and writes them as the texts "pk", "fk" and nothing. The document and edit readers
// take any text for the mark, so a mark this system does not make is kept as its text and
// written back unchanged.
#pragma once

#include "base/json/record.hpp"
#include "core/model/text_pool.hpp"

#include <cstdint>
#include <string_view>

namespace quav::core::model {

class ColumnKey {
public:
    enum Mark : std::uint8_t {
        none,
        primary, // "pk"
        foreign, // "fk"
        other,   // any other text a document or an edit brought
    };

    ColumnKey() = default;
    // Implicit, so that `column.key = ColumnKey::primary` and `column.key == ColumnKey::foreign` read.
    ColumnKey(Mark mark);

    // "pk" and "fk" give their marks, the empty text none, any other text an `other` mark.
    [[nodiscard]] static ColumnKey from_text(std::string_view text);

    [[nodiscard]] Mark mark() const;
    [[nodiscard]] bool empty() const { return text_.empty(); }
    // The text the document holds: "pk", "fk", "" or the other text as it came.
    [[nodiscard]] std::string_view text() const { return text_.view(); }

    friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
    // Against the document's text, for the checks that state what a reader or an import wrote.
    friend bool operator==(const ColumnKey& key, std::string_view text) { return key.text() == text; }

private:
    // The mark is told from the pooled text itself, so a column spends 4 bytes on its key.
    PooledText text_;
};

} // namespace quav::core::model

namespace quav::base::json {

template <>
struct Codec<core::model::ColumnKey> {
    static Result<core::model::ColumnKey> read(Source& s) {
        return core::model::ColumnKey::from_text(TRY(s.take_string_view()));
    }
    static bool from_string(std::string_view text, core::model::ColumnKey& v) {
        v = core::model::ColumnKey::from_text(text);
        return true;
    }
    static void write(Writer& w, const core::model::ColumnKey& v) { w.string(v.text()); }
    static bool empty(const core::model::ColumnKey& v) { return v.empty(); }
};

} // namespace quav::base::json
