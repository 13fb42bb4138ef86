// The named arguments of one command call, read as one request record out of the call's JSON
// object.
//
// A command declares the record of its arguments beside its body, with a field table of the JSON
// layer (base/json/record.hpp) that names each argument's key, its member and whether it may be
// left out, and reads it whole:
//
//     auto request = TRY(call.request<DraftApply>());
//
// The member's type is the argument's kind: text, flag, size (u32), step count (i64),
// percentage (f64), port (u16), list of texts, a record or an edit operation; a count or an
// index is a `std::uint64_t` read through `index_field`, and a text from a fixed set through
// `choice_field`. The keys are read in the table's order, and the first that fails is the one
// reported, in the one failure text the pages show:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an absent required
// member and the JSON reader's own wording otherwise ("invalid type: null, expected a string",
// "invalid value: integer `-1`, expected usize", "unknown variant `x`, expected ..."). A key of
// `Need::optional` takes an absent member and null alike as "no value"; one of
// `Need::defaulted` keeps the member's initial value when absent. Members no key names are
// ignored.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "base/try.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quav::app::commands {

class Arguments {
public:
    // `payload` is the call's parsed argument value; one that is not an object has no members.
    // Both must outlive the reader.
    Arguments(std::string_view command, const base::json::Value& payload);

    [[nodiscard]] std::string_view command() const { return command_; }

    // The request record R, read by its field table, or the failure text the pages show.
    template <base::json::Record R>
    [[nodiscard]] std::expected<R, std::string> request() const {
        R record{};
        TRY(read_fields(json_record(static_cast<const R*>(nullptr)), &record));
        return record;
    }

private:
    // Reads the keys `desc` lists into `record`, which is of the record type the table was made
    // for.
    [[nodiscard]] std::expected<void, std::string> read_fields(const base::json::RecordDesc& desc, void* record) const;
    // The member, or null when the payload has none of that key.
    [[nodiscard]] const base::json::Value* member(std::string_view key) const;

    std::string_view command_;
    const base::json::Value& payload_;
};

namespace detail {

template <class R, class T>
R record_of(T R::*);

// Builds on the JSON layer's own entry for the member, for writing, and reads it with `Read`.
template <auto Member, auto Read>
base::json::FieldEntry field_read_by(std::string_view key, base::json::Need need) {
    using R = decltype(record_of(Member));
    base::json::FieldEntry entry = base::json::field<Member>(key, need);
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        static_cast<R*>(record)->*Member = TRY(Read(source));
        return {};
    };
    return entry;
}

} // namespace detail

// A count or an index, 0 to 2^64-1, for a `std::uint64_t` member (or an optional one). Its
// refusals name the width the way the pages' own texts do, as a machine-sized count ("usize").
[[nodiscard]] base::json::Result<std::uint64_t> read_index(base::json::Source& source);

template <auto Member>
base::json::FieldEntry index_field(std::string_view key, base::json::Need need) {
    return detail::field_read_by<Member, read_index>(key, need);
}

// A text that must be one of `choices`, matched exactly, for a `std::string` member.
[[nodiscard]] base::json::Result<std::string> read_choice(base::json::Source& source,
                                                          std::span<const std::string_view> choices);

template <auto Member, const auto& Choices>
base::json::FieldEntry choice_field(std::string_view key, base::json::Need need) {
    constexpr auto read = [](base::json::Source& source) { return read_choice(source, Choices); };
    return detail::field_read_by<Member, read>(key, need);
}

} // namespace quav::app::commands
