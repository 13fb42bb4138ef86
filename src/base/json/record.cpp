/*
 * Moves structs to and from JSON by walking a table of fields, each with callbacks that know the
 * member's type, while the code here sees only an untyped record pointer. That pointer must
 * therefore point to the very type the table was built for. A read peeks at the next value and
 * goes by key for an object or by position for an array; the field callbacks then come back to the
 * scalar readers further down. The first failure ends a read and leaves the fields already read in
 * the record.
 */
#include "base/json/record.hpp"

#include "base/short_text.hpp"

#include <fmt/format.h>

#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>

namespace quav::base::json {

// Does the per-table work once, so that reads and writes need only look it up: keys quoted ahead,
// the mask of required fields and the texts used in refusals. The name and keys are held as views,
// so their characters must outlive the table.
RecordDesc make_record(std::string_view name, std::initializer_list<FieldEntry> fields) {
    RecordDesc desc;
    desc.name = name;
    desc.fields.assign(fields.begin(), fields.end());
    // Field i owns bit i, and shifting a 64-bit one by 64 or more is undefined, so a table has
    // room for 64 fields at most.
    assert(desc.fields.size() <= 64 && "a record's seen-set is one 64-bit word");
    for (std::size_t i = 0; i < desc.fields.size(); ++i) {
        FieldEntry& field = desc.fields[i];
        field.key_literal = make_key_literal(field.key);
        // With fields 0 and 2 required out of three, the mask becomes 0b101.
        if (field.need == Need::required) desc.required |= std::uint64_t{1} << i;
    }
    desc.expecting = fmt::format("struct {}", name);
    desc.array_form =
        fmt::format("struct {} with {} element{}", name, desc.fields.size(), desc.fields.size() == 1 ? "" : "s");
    return desc;
}

// Marks each known key in a bit set as it is met, then compares that set with the table's required
// mask once the object has ended.
Result<void> Source::read_map_form(const RecordDesc& desc, void* record) {
    Source& source = *this;
    TRY(source.enter_object());
    std::uint64_t seen = 0;
    // Keys mostly come in the order of the table, as the writer puts them: the look-up starts
    // at the field after the last one read and goes round once.
    const std::size_t count = desc.fields.size();
    std::size_t expected = 0;
    for (;;) {
        const auto key = TRY(source.next_key_view());
        if (!key) break;
        // count is no valid index, so it stands for "key not in the table"; an empty table gives
        // it for every key.
        std::size_t index = count;
        for (std::size_t step = 0; step < count; ++step) {
            // Wraps round without a division: with 5 fields and expected at 3, the steps visit 3,
            // 4, 0, 1, 2.
            const std::size_t at = expected + step < count ? expected + step : expected + step - count;
            if (same_short_text(desc.fields[at].key, *key)) {
                index = at;
                break;
            }
        }
        if (index == count) {
            // The value has to be consumed too, or the next key would be looked for in the wrong
            // place. expected stays as it was, so an unknown key does not disturb the order of the
            // look-ups.
            TRY(source.skip());
            continue;
        }
        expected = index + 1 < count ? index + 1 : 0;
        const std::uint64_t bit = std::uint64_t{1} << index;
        // Tested before the value is read, so a repeated key never overwrites the member.
        if ((seen & bit) != 0)
            return std::unexpected(source.error(fmt::format("duplicate field `{}`", desc.fields[index].key)));
        seen |= bit;
        TRY(desc.fields[index].read(source, record));
    }
    // The lowest missing bit is the earliest field in the table: required 0b1011 with seen 0b0001
    // leaves 0b1010, and field 1 is named.
    if (const std::uint64_t missing = desc.required & ~seen; missing != 0) {
        const std::string_view key = desc.fields[static_cast<std::size_t>(std::countr_zero(missing))].key;
        return std::unexpected(source.error(fmt::format("missing field `{}`", key)));
    }
    return {};
}

namespace {

// The position in the array picks the field, so the order of the table is part of the format:
// moving an entry changes what existing arrays mean.
Result<void> read_array_form(Source& source, const RecordDesc& desc, void* record) {
    TRY(source.enter_array());
    for (std::size_t i = 0; i < desc.fields.size(); ++i) {
        const bool more = TRY(source.next_element());
        if (!more) {
            // The array ended: every later position keeps its default, unless it has none.
            for (std::size_t j = i; j < desc.fields.size(); ++j) {
                // Need::optional is refused here as well, although an object may leave it out. The
                // length reported is the first position that cannot be absent: with three fields,
                // the second defaulted and the third required, an array of one element reports
                // length 2.
                if (desc.fields[j].need != Need::defaulted) {
                    return std::unexpected(
                        source.error(fmt::format("invalid length {}, expected {}", j, desc.array_form)));
                }
            }
            return {};
        }
        TRY(desc.fields[i].read(source, record));
    }
    // After the last field the source must be asked once more, both to get past the end of the
    // array and to notice a surplus element.
    const bool more = TRY(source.next_element());
    if (more) return std::unexpected(source.too_many_elements(desc.fields.size()));
    return {};
}

} // namespace

RecordDesc make_quiet_record(std::string_view name, std::initializer_list<FieldEntry> fields) {
    RecordDesc desc = make_record(name, fields);
    desc.quiet = true;
    return desc;
}

namespace {

// Peeking leaves the value in place, so whichever form is chosen still enters it from its start.
Result<void> read_record_as_is(Source& source, const RecordDesc& desc, void* record) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::object) return source.read_map_form(desc, record);
    if (kind == Kind::array) return read_array_form(source, desc, record);
    return std::unexpected(source.wrong_type(desc.expecting));
}

} // namespace

// If the source is already quiet, an enclosing record set it so and will clear it; clearing it
// here would end the quiet too early for the rest of that outer record.
Result<void> read_record(Source& source, const RecordDesc& desc, void* record) {
    if (!desc.quiet || source.quiet()) return read_record_as_is(source, desc, record);
    // A record that carries secrets, and everything inside it, tells wrong values by kind.
    source.set_quiet(true);
    // The result is kept rather than passed through TRY, because an early return on failure would
    // leave the source quiet for whatever is read next.
    auto read = read_record_as_is(source, desc, record);
    source.set_quiet(false);
    return read;
}

void write_record(Writer& writer, const RecordDesc& desc, const void* record) {
    writer.begin_object();
    for (const FieldEntry& field : desc.fields) {
        // A null predicate means the field is always written; a false answer leaves out key and
        // value together.
        if (field.written != nullptr && !field.written(record)) continue;
        if (field.key_literal.size != 0) writer.key(field.key_literal);
        else writer.key(field.key);
        field.write(writer, record);
    }
    writer.end_object();
}

Result<std::string> read_string(Source& source) {
    std::string out;
    TRY(read_string_into(source, out));
    return out;
}

Result<void> read_string_into(Source& source, std::string& out) {
    // Copies the characters, so the string does not depend on the source's view. On a refusal TRY
    // returns before the assignment and out keeps what it held.
    out.assign(TRY(source.take_string_view()));
    return {};
}

Result<bool> read_bool(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::boolean) return std::unexpected(source.wrong_type("a boolean"));
    const Scalar scalar = TRY(source.scalar());
    return scalar.boolean;
}

// Takes integers as well as floats. Integers beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992.
Result<double> read_f64(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::unsigned_integer && kind != Kind::signed_integer && kind != Kind::floating) {
        return std::unexpected(source.wrong_type("f64"));
    }
    const Scalar scalar = TRY(source.scalar());
    switch (scalar.kind) {
    case Kind::unsigned_integer: return static_cast<double>(scalar.unsigned_integer);
    case Kind::signed_integer: return static_cast<double>(scalar.signed_integer);
    default: return scalar.floating;
    }
}

// A float is a wrong type even when whole, such as 7.0, while an integer outside the range is an
// invalid value: for max 255, both 256 and -1 get that second refusal.
Result<std::uint64_t> read_unsigned(Source& source, std::uint64_t max, std::string_view type) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::unsigned_integer && kind != Kind::signed_integer) return std::unexpected(source.wrong_type(type));
    const Scalar scalar = TRY(source.scalar());
    // The kind is tested first, since unsigned_integer is meaningful only for a scalar of the
    // unsigned kind.
    if (scalar.kind == Kind::signed_integer || scalar.unsigned_integer > max) {
        return std::unexpected(source.error(invalid_value(source.describe_found(scalar), type)));
    }
    return scalar.unsigned_integer;
}

Result<std::int64_t> read_signed(Source& source, std::int64_t min, std::int64_t max, std::string_view type) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::unsigned_integer && kind != Kind::signed_integer) return std::unexpected(source.wrong_type(type));
    const Scalar scalar = TRY(source.scalar());
    if (scalar.kind == Kind::unsigned_integer) {
        // Compared as unsigned, before the cast to signed, so that 2^63 and above cannot turn
        // negative and slip under max. This relies on max not being negative.
        if (scalar.unsigned_integer > static_cast<std::uint64_t>(max)) {
            return std::unexpected(source.error(invalid_value(source.describe_found(scalar), type)));
        }
        return static_cast<std::int64_t>(scalar.unsigned_integer);
    }
    if (scalar.signed_integer < min || scalar.signed_integer > max) {
        return std::unexpected(source.error(invalid_value(source.describe_found(scalar), type)));
    }
    return scalar.signed_integer;
}

Result<TextMap> read_text_map(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::object) return std::unexpected(source.wrong_type("a map"));
    TRY(source.enter_object());
    // Entries are gathered in reading order and turned into the map in one go at the end; a
    // refusal on the way drops them all.
    std::vector<TextMap::value_type> entries;
    for (;;) {
        auto key = TRY(source.next_key());
        // A key given twice keeps its later value, as a parsed value would.
        if (!key) return TextMap::from_entries(std::move(entries));
        std::string value = TRY(read_string(source));
        entries.emplace_back(std::move(*key), std::move(value));
    }
}

// When the next value is not null nothing is consumed, so the caller can go on to read it, as the
// codec for optional values does.
Result<bool> take_null(Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::null) return false;
    // Called only to move past the null; the scalar itself is dropped.
    TRY(source.scalar());
    return true;
}

} // namespace quav::base::json
