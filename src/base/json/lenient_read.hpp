// Reading a large answer straight into the few fields a program needs, without building the
// whole tree first: a reply of a hundred thousand objects as a tree weighs many times its text,
// and most of it is dropped right after. The caller's reader pulls from a Source, keeps what it
// wants and skips the rest; the text goes through the fast reader, and only a text that reader
// steps aside from (or refuses) is parsed whole, so that what is read and every refusal's words
// are those of `parse`.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quav::base::json {

class Source;

// `read` may run twice, the second time over the parsed tree: it must start afresh each time.
// Fails only when the text is no JSON (the error `parse` gives) or `read` fails on the tree.
[[nodiscard]] Result<void> read_text_leniently(std::string_view text, const std::function<Result<void>(Source&)>& read);

// The same through the streaming text reader alone, for large answers read where memory counts:
// the fast reader's index of a text weighs several times the text, this reader nothing beside it.
[[nodiscard]] Result<void> read_text_streaming(std::string_view text, const std::function<Result<void>(Source&)>& read);

// For readers that take what they know and pass over the rest: the text of a string value; any
// other value is skipped and gives none.
[[nodiscard]] Result<std::optional<std::string>> string_or_skip(Source& source);
// The same, with "" for a value that is not a string (as json_text_or_empty reads a member).
[[nodiscard]] Result<std::string> text_or_skip(Source& source);
// The compact text of any value as json_value_text gives it: "" for null, a string's text, any
// other value in JSON.
[[nodiscard]] Result<std::string> value_text(Source& source);

// Each member of an object through `take(key)`, which must take the member's value; a value of
// another kind is skipped whole.
template <class Take>
[[nodiscard]] Result<void> each_member(Source& source, Take take);

// What `read` takes out of an already parsed value (an item handed over whole rather than in its
// page's text), so that both forms are read by one reader; a value it fails on is an empty record.
template <class Record, class Read>
[[nodiscard]] Record record_of_value(const Value& value, Read read);

} // namespace quav::base::json

#include "base/json/source.hpp"

template <class Take>
quav::base::json::Result<void> quav::base::json::each_member(Source& source, Take take) {
    if (TRY(source.peek()) != Kind::object) return source.skip();
    TRY(source.enter_object());
    for (;;) {
        const auto key = TRY(source.next_key());
        if (!key) return {};
        TRY(take(*key));
    }
}

template <class Record, class Read>
Record quav::base::json::record_of_value(const Value& value, Read read) {
    ValueSource source(value);
    auto record = read(source);
    return record ? std::move(*record) : Record{};
}
