#include "app/commands/arguments.hpp"

#include "core/edit/op_reader.hpp"
#include "core/json/source.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace quav::app::commands {

namespace json = core::json;

namespace {

template <class T>
json::Result<T> read_as(const json::Value& value) {
    return json::from_value<T>(value);
}

// An index names its width the way the pages' own error texts do, as a machine-sized count.
json::Result<std::uint64_t> read_index(const json::Value& value) {
    json::ValueSource source(value);
    return json::read_unsigned(source, std::numeric_limits<std::uint64_t>::max(), "usize");
}

} // namespace

Arguments::Arguments(std::string_view command, const json::Value& payload) : command_(command), payload_(payload) {}

const json::Value* Arguments::member(std::string_view key) const {
    if (!payload_.is_object()) return nullptr;
    auto found = payload_.find(key);
    return found == payload_.end() ? nullptr : &*found;
}

bool Arguments::is_null(const json::Value& value) { return value.is_null(); }

std::string Arguments::failure(std::string_view key, std::string_view reason) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::string Arguments::missing_key_reason(std::string_view key) const {
    return fmt::format("command {} missing required key {}", command_, key);
}

ArgResult<std::string> Arguments::text(std::string_view key) const {
    return required<std::string>(key, read_as<std::string>);
}

ArgResult<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
    return optional<std::string>(key, read_as<std::string>);
}

ArgResult<bool> Arguments::flag(std::string_view key) const { return required<bool>(key, read_as<bool>); }

ArgResult<std::optional<bool>> Arguments::optional_flag(std::string_view key) const {
    return optional<bool>(key, read_as<bool>);
}

ArgResult<std::uint64_t> Arguments::index(std::string_view key) const {
    return required<std::uint64_t>(key, read_index);
}

ArgResult<std::optional<std::uint64_t>> Arguments::optional_count(std::string_view key) const {
    return optional<std::uint64_t>(key, read_index);
}

ArgResult<std::uint32_t> Arguments::size(std::string_view key) const {
    return required<std::uint32_t>(key, read_as<std::uint32_t>);
}

ArgResult<std::int64_t> Arguments::step_count(std::string_view key) const {
    return required<std::int64_t>(key, read_as<std::int64_t>);
}

ArgResult<double> Arguments::percentage(std::string_view key) const { return required<double>(key, read_as<double>); }

ArgResult<std::optional<std::uint16_t>> Arguments::optional_port(std::string_view key) const {
    return optional<std::uint16_t>(key, read_as<std::uint16_t>);
}

ArgResult<std::vector<std::string>> Arguments::text_list(std::string_view key) const {
    return required<std::vector<std::string>>(key, read_as<std::vector<std::string>>);
}

ArgResult<std::optional<std::vector<std::string>>> Arguments::optional_text_list(std::string_view key) const {
    return optional<std::vector<std::string>>(key, read_as<std::vector<std::string>>);
}

ArgResult<std::string> Arguments::choice(std::string_view key, std::span<const std::string_view> choices) const {
    return required<std::string>(key, [choices](const json::Value& value) -> json::Result<std::string> {
        auto text = read_as<std::string>(value);
        if (!text) return text;
        for (std::string_view choice : choices) {
            if (choice == *text) return text;
        }
        return std::unexpected(json::Error{json::unknown_variant(*text, choices)});
    });
}

ArgResult<core::edit::Op> Arguments::op(std::string_view key) const {
    return required<core::edit::Op>(key, core::edit::deserialize_op);
}

} // namespace quav::app::commands
