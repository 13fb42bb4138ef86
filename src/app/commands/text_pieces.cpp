#include "app/commands/text_pieces.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <optional>

namespace quav::app::commands {

namespace {

constexpr std::string_view kGone = "the text sent in pieces is gone (dropped or never begun); export again";

// A whole number that fits the ids and indexes the store hands out, or nothing.
std::optional<std::uint64_t> whole_number(const base::json::Value* value) {
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    const auto signed_value = value->get<std::int64_t>();
    if (signed_value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(signed_value);
}

// The member `key` of `object`, or null; a piece's characters are moved out of their call.
template <class JsonValue>
JsonValue* member(JsonValue& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A piece's call as the page makes it. A quarter of a megabyte of a picture's text, read into a
// whole JSON value character by character, took some 15 ms of each call, most of the time an
// export spent handing its text over; read as a record, the piece is one string.
struct PieceCall {
    std::uint64_t text = 0;
    std::uint64_t index = 0;
    std::string piece;
};

const base::json::RecordDesc& json_record(const PieceCall*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "PieceCall", {
                         base::json::field<&PieceCall::text>("text", base::json::Need::required),
                         base::json::field<&PieceCall::index>("index", base::json::Need::required),
                         base::json::field<&PieceCall::piece>("piece", base::json::Need::required),
                     });
    return desc;
}

// The piece's call read as a record, or, when it is not one, the refusal in the words the page
// shows.
std::expected<PieceCall, std::string> piece_call(std::string_view args_json) {
    // The record reader takes a list as the fields in their order too; a piece is an object.
    if (base::trim_white_space(args_json).starts_with('{'))
        if (auto call = base::json::from_text<PieceCall>(args_json)) return std::move(*call);
    auto args = base::json::parse(args_json);
    if (!args) return std::unexpected(fmt::format("a piece of a text is not JSON: {}", args.error().text()));
    base::json::Value* piece = args->is_object() ? member(*args, "piece") : nullptr;
    const std::optional<std::uint64_t> id = args->is_object() ? whole_number(member(*args, "text")) : std::nullopt;
    const std::optional<std::uint64_t> index = args->is_object() ? whole_number(member(*args, "index")) : std::nullopt;
    if (!id || !index || piece == nullptr || !piece->is_string())
        return std::unexpected(std::string("a piece of a text needs the text's id, its index and its characters"));
    return PieceCall{.text = *id, .index = *index, .piece = std::move(piece->get_ref<std::string&>())};
}

} // namespace

bool TextPieces::handles(std::string_view command) { return command == kBegin || command == kAdd; }

std::expected<std::string, std::string> TextPieces::answer(std::string_view command, std::string_view args_json) {
    if (command == kBegin) return begin();
    return add(args_json);
}

std::expected<std::string, std::string> TextPieces::begin() {
    std::lock_guard lock(mutex_);
    while (open_.size() >= kMostOpen) drop(open_.begin());
    const std::uint64_t id = next_id_++;
    open_.emplace(id, Text{});
    return std::to_string(id);
}

std::expected<std::string, std::string> TextPieces::add(std::string_view args_json) {
    auto call = TRY(piece_call(args_json));
    std::lock_guard lock(mutex_);
    const auto text = open_.find(call.text);
    if (text == open_.end()) return std::unexpected(std::string(kGone));
    // A piece lost or sent twice would join into a text the page never made; the text is
    // dropped rather than saved wrong.
    if (call.index != text->second.pieces.size()) {
        const std::size_t due = text->second.pieces.size();
        drop(text);
        return std::unexpected(
            fmt::format("piece {} of the text came out of order (piece {} was due); export again", call.index, due));
    }
    auto& characters = call.piece;
    if (characters.size() > most_bytes_ - bytes_) {
        drop(text);
        return std::unexpected(
            fmt::format("the texts sent in pieces would pass {} MB, the most the program takes at once; export a "
                        "smaller view",
                        most_bytes_ >> 20));
    }
    bytes_ += characters.size();
    text->second.bytes += characters.size();
    text->second.pieces.push_back(std::move(characters));
    return std::string("null");
}

namespace {

// The reply's value when it is one string. A text that is a lone value other than an array or
// an object is left by the SIMD index to the tokenizer, a character at a time: 0.6 s for a
// published site's 20 MB page, 0.8 s for a large PNG's Base64. Read as the one member of an
// array, the same string goes through the index.
std::optional<std::string> reply_string(const std::string& reply_json) {
    if (reply_json.starts_with('"')) {
        std::string wrapped;
        wrapped.reserve(reply_json.size() + 2);
        wrapped += '[';
        wrapped += reply_json;
        wrapped += ']';
        if (auto array = base::json::parse(wrapped);
            array && array->is_array() && array->size() == 1 && (*array)[0].is_string())
            return std::move((*array)[0].get_ref<std::string&>());
    }
    auto reply = base::json::parse(reply_json);
    if (!reply || !reply->is_string()) return std::nullopt;
    return std::move(reply->get_ref<std::string&>());
}

} // namespace

std::expected<std::string, std::string> TextPieces::keep(const std::string& reply_json) {
    auto reply = reply_string(reply_json);
    if (!reply) return reply_json;
    std::string& text = *reply;
    std::lock_guard lock(mutex_);
    if (text.size() > most_bytes_ - bytes_)
        return std::unexpected(fmt::format("the answer would pass {} MB with the texts kept already, the most the "
                                           "program keeps; export a smaller view",
                                           most_bytes_ >> 20));
    while (open_.size() >= kMostOpen) drop(open_.begin());
    const std::uint64_t id = next_id_++;
    bytes_ += text.size();
    Text kept{.pieces = {}, .bytes = text.size()};
    kept.pieces.push_back(std::move(text));
    open_.emplace(id, std::move(kept));
    return fmt::format(R"({{"{}":{},"pieces":1}})", kReference, id);
}

std::expected<std::string, std::string> TextPieces::take(const base::json::Value& reference) {
    const std::optional<std::uint64_t> id = whole_number(member(reference, kReference));
    const std::optional<std::uint64_t> pieces = whole_number(member(reference, "pieces"));
    if (!id || !pieces)
        return std::unexpected(std::string("a text sent in pieces is named by its id and its number of pieces"));
    std::lock_guard lock(mutex_);
    const auto text = open_.find(*id);
    if (text == open_.end()) return std::unexpected(std::string(kGone));
    const std::size_t arrived = text->second.pieces.size();
    if (arrived != *pieces) {
        drop(text);
        return std::unexpected(fmt::format(
            "the text sent in pieces is incomplete: {} of {} pieces arrived; export again", arrived, *pieces));
    }
    std::string joined;
    joined.reserve(text->second.bytes);
    for (const std::string& piece : text->second.pieces) joined += piece;
    drop(text);
    return joined;
}

void TextPieces::drop(std::map<std::uint64_t, Text>::iterator text) {
    bytes_ -= text->second.bytes;
    open_.erase(text);
}

std::expected<void, std::string> TextPieces::join_into(base::json::Value& args) {
    if (args.is_object() && args.contains(kReference)) {
        args = TRY(take(args));
        return {};
    }
    if (!args.is_structured()) return {};
    for (auto& item : args) {
        if (auto joined = join_into(item); !joined) return joined;
    }
    return {};
}

} // namespace quav::app::commands
