/*
 * Builds an archive in one pass over the entries with two growing strings: local headers and
 * packed data go to one, and the matching central headers to the other. The directory is then
 * appended to the first string, followed by the end record that points to it. Offsets are taken
 * from the length of the output so far, so the order of the appends is part of the format.
 */
#include "core/interchange/zip_writer.hpp"

#include "core/interchange/deflate.hpp"

#include <cstdint>
#include <string_view>

namespace quav::core::interchange {
namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// 1 January 1980, the earliest date a zip header can hold.
constexpr std::uint16_t kDate = 0x0021;

// Keeps the low 16 bits, low byte first.
void append_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFFU));
    out.push_back(static_cast<char>((value >> 8) & 0xFFU));
}

void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, value & 0xFFFFU);
    append_u16(out, value >> 16);
}

// Compares the exact ending, case included: "a.PNG" is deflated.
bool is_compressed_already(std::string_view name) {
    return name.ends_with(".png") || name.ends_with(".jpg") || name.ends_with(".jpeg");
}

// The fields local and central headers share, from "version needed" to "extra field length".
void append_common_fields(std::string& out, std::uint16_t method, std::uint32_t crc, std::size_t packed_size,
                          std::size_t size, std::size_t name_size) {
    // These fields take 26 bytes. With the signature that makes the 30-byte local header; the
    // central header adds 20 more around them.
    append_u16(out, kVersion);
    append_u16(out, 0); // flags
    append_u16(out, method);
    append_u16(out, 0); // time
    // Day 1 is in the low five bits, month 1 above them, and zero years since 1980: 1 + (1 << 5) =
    // 0x21.
    append_u16(out, kDate);
    append_u32(out, crc);
    append_u32(out, static_cast<std::uint32_t>(packed_size));
    append_u32(out, static_cast<std::uint32_t>(size));
    append_u16(out, static_cast<std::uint32_t>(name_size));
    append_u16(out, 0); // extra field length
}

} // namespace

std::string write_zip(std::span<const ZipEntry> entries) {
    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        const bool store = is_compressed_already(entry.name);
        const std::uint16_t method = store ? kStored : kDeflated;
        const std::string deflated = store ? std::string() : deflate_raw(entry.data);
        // A view of whichever string holds the bytes to write, which avoids copying stored data;
        // `deflated` must therefore live as long as `packed`.
        const std::string_view packed = store ? std::string_view(entry.data) : std::string_view(deflated);
        // Taken over the uncompressed data, for stored and deflated members alike.
        const std::uint32_t crc = crc32_of(entry.data);
        // Must be read before the local header is appended, as the central header has to point at
        // its first byte.
        const auto offset = static_cast<std::uint32_t>(archive.size());

        // Written low byte first, this becomes 50 4B 03 04, the letters PK followed by 3 and 4.
        append_u32(archive, 0x04034B50);
        append_common_fields(archive, method, crc, packed.size(), entry.data.size(), entry.name.size());
        archive += entry.name;
        archive += packed;

        append_u32(directory, 0x02014B50);
        append_u16(directory, kVersion); // made by
        append_common_fields(directory, method, crc, packed.size(), entry.data.size(), entry.name.size());
        append_u16(directory, 0); // comment length
        append_u16(directory, 0); // disk number
        append_u16(directory, 0); // internal attributes
        append_u32(directory, 0); // external attributes
        append_u32(directory, offset);
        directory += entry.name;
    }
    // Taken after the last member and before the directory is appended, so it marks the
    // directory's start.
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    append_u32(archive, 0x06054B50);
    append_u16(archive, 0); // this disk
    append_u16(archive, 0); // disk of the directory
    // The entries on this disk and the entries in total, equal because there is one disk.
    append_u16(archive, static_cast<std::uint32_t>(entries.size() & 0xFFFFU));
    append_u16(archive, static_cast<std::uint32_t>(entries.size() & 0xFFFFU));
    append_u32(archive, static_cast<std::uint32_t>(directory.size()));
    append_u32(archive, directory_offset);
    append_u16(archive, 0); // comment length
    return archive;
}

} // namespace quav::core::interchange
