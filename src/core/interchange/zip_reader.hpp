// Reading zip archives that arrive from outside (Visio drawings). The central directory is read
// at once and checked whole; a member is only inflated when a reader asks for it, so a package
// that carries a bomb in a part nobody reads costs nothing, and the parts that are read are
// bounded by what the directory states:
//   - at most 10,000 entries, none stating more than 200 MiB, all together at most 512 MiB;
//   - no member's header and data overlap another's (the trick that lets one compressed
//     stream be counted many times);
//   - no member inflates to more than the size the directory states for it.
// Stored CRCs, flags and the local headers' sizes are not checked: these packages come from
// tools that write them correctly, and a member that is damaged anyway is refused by the XML
// reader after it.
#pragma once

#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// Where one member lies in the archive, as its central directory header states it.
struct ZipMember {
    std::uint16_t method = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::size_t data_offset = 0;
};

inline constexpr std::uint32_t kZipMemberLimit = 209'715'200;           // 200 MiB
inline constexpr std::uint64_t kZipArchiveLimit = 512ULL * 1024 * 1024; // 512 MiB
inline constexpr std::size_t kZipEntryLimit = 10'000;

// The members of an archive. It refers to the archive's bytes, which the caller keeps alive.
class ZipArchive {
public:
    using Members = std::map<std::string, ZipMember, std::less<>>;

    ZipArchive(std::string_view bytes, Members members) : bytes_(bytes), members_(std::move(members)) {}

    // By name in byte order; one member per name (the later of two with the same name);
    // folders are left out.
    [[nodiscard]] const Members& members() const { return members_; }
    [[nodiscard]] bool empty() const { return members_.empty(); }
    [[nodiscard]] bool contains(std::string_view name) const { return members_.contains(name); }

    // The uncompressed contents of the member named exactly `name`, or the failure
    // "{name}: {description}" when it does not inflate; "{name} is not in the zip file" when
    // there is no such member.
    [[nodiscard]] model::CoreResult<std::string> read(std::string_view name) const;

private:
    std::string_view bytes_;
    Members members_;
};

// The members of `archive`, or the message that says why it cannot be read: "not a zip file
// (no central directory)", "damaged zip central directory", "truncated zip", "truncated zip
// entry", "{name} is too large", "{name}: unsupported zip compression ({method})", "the zip
// file has too many entries (over 10,000)", "the zip file is too large (over 512 MiB
// unpacked)", "{name} overlaps another zip entry". Member names that are not UTF-8 have each
// invalid sequence replaced by U+FFFD.
[[nodiscard]] model::CoreResult<ZipArchive> read_zip(std::string_view archive);

} // namespace quav::core::interchange
