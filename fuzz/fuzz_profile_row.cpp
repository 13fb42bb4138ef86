// Bytes as a warehouse's answer to a profiling statement: column names and the cells of the
// first row, split at line feeds (a leading "\x01" marks a null cell). Reading must never fail,
// and what it reads must keep its promises: no error, counts that read back the same way.
#include "core/assess/key_profiling.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::require;
namespace assess = quav::core::assess;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> columns;
    std::vector<std::optional<std::string>> row;
    bool in_row = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto piece = text.substr(0, end);
        if (piece == "--") {
            in_row = true;
        } else if (in_row) {
            if (piece.starts_with('\x01')) row.emplace_back(std::nullopt);
            else row.emplace_back(std::string(piece));
        } else {
            columns.emplace_back(piece);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    const auto outcome = assess::read_key_profile_row(columns, row);
    require(outcome.error.empty(), "a read row carries an error");
    const auto evidence = assess::profile_evidence(outcome, 10);
    require(evidence.evidence.weight == 0 || evidence.evidence.weight == 0.5 || evidence.evidence.weight == 0.8,
            "a profile weight outside its three values");
    require(!evidence.violated || evidence.evidence.weight == 0, "a contradicted key with weight");
    return 0;
}
