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

// Where a body in chunks that starts at `at` of `bytes` stands: each chunk's size line, its data
// and line break, then the last chunk's "0" line, any trailer lines and the empty line. When
// whole, `end` is just past it. `at` moves past every chunk already whole, so that a body
// arriving a byte at a time is not read again from its start with each byte.
enum class Chunks : std::uint8_t { partial, whole, malformed };

[[nodiscard]] Chunks read_chunks(std::string_view bytes, std::size_t& at, std::size_t& end);

} // namespace quav::platform
