// Bytes as a model document, as Open reads a file the user chose (from the disk, or handed over
// by the browser), in UTF-8 with or without a byte order mark or in another encoding it must
// name: a refusal is fine; a crash, a hang or a model that does not come back the
// same from its own file is not.
#include "core/model/document.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace model = quav::core::model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = model::read_model_json(text);
    // A byte order mark is passed over and changes nothing else.
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (!text.starts_with(kMark)) {
        auto marked = model::read_model_json(std::string(kMark) + std::string(text));
        require(marked.has_value() == read.has_value(), "a byte order mark changed whether the text reads");
        if (marked && read)
            require(model::model_to_json(*marked) == model::model_to_json(*read),
                    "a byte order mark changed the model");
    }
    if (!read) return 0;
    const std::string written = model::model_to_json(*read);
    require(quav::fuzz::valid_utf8(written), "a written document is not valid UTF-8");
    auto again = model::read_model_json(written);
    require(again.has_value(), "a written document does not read back");
    require(model::model_to_json(*again) == written, "a document changed on its second write");
    return 0;
}
