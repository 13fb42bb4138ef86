// The event side of the browser door: every open `GET /events` stream gets its own queue, and an
// emitted event is put on each. Streams wake at least every `kKeepAlive` to send a comment line,
// which both keeps idle proxies from closing them and finds out when the page has gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

// One event as the text/event-stream format carries it: an "event:" line, the payload as "data:"
// lines (one per line of the payload, since a line break would end the field) and a blank line.
[[nodiscard]] std::string event_stream_frame(std::string_view event, std::string_view payload_json);

class EventStreams {
public:
    static constexpr std::chrono::seconds kKeepAlive{15};

    struct Stream;
    using Handle = std::shared_ptr<Stream>;

    [[nodiscard]] Handle open();
    void close(const Handle& stream);
    void publish(std::string frame);
    // Ends every stream, now and on any later `open`.
    void close_all();
    // The next frames for `stream`: waits up to `wait` for at least one; an empty optional when
    // the streams are closed, an empty string when the wait ran out.
    [[nodiscard]] std::optional<std::string> next(const Handle& stream, std::chrono::milliseconds wait);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Handle> streams_;
    bool closed_ = false;
};

struct EventStreams::Stream {
    std::deque<std::string> frames;
};

} // namespace quav::platform
