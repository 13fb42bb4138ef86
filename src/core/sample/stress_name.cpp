/*
 * Cuts a request name at its colons and reads each number strictly, so bad text becomes 0 and only
 * a wrong prefix gives no request.
 */
#include "core/sample/stress_name.hpp"

#include "core/sample/stress_model.hpp"

#include <algorithm>
#include <charconv>

namespace quav::core::sample {

std::uint64_t read_stress_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // from_chars would accept a second sign or stop early at a stray character; both are refusals.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text is all digits by now, so what can still fail is a value above 18446744073709551615.
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<StressRequest> parse_stress_name(std::string_view name) {
    if (!name.starts_with(kStressPrefix)) return std::nullopt;
    std::string_view rest = name.substr(kStressPrefix.size());
    const auto colon = rest.find(':');
    StressRequest request;
    request.tables = read_stress_count(rest.substr(0, colon));
    if (colon == std::string_view::npos) return request;
    rest = rest.substr(colon + 1);
    // A third part that is present but empty reads as 0, so "stress:10:" asks for no columns, not
    // the default 8.
    request.columns = std::min(read_stress_count(rest.substr(0, rest.find(':'))), kMaxStressColumns);
    return request;
}

} // namespace quav::core::sample
