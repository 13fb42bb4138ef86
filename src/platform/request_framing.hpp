// How the two loopback doors read where a request's body ends, before the library reads it: the
// head as the library would read it, how the request frames its body (a length, chunks, or a
// framing refused), and how far a body in chunks has arrived. All read bytes any local process
// may send.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quav::platform {

// The line and headers of a whole head, as the library would read them, for the check of who may
// send a body; the body itself is not part of it.
[[nodiscard]] httplib::Request request_of_head(std::string_view head);

// How a request says its body ends. Both a length and chunks, a transfer coding other than
// chunks alone, or a length that is not one plain number, let two readers of one request
// disagree on where it ends and the next begins (the shape of request smuggling): such a
// request is refused and its connection closed.
struct Framing {
    enum class Kind : std::uint8_t { length, chunks, refused } kind = Kind::length;
    std::size_t length = 0; // of a body of Kind::length; 0 when there is none
};

[[nodiscard]] Framing framing_of(const httplib::Request& request);

// Whether each field line of a whole head is a name, its colon and a value: a line that begins
// with a blank (folded onto the field before it) or a blank between a name and its colon is read
// here, as by the library, as a field of another name, while a reader that unfolds or trims it
// reads the field it hides, which may frame the body (`Content-Length: 2` then
// ` Transfer-Encoding: chunked`). The protocol has such a request refused rather than guessed at.
[[nodiscard]] bool fields_are_plain(std::string_view head);

// A client that asks to be told to go on (`Expect: 100-continue`) sends its body only once told,
// so its body would arrive only on a thread. The watch tells it and gathers the body as any other,
// taking the field out of the head, which ends at `head_end` (moved back by what was taken), so
// that the library does not tell it twice. Whether the head asked.
[[nodiscard]] bool take_continue_expectation(std::string& bytes, std::size_t& head_end);

enum class Chunks : std::uint8_t { partial, whole, malformed };

// A body in chunks read as it arrives, a piece at a time: each chunk's size line (hex digits, then
// nothing or an extension after ';'), its data and line break, then the last chunk's "0" line,
// any trailer lines and the empty line. Every line ends in CR LF: a lone CR or LF, or anything
// else after a size's digits, is malformed, since the library reads such a line otherwise (a size
// line of "0x5" or "5\n", data followed by "XX0" taken for the body's end) and would go on to
// read the rest of the body as the next request.
class ChunkedBody {
public:
    // Reads the next bytes that arrived. Once the body is whole the bytes past its end are not
    // read, and `used` is how many of these were its own; until then it is all of them.
    Chunks feed(std::string_view bytes, std::size_t& used);
    [[nodiscard]] Chunks state() const { return state_; }

private:
    // Where the reading stands: in a size line (its digits, blanks before an extension, the
    // extension, its line feed), in a chunk's data or the line break after it, or past the last
    // chunk (a line begun, a trailer's text, its line feed, the line feed that ends the body).
    enum class Step : std::uint8_t {
        size,
        size_blank,
        extension,
        size_end,
        data,
        data_cr,
        data_lf,
        line,
        line_text,
        line_end,
        last_lf
    };
    Step step_ = Step::size;
    Chunks state_ = Chunks::partial;
    std::size_t size_ = 0;   // of the chunk whose size line is being read, then what is left of its data
    std::size_t digits_ = 0; // of that size line
};

} // namespace quav::platform
