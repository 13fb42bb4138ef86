// Gives the system back the memory a large reply leaves behind once it has been written out.
//
// A save, an export or an import answers with a text as large as the document, built on the
// command worker that ran it and freed on the door's thread once sent. glibc returns the freed
// block to the worker's arena, where it stays resident until that worker next needs as much: each
// save of a large model kept more resident than the one before, several saves in a row. Trimming once
// such a reply is gone keeps the figure where the first save left it; small replies, the many
// edits and snapshots of an ordinary session, skip the walk over the arenas.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace quav::base {

// Replies from this size on are followed by a trim.
inline constexpr std::size_t kLargeReplyBytes = 1024 * 1024;

// Frees `text` and, when it was a large reply, the free pages of every arena.
void drop_reply(std::string& text);

// The free pages of every arena, once a reply of `sent` bytes that was written as it went (never
// held as one text) is out and what it was written from is gone; a small one skips the walk.
void after_reply_sent(std::size_t sent);

// A reply's text while a door writes it out; the door drops it with the response.
struct SentReply {
    explicit SentReply(std::string body) : text(std::move(body)) {}
    SentReply(const SentReply&) = delete;
    SentReply& operator=(const SentReply&) = delete;
    ~SentReply() { drop_reply(text); }
    std::string text;
};

} // namespace quav::base
