/*
 * Opens a zip archive held in memory in two stages. read_zip finds the end record, walks the
 * central directory once, and refuses the whole archive if any limit or bounds check fails. Only
 * then does it build a ZipArchive, so ZipArchive::read can slice the packed bytes by the checked
 * offsets and inflate one member on request. The archive keeps a view of the bytes, which must
 * outlive it.
 */
#include "core/interchange/zip_reader.hpp"

#include "base/utf8_lossy.hpp"
#include "core/interchange/deflate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quav::core::interchange {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The end record and the longest comment it can carry.
constexpr std::size_t kEndSearchSpan = kEndRecordSize + 65'535;

// Does no bounds check, so callers first prove that both bytes exist. The casts to unsigned char
// stop a byte such as 0xFF from being sign-extended; bytes 34 12 give 0x1234.
std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    return read_u16(bytes, at) | (static_cast<std::uint32_t>(read_u16(bytes, at + 2)) << 16);
}

// Testing `at` against the size first keeps the subtraction from wrapping, so any offset taken
// from the file may be passed in.
bool has_signature(std::string_view bytes, std::size_t at, std::string_view signature) {
    return at <= bytes.size() && bytes.size() - at >= signature.size() &&
           std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// The offset of the last end record within the span it may occupy.
std::optional<std::size_t> find_end_record(std::string_view bytes) {
    if (bytes.size() < kEndRecordSize) return std::nullopt;
    const std::size_t lowest = bytes.size() > kEndSearchSpan ? bytes.size() - kEndSearchSpan : 0;
    // The test compares before it decrements, so offsets size - 22 down to `lowest` are all tried.
    // With 22 bytes, `at` starts at 1, offset 0 is tested and the loop ends. A hit always has 22
    // bytes behind it, which lets read_zip read its fields unchecked.
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (has_signature(bytes, at, "PK\x05\x06")) return at;
    }
    return std::nullopt;
}

// Bytes [begin, end) of the archive that belong to one member, header included.
struct MemberExtent {
    // The offset of the local header.
    std::size_t begin = 0;
    // One past the last packed byte.
    std::size_t end = 0;
    std::string name;
};

// The size limit is tested first; any status other than running out of input is reported as
// invalid data.
std::string inflate_failure_text(const InflateFailure& failure, std::uint32_t stated_size) {
    if (failure.too_large) return fmt::format("unpacks to more than {} bytes", stated_size);
    if (failure.status == "NeedsMoreInput") return "unexpected end of deflate stream";
    return "invalid deflate data";
}

} // namespace

model::CoreResult<std::string> ZipArchive::read(std::string_view name) const {
    const auto found = members_.find(name);
    if (found == members_.end())
        return std::unexpected(model::CoreError::invalid(fmt::format("{} is not in the zip file", name)));
    const ZipMember& member = found->second;
    // read_zip has proved that this range lies inside the archive.
    const std::string_view packed = bytes_.substr(member.data_offset, member.packed_size);
    if (member.method == 0) return std::string(packed);
    // The stated size is the inflation limit, so a member cannot unpack to more than the directory
    // total counted for it.
    auto inflated = inflate_raw(packed, member.size);
    if (inflated) return std::move(*inflated);
    return std::unexpected(
        model::CoreError::invalid(fmt::format("{}: {}", name, inflate_failure_text(inflated.error(), member.size))));
}

model::CoreResult<ZipArchive> read_zip(std::string_view archive) {
    const auto end_record = find_end_record(archive);
    if (!end_record) return std::unexpected(model::CoreError::invalid("not a zip file (no central directory)"));
    const std::size_t count = read_u16(archive, *end_record + 10);
    if (count > kZipEntryLimit)
        return std::unexpected(model::CoreError::invalid("the zip file has too many entries (over 10,000)"));

    ZipArchive::Members members;
    std::vector<MemberExtent> extents;
    std::uint64_t stated_total = 0;
    std::size_t at = read_u32(archive, *end_record + 16);
    for (std::size_t index = 0; index < count; ++index) {
        if (!has_signature(archive, at, "PK\x01\x02")) {
            return std::unexpected(model::CoreError::invalid("damaged zip central directory"));
        }
        // The signature match proved `at` is within the archive, so this subtraction cannot wrap;
        // the fixed fields below rely on it.
        if (archive.size() - at < kCentralHeaderSize)
            return std::unexpected(model::CoreError::invalid("truncated zip"));
        const std::uint16_t method = read_u16(archive, at + 10);
        const std::uint32_t packed_size = read_u32(archive, at + 20);
        const std::uint32_t size = read_u32(archive, at + 24);
        const std::size_t name_size = read_u16(archive, at + 28);
        const std::size_t extra_size = read_u16(archive, at + 30);
        const std::size_t comment_size = read_u16(archive, at + 32);
        const std::size_t local = read_u32(archive, at + 42);
        if (archive.size() - at - kCentralHeaderSize < name_size)
            return std::unexpected(model::CoreError::invalid("truncated zip"));
        std::string name = base::utf8_lossy(archive.substr(at + kCentralHeaderSize, name_size));
        // Advancing here lets the folder `continue` below reach the next header. A position past
        // the end is caught by has_signature on the next round.
        at += kCentralHeaderSize + name_size + extra_size + comment_size;

        // Folders skip the size and offset checks but still count towards the entry limit.
        if (name.ends_with('/')) continue;
        if (size > kZipMemberLimit)
            return std::unexpected(model::CoreError::invalid(fmt::format("{} is too large", name)));
        // Two members of 200 MiB pass at 400 MiB; a third makes 600 and is refused.
        stated_total += size;
        if (stated_total > kZipArchiveLimit) {
            return std::unexpected(model::CoreError::invalid("the zip file is too large (over 512 MiB unpacked)"));
        }
        if (local > archive.size() || archive.size() - local < kLocalHeaderSize) {
            return std::unexpected(model::CoreError::invalid("truncated zip"));
        }
        // The name and extra lengths come from the local header because its extra field may differ
        // in length from the central one. With a 5-byte name and no extra field at offset 0, data
        // starts at 35.
        const std::size_t data =
            local + kLocalHeaderSize + read_u16(archive, local + 26) + read_u16(archive, local + 28);
        if (data > archive.size() || archive.size() - data < packed_size) {
            return std::unexpected(model::CoreError::invalid("truncated zip entry"));
        }
        if (method != 0 && method != 8) {
            return std::unexpected(
                model::CoreError::invalid(fmt::format("{}: unsupported zip compression ({})", name, method)));
        }
        // Copies the name, which the next statement moves away. Extents also keep members whose
        // name is later replaced, so those are checked for overlap too.
        extents.push_back({.begin = local, .end = data + packed_size, .name = name});
        members.insert_or_assign(
            std::move(name),
            ZipMember{.method = method, .packed_size = packed_size, .size = size, .data_offset = data});
    }

    // Once sorted by start, comparing neighbours is enough: if each ends before the next begins,
    // no two can overlap. Stability makes the later directory entry the one named when two start
    // at the same offset.
    std::ranges::stable_sort(extents, {}, &MemberExtent::begin);
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].begin < extents[i - 1].end) {
            return std::unexpected(
                model::CoreError::invalid(fmt::format("{} overlaps another zip entry", extents[i].name)));
        }
    }
    return ZipArchive(archive, std::move(members));
}

} // namespace quav::core::interchange
