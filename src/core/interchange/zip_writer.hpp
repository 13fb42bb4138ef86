// Writing zip archives for the package formats (Visio drawings, PowerPoint decks): the whole
// archive in memory, one disk, no encryption, no Zip64, no comments and no extra fields. Every
// byte is fixed by the entries alone (a fixed date and time, a fixed compression level), so the
// same parts always give the same archive.
#pragma once

#include <span>
#include <string>

namespace quav::core::interchange {

// One member of a package being written.
struct ZipEntry {
    // The path inside the package: slashes between folders, no leading slash.
    std::string name;
    // The member's uncompressed contents.
    std::string data;
};

// The archive of `entries` in their order: local headers with their data, the central
// directory, the end record. Names ending in ".png", ".jpg" or ".jpeg" are stored (they are
// compressed already); every other member is deflated. The caller keeps the archive below
// 4 GiB and 65,536 entries.
[[nodiscard]] std::string write_zip(std::span<const ZipEntry> entries);

} // namespace quav::core::interchange
