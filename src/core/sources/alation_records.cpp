/*
 * Reads data source, table and column records member by member from a JSON source, keeping only
 * the members the mapping needs. One reader per record type serves both entry paths: read_page
 * runs it over the items of a page's text, from_value over an item already held as a tree, so both
 * follow the same rules for odd values. TRY passes a failure up to these two, which handle it
 * differently: read_page undoes its additions and returns the error, while from_value gives an
 * empty record.
 */
#include "core/sources/alation_records.hpp"

#include "base/json/full_value.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "core/sources/catalog_fields.hpp"

namespace quav::core::sources {
namespace {

using base::json::each_member;
using base::json::Kind;
using base::json::Result;
using base::json::Source;
using base::json::text_or_skip;
using base::json::value_text;

// Ids go through value_text, which keeps numbers as text, so that 1 and "1" match when tables look
// up their source. The other members take strings only. Unwanted values still have to be skipped
// to move the source past them.
Result<AlationDataSource> read_data_source(Source& source) {
    AlationDataSource record;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "id") record.id = TRY(value_text(source));
        else if (key == "dbtype") record.dbtype = TRY(text_or_skip(source));
        else if (key == "host") record.host = TRY(text_or_skip(source));
        else if (key == "title") record.title = TRY(text_or_skip(source));
        else if (key == "dbname") record.dbname = TRY(text_or_skip(source));
        else TRY(source.skip());
        return {};
    }));
    return record;
}

// Follows the same rules as read_data_source, except that custom_fields is built as a full tree,
// because alation_people works on a value.
Result<AlationTable> read_table(Source& source) {
    AlationTable record;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "id") record.id = TRY(value_text(source));
        else if (key == "ds_id") record.ds_id = TRY(value_text(source));
        else if (key == "key") record.key = TRY(text_or_skip(source));
        else if (key == "schema_name") record.schema_name = TRY(text_or_skip(source));
        else if (key == "name") record.name = TRY(text_or_skip(source));
        else if (key == "title") record.title = TRY(text_or_skip(source));
        else if (key == "description") record.description = TRY(text_or_skip(source));
        else if (key == "custom_fields") record.people = alation_people(TRY(base::json::read_value(source)));
        else TRY(source.skip());
        return {};
    }));
    return record;
}

Result<AlationColumn> read_column(Source& source) {
    AlationColumn record;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "table_id") {
            record.table_id = TRY(value_text(source));
        } else if (key == "name") {
            record.name = TRY(text_or_skip(source));
        } else if (key == "column_type") {
            record.column_type = TRY(text_or_skip(source));
        } else if (key == "description") {
            record.description = TRY(text_or_skip(source));
        } else if (key == "nullable") {
            // Anything but a boolean sets true explicitly instead of leaving the field alone, so
            // the last of repeated members decides: false followed by 1 ends as true.
            if (TRY(source.peek()) != Kind::boolean) {
                TRY(source.skip());
                record.nullable = true;
            } else {
                record.nullable = TRY(source.scalar()).boolean;
            }
        } else {
            TRY(source.skip());
        }
        return {};
    }));
    return record;
}

// Appends to what the caller already has and counts only this page's items. The mark is the size
// before the page, to which both a fresh run and a failure cut the vector back.
template <class Record, class Read>
Result<std::size_t> read_page(std::string_view text, std::vector<Record>& into, Read read_item) {
    const std::size_t mark = into.size();
    std::size_t count = 0;
    const auto read = [&](Source& source) -> Result<void> {
        // Resetting first means that running the callback again over the same text cannot add
        // items twice.
        into.resize(mark);
        count = 0;
        if (TRY(source.peek()) != Kind::array) return source.skip();
        TRY(source.enter_array());
        while (TRY(source.next_element())) {
            into.push_back(TRY(read_item(source)));
            ++count;
        }
        return {};
    };
    // Items read before the error are removed too, so a broken page leaves the caller's earlier
    // records and nothing of its own.
    if (auto done = base::json::read_text_leniently(text, read); !done) {
        into.resize(mark);
        return std::unexpected(std::move(done.error()));
    }
    return count;
}

// A failed read gives a default record, not a half-filled one.
template <class Record, class Read>
Record from_value(const base::json::Value& item, Read read_item) {
    base::json::ValueSource source(item);
    auto record = read_item(source);
    return record ? std::move(*record) : Record{};
}

} // namespace

AlationDataSource alation_data_source(const base::json::Value& item) {
    return from_value<AlationDataSource>(item, read_data_source);
}
AlationTable alation_table(const base::json::Value& item) { return from_value<AlationTable>(item, read_table); }
AlationColumn alation_column_record(const base::json::Value& item) {
    return from_value<AlationColumn>(item, read_column);
}

// The element type of the vector picks the overload, and with it the reader.
Result<std::size_t> read_alation_page(std::string_view text, std::vector<AlationDataSource>& into) {
    return read_page(text, into, read_data_source);
}
Result<std::size_t> read_alation_page(std::string_view text, std::vector<AlationTable>& into) {
    return read_page(text, into, read_table);
}
Result<std::size_t> read_alation_page(std::string_view text, std::vector<AlationColumn>& into) {
    return read_page(text, into, read_column);
}

} // namespace quav::core::sources
