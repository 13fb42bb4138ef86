// Environment variables set for a scope and put back as they were when it ends.
//
// The program asks the environment each time it uses a test switch (a service's local address,
// the test certificate authority), so a suite that left one set sent the suites run after it in
// the same test program to a server already stopped.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::checks {

class ScopedEnvironment {
public:
    using Setting = std::pair<std::string, std::optional<std::string>>;

    ScopedEnvironment() = default;
    // Each variable set to its value, or removed for none.
    ScopedEnvironment(std::initializer_list<Setting> settings) {
        for (const auto& [name, value] : settings) set(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    // Latest first, so a variable set twice ends as it was before the first.
    ~ScopedEnvironment() {
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) apply(saved->first, saved->second);
    }

    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

    std::vector<Setting> saved_;
};

} // namespace quav::checks
