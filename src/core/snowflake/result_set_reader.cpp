#include "core/snowflake/result_set_reader.hpp"

#include "base/json/lenient_read.hpp"
#include "base/json/source.hpp"
#include "base/unicode_text.hpp"

namespace quav::core::snowflake {

namespace {

using base::json::Kind;
using base::json::Result;
using base::json::Source;

Result<void> read_names(Source& source, std::vector<std::string>& columns) {
    columns.clear();
    if (TRY(source.peek()) != Kind::array) return source.skip();
    TRY(source.enter_array());
    while (TRY(source.next_element())) {
        if (TRY(source.peek()) != Kind::object) {
            TRY(source.skip());
            continue;
        }
        TRY(source.enter_object());
        std::optional<std::string> name;
        for (;;) {
            const auto key = TRY(source.next_key());
            if (!key) break;
            if (*key == "name") name = TRY(base::json::string_or_skip(source));
            else TRY(source.skip());
        }
        if (name) columns.push_back(base::to_upper(*name));
    }
    return {};
}

Result<std::size_t> count_items(Source& source) {
    if (TRY(source.peek()) != Kind::array) {
        TRY(source.skip());
        return 1;
    }
    TRY(source.enter_array());
    std::size_t count = 0;
    while (TRY(source.next_element())) {
        TRY(source.skip());
        ++count;
    }
    return count;
}

Result<void> read_metadata(Source& source, ResultSetHead& head) {
    head.columns.clear();
    head.partitions = 1;
    if (TRY(source.peek()) != Kind::object) return source.skip();
    TRY(source.enter_object());
    for (;;) {
        const auto key = TRY(source.next_key());
        if (!key) break;
        if (*key == "rowType") TRY(read_names(source, head.columns));
        else if (*key == "partitionInfo") head.partitions = TRY(count_items(source));
        else TRY(source.skip());
    }
    return {};
}

Result<void> read_rows(Source& source, ResultRows& rows) {
    if (TRY(source.peek()) != Kind::array) return source.skip();
    TRY(source.enter_array());
    while (TRY(source.next_element())) {
        rows.start_row();
        if (TRY(source.peek()) != Kind::array) {
            TRY(source.skip());
            continue;
        }
        TRY(source.enter_array());
        while (TRY(source.next_element())) {
            if (TRY(source.peek()) == Kind::string) {
                rows.add_cell(TRY(source.scalar()).string);
                continue;
            }
            TRY(source.skip());
            rows.add_null();
        }
    }
    return {};
}

Result<void> read_answer(Source& source, ResultSetHead& head, ResultRows& rows, std::size_t mark) {
    head = {};
    rows.resize(mark);
    if (TRY(source.peek()) != Kind::object) return source.skip();
    TRY(source.enter_object());
    for (;;) {
        const auto key = TRY(source.next_key());
        if (!key) break;
        if (*key == "resultSetMetaData") {
            TRY(read_metadata(source, head));
        } else if (*key == "data") {
            rows.resize(mark);
            TRY(read_rows(source, rows));
        } else if (*key == "statementHandle") {
            head.handle = TRY(base::json::text_or_skip(source));
        } else if (*key == "statementStatusUrl") {
            head.status_url = TRY(base::json::string_or_skip(source));
        } else {
            TRY(source.skip());
        }
    }
    return {};
}

} // namespace

ResultSetHead read_result_set(std::string_view text, ResultRows& rows) {
    const std::size_t mark = rows.size();
    ResultSetHead head;
    // Streamed: a scan holds every earlier statement's rows while it reads the next answer, and
    // the fast reader's index of a large answer weighs several times the answer.
    const auto read = base::json::read_text_streaming(
        text, [&](Source& source) { return read_answer(source, head, rows, mark); });
    if (read) return head;
    rows.resize(mark);
    return {};
}

} // namespace quav::core::snowflake
