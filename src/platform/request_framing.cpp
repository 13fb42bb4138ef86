/*
 * Splits raw request heads into fields and decides where a body ends. One walker, for_each_field,
 * feeds the parsing of a head, the check of its field lines and the removal of an expectation, so
 * they agree on what a line is. The parsed request goes to framing_of, which picks a length,
 * chunks or a refusal. ChunkedBody then follows a chunked body one state at a time and keeps its
 * place between calls, so pieces may be split anywhere.
 */
#include "platform/request_framing.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quav::platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Hands each field line of a head, after its request line and before its empty line, to `field`
// until it answers false; false when it did.
template <class Field> bool for_each_field(std::string_view head, Field field) {
    // Without any line break the walk starts at the head's end, so no field is handed over and the
    // answer is true.
    const auto line_end = head.find("\r\n");
    for (std::size_t at = line_end == std::string_view::npos ? head.size() : line_end + 2; at < head.size();) {
        const auto end = head.find("\r\n", at);
        const std::string_view line = head.substr(at, end - at);
        // An unterminated last line is dropped rather than handed over, so callers can count on a
        // line break behind each field they see.
        if (line.empty() || end == std::string_view::npos) break;
        at = end + 2;
        if (!field(line)) return false;
    }
    return true;
}

} // namespace

httplib::Request request_of_head(std::string_view head) {
    httplib::Request request;
    const auto line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const auto first = line.find(' ');
    const auto last = line.rfind(' ');
    // Splitting at the first and last space keeps inner spaces in the target: "GET /a b HTTP/1.1"
    // gives "/a b". With fewer than two spaces, method, target and version stay empty.
    if (first != std::string_view::npos && last > first) {
        request.method = std::string(line.substr(0, first));
        request.target = std::string(line.substr(first + 1, last - first - 1));
        request.version = std::string(line.substr(last + 1));
        const auto query = request.target.find('?');
        // The query is cut off before decoding, so an encoded "%3F" stays part of the path. The
        // false leaves '+' as it is.
        request.path = httplib::detail::decode_url(request.target.substr(0, query), false);
        if (query != std::string::npos) httplib::detail::parse_query_text(request.target.substr(query + 1), request.params);
    }
    for_each_field(head, [&](std::string_view field) {
        const auto colon = field.find(':');
        if (colon == std::string_view::npos) return true;
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && blank(value.front())) value.remove_prefix(1);
        while (!value.empty() && blank(value.back())) value.remove_suffix(1);
        // Headers is a multimap that ignores case in names, so repeated fields are all kept;
        // framing_of relies on that to notice duplicates. The name is stored untrimmed.
        request.headers.emplace(std::string(field.substr(0, colon)), std::string(value));
        return true;
    });
    return request;
}

Framing framing_of(const httplib::Request& request) {
    const auto codings = request.headers.equal_range("Transfer-Encoding");
    const std::size_t lengths = request.get_header_value_count("Content-Length");
    if (codings.first != codings.second) {
        std::string_view coding = codings.first->second;
        while (!coding.empty() && blank(coding.back())) coding.remove_suffix(1);
        // A second Transfer-Encoding line is refused even when both say "chunked", because the
        // first must also be the last of its range.
        const bool chunks_alone =
            std::next(codings.first) == codings.second && base::ascii_equal_ignoring_case(coding, "chunked");
        if (lengths > 0 || !chunks_alone) return {.kind = Framing::Kind::refused};
        return {.kind = Framing::Kind::chunks};
    }
    if (lengths == 0) return {};
    const std::string text = request.get_header_value("Content-Length");
    // At most 15 digits keeps the value below 10^15, so stoull below can neither overflow nor meet
    // text it can't convert.
    if (text.empty() || text.size() > 15 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return {.kind = Framing::Kind::refused};
    // Repeats are compared as text, not as numbers: "12" twice passes, while "12" with "012" is
    // refused.
    for (std::size_t i = 1; i < lengths; ++i) {
        if (request.get_header_value("Content-Length", i) != text) return {.kind = Framing::Kind::refused};
    }
    return {.kind = Framing::Kind::length, .length = static_cast<std::size_t>(std::stoull(text))};
}

bool fields_are_plain(std::string_view head) {
    return for_each_field(head, [](std::string_view field) {
        // The walker never hands over an empty line, so front() is valid, and colon > 0 is tested
        // before the character ahead of it is read. A line without a colon passes unless it begins
        // with a blank.
        const auto colon = field.find(':');
        return !blank(field.front()) && (colon == std::string_view::npos || (colon > 0 && !blank(field[colon - 1])));
    });
}

bool take_continue_expectation(std::string& bytes, std::size_t& head_end) {
    const std::string_view head = std::string_view(bytes).substr(0, head_end);
    std::vector<std::pair<std::size_t, std::size_t>> taken; // each field's place and length, line break with it
    // Places are only collected here, since erasing during the walk would shift the text that
    // `head` and `field` view.
    for_each_field(head, [&](std::string_view field) {
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || !base::ascii_equal_ignoring_case(field.substr(0, colon), "Expect")) return true;
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && blank(value.front())) value.remove_prefix(1);
        while (!value.empty() && blank(value.back())) value.remove_suffix(1);
        if (base::ascii_equal_ignoring_case(value, "100-continue"))
            taken.emplace_back(static_cast<std::size_t>(field.data() - head.data()), field.size() + 2);
        return true;
    });
    // Erasing from the back keeps the earlier places valid. Two 22-byte fields at 17 and 39 go in
    // the order 39, 17, and head_end drops by 44.
    for (auto field = taken.rbegin(); field != taken.rend(); ++field) {
        bytes.erase(field->first, field->second);
        head_end -= field->second;
    }
    return !taken.empty();
}

Chunks ChunkedBody::feed(std::string_view bytes, std::size_t& used) {
    used = 0;
    const auto malformed = [&] {
        state_ = Chunks::malformed;
        return state_;
    };
    // Whole and malformed are final: a later call reads nothing and reports 0 used.
    while (state_ == Chunks::partial && used < bytes.size()) {
        if (step_ == Step::data) {
            // Data is skipped in bulk, never past this piece. For "5\r\nhe" followed by "llo",
            // size_ goes from 5 to 3, then to 0.
            const std::size_t taken = std::min(size_, bytes.size() - used);
            used += taken;
            size_ -= taken;
            if (size_ == 0) step_ = Step::data_cr;
            continue;
        }
        const char c = bytes[used++];
        // Where one character alone may stand: that character, then `next`.
        const auto only = [&](char wanted, Step next) {
            // The step moves even on a mismatch, which does no harm because every caller then
            // turns the state malformed.
            step_ = next;
            return c == wanted;
        };
        switch (step_) {
        case Step::size: {
            const int value = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (value >= 0) {
                // Fifteen hex digits stay below 2^60, so the multiplication can't overflow a
                // 64-bit size. Leading zeros count too.
                if (++digits_ > 15) return malformed();
                // For "1a" this gives 1, then 1 * 16 + 10 = 26.
                size_ = size_ * 16 + static_cast<std::size_t>(value);
            } else if (digits_ == 0) {
                return malformed();
            } else if (c == ';') {
                step_ = Step::extension;
            } else if (blank(c)) {
                step_ = Step::size_blank;
            } else if (c == '\r') {
                step_ = Step::size_end;
            } else {
                return malformed();
            }
            break;
        }
        case Step::size_blank:
            if (c == ';') step_ = Step::extension;
            else if (!blank(c)) return malformed();
            break;
        case Step::extension:
            if (c == '\r') step_ = Step::size_end;
            else if (c == '\n') return malformed();
            break;
        case Step::size_end:
            // A size of 0 marks the last chunk, so trailers follow instead of data. size_ needs no
            // reset here: data counts it down to 0 before another size line begins.
            if (!only('\n', size_ == 0 ? Step::line : Step::data)) return malformed();
            digits_ = 0;
            break;
        case Step::data_cr:
            if (!only('\r', Step::data_lf)) return malformed();
            break;
        case Step::data_lf:
            if (!only('\n', Step::size)) return malformed();
            break;
        case Step::line: // a trailer line begins, or the empty line that ends the body
            if (c == '\r') step_ = Step::last_lf;
            else if (c == '\n') return malformed();
            else step_ = Step::line_text;
            break;
        case Step::line_text:
            if (c == '\r') step_ = Step::line_end;
            else if (c == '\n') return malformed();
            break;
        case Step::line_end:
            if (!only('\n', Step::line)) return malformed();
            break;
        case Step::last_lf:
            // Nothing follows this step, so it names itself; the whole state stops the loop with
            // `used` just past the body, 11 for "1\r\nx\r\n0\r\n\r\n".
            if (!only('\n', Step::last_lf)) return malformed();
            state_ = Chunks::whole;
            break;
        case Step::data: break;
        }
    }
    return state_;
}

} // namespace quav::platform
