// Build-time tool: turns a page folder into a C++ source that holds every file as one Brotli
// stream, the perfect-hash key index, the SHA-256 hash sources of the script files and of each
// HTML file's inline scripts. Usage: embed_assets <page-folder> <out.cpp> <function-name>; the
// function is defined in namespace quav::platform and returns the store's descriptor.
#include "platform/asset_key_hash.hpp"

#include <brotli/encode.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PageFile {
    std::string key;
    std::string bytes;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const unsigned char* data, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t chunk = (std::uint32_t{data[i]} << 16) | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                    (i + 2 < size ? std::uint32_t{data[i + 2]} : 0);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

std::string hash_source(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return "'sha256-" + base64(digest, sizeof digest) + "'";
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The bodies of the <script> elements without a src attribute. The pages are our own, so a
// plain scan is enough; it errs towards hashing too much, which only allows a script of ours.
std::vector<std::string> inline_scripts(const std::string& html) {
    const std::string folded = lower(html);
    std::vector<std::string> scripts;
    std::size_t at = 0;
    while ((at = folded.find("<script", at)) != std::string::npos) {
        const std::size_t tag_end = folded.find('>', at);
        if (tag_end == std::string::npos)
            break;
        const std::string tag = folded.substr(at, tag_end - at);
        const std::size_t close = folded.find("</script", tag_end);
        const std::size_t body_end = close == std::string::npos ? folded.size() : close;
        const bool has_source = tag.find(" src=") != std::string::npos || tag.find(" src =") != std::string::npos ||
                                tag.find("\tsrc=") != std::string::npos || tag.find("\nsrc=") != std::string::npos;
        if (!has_source)
            scripts.push_back(html.substr(tag_end + 1, body_end - tag_end - 1));
        at = body_end;
    }
    return scripts;
}

std::optional<std::string> compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return std::nullopt;
    out.resize(size);
    return out;
}

struct SlotTable {
    std::uint64_t seed = 0;
    std::vector<std::int32_t> slots;
};

// Twice as many slots as keys finds a collision-free seed within a few hundred tries; the table
// grows only if an unlucky key set defeats that.
SlotTable perfect_index(const std::vector<std::string>& keys) {
    for (std::size_t count = std::max<std::size_t>(1, keys.size() * 2);; count *= 2) {
        for (std::uint64_t seed = 0; seed < 100000; ++seed) {
            SlotTable table{seed, std::vector<std::int32_t>(count, -1)};
            bool clash = false;
            for (std::size_t i = 0; i < keys.size() && !clash; ++i) {
                std::int32_t& slot = table.slots[quav::platform::asset_key_hash(seed, keys[i]) % count];
                clash = slot >= 0;
                slot = static_cast<std::int32_t>(i);
            }
            if (!clash)
                return table;
        }
    }
}

std::string cpp_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void write_slots(std::ostream& out, std::string_view name, const SlotTable& table) {
    out << "constexpr std::int32_t " << name << "[] = {";
    for (std::size_t i = 0; i < table.slots.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : " ") << table.slots[i] << ",";
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    // `--files`: a store of plain files that no page request reaches (the legal notices), so it
    // needs no index page to fall back to.
    const bool pages = !(argc == 5 && std::string_view(argv[4]) == "--files");
    if (argc != 4 && pages) {
        std::fprintf(stderr, "usage: embed_assets <page-folder> <out.cpp> <function-name> [--files]\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<PageFile> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        files.push_back({(fs::path("/") / it->path().lexically_relative(root)).generic_string(), read_all(it->path())});
    }
    if (error) {
        std::fprintf(stderr, "embed_assets: cannot read %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    std::ranges::sort(files, {}, &PageFile::key);
    // Every unknown path falls back to the index page, so a store without one could fail a request.
    if (pages && std::ranges::find(files, std::string("/index.html"), &PageFile::key) == files.end()) {
        std::fprintf(stderr, "embed_assets: %s has no index.html\n", root.c_str());
        return 1;
    }

    std::vector<std::string> keys;
    std::vector<std::string> script_hashes;
    std::vector<std::string> html_keys;
    std::vector<std::vector<std::string>> html_hashes;
    for (const PageFile& file : files) {
        keys.push_back(file.key);
        if (file.key.ends_with(".js"))
            script_hashes.push_back(hash_source(file.bytes));
        if (file.key.ends_with(".html")) {
            html_keys.push_back(file.key);
            std::vector<std::string> hashes;
            for (const std::string& script : inline_scripts(file.bytes))
                hashes.push_back(hash_source(script));
            html_hashes.push_back(std::move(hashes));
        }
    }
    std::ranges::sort(script_hashes);

    std::ostringstream out;
    out << "// Generated at build time by embed_assets from the page folder; not for editing.\n"
           "#include \"platform/asset_store.hpp\"\n\n#include <cstdint>\n#include <string_view>\n\n"
           "namespace {\n\nusing quav::platform::EmbeddedFile;\nusing quav::platform::InlineHashes;\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::optional<std::string> packed = compress(files[i].bytes);
        if (!packed) {
            std::fprintf(stderr, "embed_assets: cannot compress %s\n", files[i].key.c_str());
            return 1;
        }
        out << "// " << files[i].key << "\nconstexpr unsigned char kFile" << i << "[] = {";
        for (std::size_t b = 0; b < packed->size(); ++b)
            out << (b % 20 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>((*packed)[b])) << ",";
        out << (packed->empty() ? "0" : "") << "\n};\nconstexpr std::size_t kFile" << i << "Size = " << packed->size()
            << ";\n";
    }
    out << "\nconstexpr EmbeddedFile kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out << "    {" << cpp_string(files[i].key) << ", {kFile" << i << ", kFile" << i << "Size}, "
            << files[i].bytes.size() << "},\n";
    out << "};\n";
    const SlotTable entry_index = perfect_index(keys);
    const SlotTable inline_index = perfect_index(html_keys);
    write_slots(out, "kEntrySlots", entry_index);

    out << "constexpr std::string_view kScriptHashes[] = {\n";
    for (const std::string& hash : script_hashes)
        out << "    " << cpp_string(hash) << ",\n";
    out << "    \"\",\n};\n";
    for (std::size_t i = 0; i < html_keys.size(); ++i) {
        out << "constexpr std::string_view kInline" << i << "[] = {";
        for (const std::string& hash : html_hashes[i])
            out << cpp_string(hash) << ", ";
        out << "\"\"};\n";
    }
    out << "constexpr InlineHashes kInline[] = {\n";
    for (std::size_t i = 0; i < html_keys.size(); ++i)
        out << "    {" << cpp_string(html_keys[i]) << ", {kInline" << i << ", " << html_hashes[i].size() << "}},\n";
    out << "    {},\n};\n";
    write_slots(out, "kInlineSlots", inline_index);
    // Each list ends in a placeholder so that no array is ever empty; the spans leave it out.
    out << "\nconstexpr quav::platform::AssetStoreDescriptor kDescriptor{\n"
        << "    {kEntries, " << files.size() << "},\n    kEntrySlots,\n    " << entry_index.seed << "u,\n"
        << "    {kScriptHashes, " << script_hashes.size() << "},\n"
        << "    {kInline, " << html_keys.size() << "},\n    kInlineSlots,\n    " << inline_index.seed << "u,\n};\n\n"
        << "} // namespace\n\nnamespace quav::platform {\n\nconst AssetStoreDescriptor& " << argv[3]
        << "() { return kDescriptor; }\n\n} // namespace quav::platform\n";

    // Written only when it changed, so that an untouched page folder recompiles nothing.
    const std::string text = out.str();
    if (read_all(argv[2]) == text)
        return 0;
    std::ofstream(argv[2], std::ios::binary | std::ios::trunc) << text;
    return 0;
}
