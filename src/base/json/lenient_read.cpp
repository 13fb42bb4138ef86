/*
 * Runs a caller's reader over a text directly and, if that fails, again over the tree that `parse`
 * builds, whose result is final. The smaller helpers each take one whole value off the source, so
 * a reader can go on with the next.
 */
#include "base/json/lenient_read.hpp"

#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"

#include <nlohmann/json.hpp>

namespace quav::base::json {

namespace {

// Carries the caller's function through the `void*` context of `read_valid_text`; the pointer is
// borrowed for that call only.
struct Attempt {
    const std::function<Result<void>(Source&)>* read;
};

bool read_fast(Source& source, void* context) {
    return (*static_cast<Attempt*>(context)->read)(source).has_value();
}

} // namespace

Result<void> read_text_leniently(std::string_view text, const std::function<Result<void>(Source&)>& read) {
    Attempt attempt{&read};
    if (read_valid_text(text, read_fast, &attempt)) return {};
    const Value tree = TRY(parse(text));
    ValueSource source(tree);
    return read(source);
}

Result<void> read_text_streaming(std::string_view text, const std::function<Result<void>(Source&)>& read) {
    {
        // Scoped so that the text reader is gone before the tree is built. Without `finish`, a
        // reader that stops after the array would accept `[1] x`.
        TextSource source(text);
        if (read(source) && source.finish()) return {};
    }
    const Value tree = TRY(parse(text));
    ValueSource source(tree);
    return read(source);
}

Result<std::optional<std::string>> string_or_skip(Source& source) {
    if (TRY(source.peek()) != Kind::string) {
        TRY(source.skip());
        return std::optional<std::string>();
    }
    return std::optional<std::string>(std::move(TRY(source.scalar()).string));
}

Result<std::string> text_or_skip(Source& source) {
    return TRY(string_or_skip(source)).value_or(std::string());
}

Result<std::string> value_text(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::string) return std::move(TRY(source.scalar()).string);
    if (kind == Kind::null) {
        // Takes the null off the source, since `peek` only looks.
        TRY(source.scalar());
        return std::string();
    }
    if (kind == Kind::array || kind == Kind::object) return json_value_text(TRY(read_value(source)));
    return json_value_text(scalar_value(TRY(source.scalar())));
}

} // namespace quav::base::json
