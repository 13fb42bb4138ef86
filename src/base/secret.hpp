// A password, token or key held only as long as it is needed. Its bytes are wiped when it is
// dropped, cleared or replaced; it is copied only by asking for a copy; it has no way to be
// printed, formatted or written, so a log line or a reply cannot take it by accident.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quav::base {

class Secret {
public:
    Secret() = default;
    // Takes the text and wipes the caller's buffer.
    explicit Secret(std::string&& text);
    ~Secret();

    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    [[nodiscard]] Secret copy() const;
    // For the one place that hands it on (a request header, a sign-in call); never to a message.
    [[nodiscard]] std::string_view reveal() const { return {bytes_.get(), size_}; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    // Wipes the bytes; the buffer stays held until destruction.
    void clear();

    friend bool operator==(const Secret& a, const Secret& b);

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Wipes a text's bytes in place (its whole capacity) and empties it.
void wipe(std::string& text);

} // namespace quav::base
