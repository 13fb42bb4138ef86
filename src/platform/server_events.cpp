/*
 * Formats events as stream text and hands them to readers through one queue per stream. `publish`
 * copies a frame into the queue of each listed stream and wakes the waiters; `next` sleeps until
 * its own queue holds something, then drains it whole. One mutex guards the list, the queues and
 * the closed flag.
 */
#include "platform/server_events.hpp"

#include <algorithm>

namespace quav::platform {

namespace {

// A name with a line break would start a field of its own in the stream.
std::string one_line(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '\n', ' ');
    std::ranges::replace(out, '\r', ' ');
    return out;
}

} // namespace

std::string event_stream_frame(std::string_view event, std::string_view payload_json) {
    std::string frame = "event: " + one_line(event) + "\n";
    std::size_t start = 0;
    while (true) {
        // A payload ending in a line break leaves `start` at its size, where `substr` still yields
        // an empty view: "a\n" gives "data: a" and "data: ".
        std::size_t end = payload_json.find('\n', start);
        std::string_view line = payload_json.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        frame += "data: ";
        frame += line;
        frame += "\n";
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return frame + "\n";
}

EventStreams::Handle EventStreams::open() {
    auto stream = std::make_shared<Stream>();
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    return stream;
}

void EventStreams::close(const Handle& stream) {
    std::lock_guard lock(mutex_);
    streams_.remove(stream);
}

void EventStreams::publish(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        for (const Handle& stream : streams_)
            stream->frames.push_back(frame);
    }
    changed_.notify_all();
}

void EventStreams::close_all() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::optional<std::string> EventStreams::next(const Handle& stream, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // All streams share this condition variable, so a wake may be meant for another one; the
    // predicate looks at this queue only.
    changed_.wait_for(lock, wait, [&] { return closed_ || !stream->frames.empty(); });
    // Closing wins over frames still queued: they are not returned.
    if (closed_)
        return std::nullopt;
    std::string out;
    for (const std::string& frame : stream->frames)
        out += frame;
    stream->frames.clear();
    return out;
}

} // namespace quav::platform
