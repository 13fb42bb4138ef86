// Bytes as the calls a page makes to send a large text in pieces: each line is one call, "b" to
// open a text, "a" and the JSON arguments of a piece, "k" and a command's JSON answer to keep,
// "j" and the JSON arguments of the call that names its texts. Nothing may crash; the open texts never pass their
// bound; a joined text is exactly the pieces taken for it, in order; every refusal is one line of words.
#include "app/commands/text_pieces.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

using quav::app::commands::TextPieces;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "text pieces: %s\n", what);
    std::abort();
}

void require_words(const std::string& refusal) {
    require(!refusal.empty() && refusal.find('\n') == std::string::npos, "a refusal that is not one line of words");
}

// `after`, the join of `before`, holds in each reference's place exactly the pieces the store took
// for its text, which is then taken; elsewhere it is `before` unchanged.
void require_joined(const quav::base::json::Value& before, const quav::base::json::Value& after,
                    std::map<std::uint64_t, std::string>& expected, std::size_t bound) {
    if (before.is_object() && before.contains(TextPieces::kReference)) {
        const auto id = before[std::string(TextPieces::kReference)].get<std::uint64_t>();
        require(expected.contains(id), "a text joined that was never begun or was taken already");
        require(after.is_string() && after.get_ref<const std::string&>() == expected[id],
                "a joined text other than its pieces in order");
        require(after.get_ref<const std::string&>().size() <= bound, "a joined text past the bound");
        expected.erase(id);
        return;
    }
    require(before.type() == after.type() && before.size() == after.size(), "a call changed around its texts");
    if (!before.is_structured()) {
        require(before == after, "a value of a call changed");
        return;
    }
    if (before.is_array()) {
        for (std::size_t at = 0; at < before.size(); ++at) require_joined(before[at], after[at], expected, bound);
        return;
    }
    for (const auto& [key, item] : before.items()) {
        require(after.contains(key), "a key of a call lost");
        require_joined(item, after[key], expected, bound);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBound = 64;
    TextPieces store(kBound);
    // What each open text should join into, as far as the store took its pieces.
    std::map<std::uint64_t, std::string> expected;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        const std::string_view args = line.substr(1);
        if (line[0] == 'b') {
            const auto id = store.answer(TextPieces::kBegin, "{}");
            require(id.has_value(), "a text could not be begun");
            expected[std::stoull(*id)] = "";
        } else if (line[0] == 'a') {
            const auto added = store.answer(TextPieces::kAdd, args);
            if (!added) {
                require_words(added.error());
                continue;
            }
            require(*added == "null", "a piece kept with an answer other than null");
            const auto piece = quav::base::json::parse(args);
            require(piece.has_value(), "a piece kept that is not JSON");
            const std::uint64_t id = (*piece)["text"].get<std::uint64_t>();
            require(expected.contains(id), "a piece kept for a text never begun");
            expected[id] += (*piece)["piece"].get<std::string>();
        } else if (line[0] == 'k') {
            const std::string reply(args);
            const auto kept = store.keep(reply);
            if (!kept) {
                require_words(kept.error());
                continue;
            }
            const auto answer = quav::base::json::parse(reply);
            if (!answer || !answer->is_string()) {
                require(*kept == reply, "an answer that is no text not given as it came");
                continue;
            }
            const auto reference = quav::base::json::parse(*kept);
            require(reference.has_value() && reference->is_object(), "a kept text answered without its reference");
            expected[(*reference)[std::string(TextPieces::kReference)].get<std::uint64_t>()] =
                answer->get<std::string>();
        } else if (line[0] == 'j') {
            auto call = quav::base::json::parse(args);
            if (!call) continue;
            const auto before = *call;
            const auto joined = store.join_into(*call);
            if (!joined) {
                require_words(joined.error());
                continue;
            }
            require_joined(before, *call, expected, kBound);
        }
    }
    return 0;
}
