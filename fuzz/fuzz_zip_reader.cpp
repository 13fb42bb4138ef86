// Reads the input as a zip archive and unpacks every member; whatever reads is written again
// and must read back to the same members.
#include "core/interchange/zip_reader.hpp"
#include "core/interchange/zip_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quav::core::interchange;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto archive = read_zip(bytes);
    if (!archive) return 0;
    std::vector<ZipEntry> entries;
    for (const auto& [name, member] : archive->members()) {
        auto contents = archive->read(name);
        if (contents) entries.push_back({name, std::move(*contents)});
    }
    const std::string written = write_zip(entries);
    const auto again = read_zip(written);
    if (!again || again->members().size() != entries.size()) std::abort();
    for (const ZipEntry& entry : entries) {
        if (again->read(entry.name) != entry.data) std::abort();
    }
    return 0;
}
