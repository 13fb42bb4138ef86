/*
 * Walks a request record's field table over the call's JSON object and lets each entry's own
 * reader store its value in the record. Whether a key may be absent or null is settled before any
 * reader runs, and the first failure ends the walk with the text the pages show. The two free
 * functions are the readers that `index_field` and `choice_field` put into their entries.
 */
#include "app/commands/arguments.hpp"

#include "base/json/full_value.hpp"
#include "base/json/source.hpp"

#include <fmt/format.h>

#include <limits>

namespace quav::app::commands {

namespace json = base::json;

Arguments::Arguments(std::string_view command, const json::Value& payload) : command_(command), payload_(payload) {}

const json::Value* Arguments::member(std::string_view key) const {
    if (!payload_.is_object()) return nullptr;
    auto found = payload_.find(key);
    return found == payload_.end() ? nullptr : &*found;
}

std::expected<void, std::string> Arguments::read_fields(const json::RecordDesc& desc, void* record) const {
    for (const json::FieldEntry& field : desc.fields) {
        const auto failure = [&](std::string_view reason) {
            return fmt::format("invalid args `{}` for command `{}`: {}", field.key, command_, reason);
        };
        const json::Value* value = member(field.key);
        if (value == nullptr) {
            // A defaulted key passes here as well, so its member keeps what `R record{}` gave it.
            if (field.need != json::Need::required) continue;
            return std::unexpected(failure(fmt::format("command {} missing required key {}", command_, field.key)));
        }
        // A null for a defaulted key is not skipped; its reader decides.
        if (field.need == json::Need::optional && value->is_null()) continue;
        json::ValueSource source(*value);
        TRY_MAP(field.read(source, record), [&](const base::Error& error) { return failure(error.text()); });
    }
    return {};
}

json::Result<std::uint64_t> read_index(json::Source& source) {
    return json::read_unsigned(source, std::numeric_limits<std::uint64_t>::max(), "usize");
}

json::Result<std::string> read_choice(json::Source& source, std::span<const std::string_view> choices) {
    std::string text = TRY(json::read_string(source));
    for (std::string_view choice : choices) {
        if (choice == text) return text;
    }
    return std::unexpected(base::Error{json::unknown_variant(text, choices)});
}

} // namespace quav::app::commands
