// The named arguments of one command call, read by kind out of the call's JSON object.
//
// Every reader answers the value or the one failure text the pages show:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an absent member and the
// JSON reader's own wording otherwise ("invalid type: null, expected a string", "invalid value:
// integer `-1`, expected usize", "unknown variant `x`, expected ..."). Optional kinds take an
// absent member and null alike as "no value". Members no reader asks for are ignored.
#pragma once

#include "core/edit/op.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::commands {

template <class T>
using ArgResult = std::expected<T, std::string>;

class Arguments {
public:
    // `payload` is the call's parsed argument value; one that is not an object has no members.
    // Both must outlive the reader.
    Arguments(std::string_view command, const core::json::Value& payload);

    [[nodiscard]] std::string_view command() const { return command_; }

    [[nodiscard]] ArgResult<std::string> text(std::string_view key) const;
    [[nodiscard]] ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
    [[nodiscard]] ArgResult<bool> flag(std::string_view key) const;
    [[nodiscard]] ArgResult<std::optional<bool>> optional_flag(std::string_view key) const;
    // A count or an index: 0 to 2^64-1.
    [[nodiscard]] ArgResult<std::uint64_t> index(std::string_view key) const;
    [[nodiscard]] ArgResult<std::optional<std::uint64_t>> optional_count(std::string_view key) const;
    // 0 to 2^32-1.
    [[nodiscard]] ArgResult<std::uint32_t> size(std::string_view key) const;
    // -2^63 to 2^63-1.
    [[nodiscard]] ArgResult<std::int64_t> step_count(std::string_view key) const;
    // Any number.
    [[nodiscard]] ArgResult<double> percentage(std::string_view key) const;
    [[nodiscard]] ArgResult<std::optional<std::uint16_t>> optional_port(std::string_view key) const;
    [[nodiscard]] ArgResult<std::vector<std::string>> text_list(std::string_view key) const;
    [[nodiscard]] ArgResult<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
    // One of `choices`, matched exactly.
    [[nodiscard]] ArgResult<std::string> choice(std::string_view key, std::span<const std::string_view> choices) const;
    // An edit operation, tagged by its member "op".
    [[nodiscard]] ArgResult<core::edit::Op> op(std::string_view key) const;

    // A record with a field table: its object form or its array form.
    template <core::json::Record R>
    [[nodiscard]] ArgResult<R> record(std::string_view key) const {
        return required<R>(key, [](const core::json::Value& v) { return core::json::from_value<R>(v); });
    }
    template <core::json::Record R>
    [[nodiscard]] ArgResult<std::optional<R>> optional_record(std::string_view key) const {
        return optional<R>(key, [](const core::json::Value& v) { return core::json::from_value<R>(v); });
    }

private:
    // The member, or null when the payload has none of that key.
    [[nodiscard]] const core::json::Value* member(std::string_view key) const;
    [[nodiscard]] std::string failure(std::string_view key, std::string_view reason) const;

    template <class T, class Read>
    ArgResult<T> required(std::string_view key, Read read) const {
        const core::json::Value* value = member(key);
        if (value == nullptr) return std::unexpected(failure(key, missing_key_reason(key)));
        auto read_value = read(*value);
        if (!read_value) return std::unexpected(failure(key, read_value.error().text()));
        return std::move(*read_value);
    }

    template <class T, class Read>
    ArgResult<std::optional<T>> optional(std::string_view key, Read read) const {
        const core::json::Value* value = member(key);
        if (value == nullptr || is_null(*value)) return std::optional<T>{};
        auto read_value = read(*value);
        if (!read_value) return std::unexpected(failure(key, read_value.error().text()));
        return std::optional<T>{std::move(*read_value)};
    }

    [[nodiscard]] std::string missing_key_reason(std::string_view key) const;
    [[nodiscard]] static bool is_null(const core::json::Value& value);

    std::string_view command_;
    const core::json::Value& payload_;
};

} // namespace quav::app::commands
