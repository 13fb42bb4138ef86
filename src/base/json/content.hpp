// Reading from buffered content: the fields of an internally tagged record (an edit operation
// tagged "op", an assessment scope tagged "kind", a connector source tagged "tool", a sign-in
// tagged "method") and every record and value nested in it. The tag may stand anywhere in the
// object, so the whole value is held first; the tag is taken out, then the variant's fields are
// read from the same value with a ContentSource (the tag key is unknown to the variant's
// record and so skipped).
#pragma once

#include "base/json/record.hpp"

#include <span>
#include <string_view>
#include <utility>

namespace quav::base::json {

// Picks the variant of an internally tagged record. The tag is a variant name or a variant's
// index (a non-negative integer); any other value is refused as not a variant identifier.
// `expecting` names the union ("internally tagged enum Op").
[[nodiscard]] Result<std::size_t> read_tag(const Value& object, std::string_view tag,
                                           std::span<const std::string_view> names, std::string_view expecting);

// A pair: a JSON array of exactly two items.
template <class A, class B>
struct Codec<std::pair<A, B>> {
    static Result<std::pair<A, B>> read(Source& s) {
        const Kind kind = TRY(s.peek());
        if (kind != Kind::array) return std::unexpected(s.wrong_type("a tuple of size 2"));
        TRY(s.enter_array());
        std::pair<A, B> out;
        for (int i = 0; i < 2; ++i) {
            const bool more = TRY(s.next_element());
            if (!more) return std::unexpected(s.error(fmt_invalid_length(i)));
            if (i == 0) {
                out.first = TRY(Codec<A>::read(s));
            } else {
                out.second = TRY(Codec<B>::read(s));
            }
        }
        const bool more = TRY(s.next_element());
        if (more) return std::unexpected(s.too_many_elements(2));
        return out;
    }
    static void write(Writer& w, const std::pair<A, B>& v) {
        w.begin_array();
        Codec<A>::write(w, v.first);
        Codec<B>::write(w, v.second);
        w.end_array();
    }

private:
    static std::string fmt_invalid_length(int given);
};

std::string pair_invalid_length(int given);

template <class A, class B>
std::string Codec<std::pair<A, B>>::fmt_invalid_length(int given) {
    return pair_invalid_length(given);
}

// The shared readers of buffered content, by the names the edit operations use.
inline Result<std::optional<std::string>> read_optional_string_content(Source& s) {
    return Codec<std::optional<std::string>>::read(s);
}
inline Result<std::vector<std::string>> read_string_list(Source& s) { return Codec<std::vector<std::string>>::read(s); }
inline Result<std::optional<std::vector<std::string>>> read_optional_string_list(Source& s) {
    return Codec<std::optional<std::vector<std::string>>>::read(s);
}
inline Result<TextMap> read_string_map(Source& s) { return read_text_map(s); }
inline Result<std::optional<TextMap>> read_optional_string_map(Source& s) {
    return Codec<std::optional<TextMap>>::read(s);
}
inline Result<std::uint32_t> read_u32(Source& s) { return Codec<std::uint32_t>::read(s); }
inline Result<std::optional<std::uint32_t>> read_optional_u32(Source& s) {
    return Codec<std::optional<std::uint32_t>>::read(s);
}
inline Result<std::optional<std::uint64_t>> read_optional_u64(Source& s) {
    return Codec<std::optional<std::uint64_t>>::read(s);
}
inline Result<std::optional<std::uint16_t>> read_optional_u16(Source& s) {
    return Codec<std::optional<std::uint16_t>>::read(s);
}
inline Result<std::optional<double>> read_optional_f64(Source& s) { return Codec<std::optional<double>>::read(s); }
inline Result<std::optional<bool>> read_optional_bool(Source& s) { return Codec<std::optional<bool>>::read(s); }

} // namespace quav::base::json
