// A temporary folder for the infrastructure readers' tests, removed when the test ends, and
// look-ups into an import result.
#pragma once

#include "core/merge/import_result.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quav::core::iac::testing {

class TempFolder {
public:
    TempFolder() {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // folders within one process apart, as when a test makes two.
        path_ = std::filesystem::temp_directory_path() /
                ("quav-iac-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    // remove_all deletes symbolic links without following them, so links to other folders are
    // harmless. It throws on failure, which in a destructor ends the program, so tests must
    // restore any permissions they take away.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // for both.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string string() const { return path_.string(); }
    void write(const std::filesystem::path& relative, std::string_view text) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement.
        std::ofstream(path_ / relative, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
    static inline int counter_ = 0;
};

// The pointer refers into the result, so it is valid only while that result lives unchanged.
inline const model::Element* find(const merge::ImportResult& result, std::string_view id) {
    for (const auto& element : result.elements)
        if (element.id == id) return &element;
    return nullptr;
}

inline std::string property(const merge::ImportResult& result, std::string_view id, std::string_view key) {
    const auto* element = find(result, id);
    if (element == nullptr) return "<no element>";
    const auto found = element->properties.find(key);
    return found == element->properties.end() ? "<none>" : std::string(found->second);
}

// Direction counts: a relationship from "to" to "from" does not satisfy it.
inline bool depends(const merge::ImportResult& result, std::string_view from, std::string_view to) {
    for (const auto& relationship : result.relationships)
        if (relationship.source == from && relationship.target == to &&
            relationship.kind == vocabulary::RelKind::depends_on)
            return true;
    return false;
}

} // namespace quav::core::iac::testing
