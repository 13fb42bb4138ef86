// Bytes into both paths of the text reader: simdjson's fast path and the reader that words
// errors with their place. Wherever the fast path reads a text, the other must read it too and
// to the same value; and what a record read from text finally answers, value or refusal, must
// be what the other reader alone answers, to the byte.
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using quav::fuzz::FuzzRecord;
using quav::fuzz::require;
namespace json = quav::base::json;

namespace {

// The value each path reads, written compactly, or nothing when that path refused.
template <class Read>
std::optional<std::string> fast_path(std::string_view text, Read read) {
    std::optional<std::string> written;
    const bool accepted = json::read_valid_text(
        text,
        [](json::Source& source, void* out) {
            auto value = Read{}(source);
            if (!value) return false;
            *static_cast<std::optional<std::string>*>(out) = json::to_text(*value, json::Layout::compact);
            return true;
        },
        &written);
    return accepted ? written : std::nullopt;
}

template <class Read>
json::Result<std::string> text_path(std::string_view text, Read read) {
    json::TextSource source(text);
    auto value = read(source);
    if (!value) return std::unexpected(std::move(value).error());
    if (auto end = source.finish(); !end) return std::unexpected(std::move(end).error());
    return json::to_text(*value, json::Layout::compact);
}

struct ReadValue {
    json::Result<json::Value> operator()(json::Source& source) const { return json::read_value(source); }
};

struct ReadRecord {
    json::Result<FuzzRecord> operator()(json::Source& source) const { return json::Codec<FuzzRecord>::read(source); }
};

// Rows of cells as a statement's result holds them: runs of texts and nulls, any other value
// read where a run stopped. An outer value that is no list of lists is refused here.
struct ReadRows {
    json::Result<json::Value> operator()(json::Source& source) const {
        json::Value rows = json::Value::array();
        std::vector<std::optional<std::string>> cells;
        const auto move_cells = [&cells](json::Value& row) {
            for (auto& cell : cells) row.push_back(cell ? json::Value(std::move(*cell)) : json::Value(nullptr));
            cells.clear();
        };
        TRY(source.enter_array());
        while (TRY(source.next_element())) {
            json::Value row = json::Value::array();
            TRY(source.enter_array());
            while (TRY(source.take_texts_or_nulls(cells))) {
                move_cells(row);
                row.push_back(TRY(json::read_value(source)));
            }
            move_cells(row);
            rows.push_back(std::move(row));
        }
        return rows;
    }
};

template <class Read>
void check_agreement(std::string_view text, const char* what) {
    const std::optional<std::string> fast = fast_path(text, Read{});
    if (!fast) return;
    const json::Result<std::string> slow = text_path(text, Read{});
    if (!slow) {
        std::fprintf(stderr, "%s: the fast path read what the text reader refuses (%s)\n", what,
                     slow.error().text().c_str());
        std::abort();
    }
    require(*fast == *slow, "the two paths read different values");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_agreement<ReadValue>(text, "value");
    check_agreement<ReadRecord>(text, "record");
    check_agreement<ReadRows>(text, "rows");
    // What the runs read is the value itself.
    if (const auto rows = text_path(text, ReadRows{}); rows) {
        const auto value = text_path(text, ReadValue{});
        require(value.has_value() && *value == *rows, "rows read in runs differ from the value read whole");
    }

    // Skipping checks what it passes over as fully as reading does.
    if (json::read_valid_text(text, [](json::Source& source, void*) { return source.skip().has_value(); }, nullptr)) {
        json::TextSource source(text);
        auto skipped = source.skip();
        if (skipped) skipped = source.finish();
        require(skipped.has_value(), "the fast path skipped what the text reader refuses");
    }

    // The answer a caller gets is the text reader's own, refusals to the byte.
    const auto answer = json::from_text<FuzzRecord>(text);
    const auto expected = text_path(text, ReadRecord{});
    require(answer.has_value() == expected.has_value(), "from_text and the text reader disagree");
    if (answer) {
        require(json::to_text(*answer, json::Layout::compact) == *expected, "from_text read another record");
    } else {
        require(answer.error().text() == expected.error().text(), "from_text worded a refusal differently");
    }
    return 0;
}
