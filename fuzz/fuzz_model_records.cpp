// Bytes as one model record (an element with its columns, a relationship, a view): the first
// byte picks the record, the rest is its JSON. Read straight from the text and read from the
// parsed value, the two readers must agree on every record the text reader takes, and a record
// written back must read back equal and write the same text again. The records keep their
// texts in compact forms (pooled texts, sorted small maps, key marks), so this is where a
// text that does not survive those forms shows. A fourth choice reads the bytes as a stored
// moment, which must name the moment that writes it back the same, and the moment its first
// bytes count must read back from its text.
#include "base/json/parse.hpp"
#include "core/model/element.hpp"
#include "core/model/relationship.hpp"
#include "core/model/timestamp.hpp"
#include "core/model/view.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace json = quav::base::json;
namespace model = quav::core::model;
using quav::fuzz::require;

namespace {

template <class R>
void round_trip(std::string_view text) {
    auto read = json::from_text<R>(text);
    if (!read) return;
    // A text the text reader takes has no key twice, so the value reader sees the same members.
    if (auto value = json::parse(text)) {
        auto from_value = json::from_value<R>(*value);
        require(from_value.has_value(), "the value reader refuses a record the text reader took");
        require(*from_value == *read, "the two readers read one record differently");
    }
    for (const json::Layout layout : {json::Layout::pretty, json::Layout::compact}) {
        const std::string written = json::to_text(*read, layout);
        require(quav::fuzz::valid_utf8(written), "a written record is not valid UTF-8");
        auto again = json::from_text<R>(written);
        require(again.has_value(), "a written record does not read back");
        require(*again == *read, "a record changed on its way through its text");
        require(json::to_text(*again, layout) == written, "a record changed on its second write");
    }
}

// A copy of an element shares its column block; a column changed through the copy must leave
// the element it came from as it read.
void copy_and_change_columns(std::string_view text) {
    const auto read = json::from_text<model::Element>(text);
    if (!read || read->columns.empty()) return;
    const std::string before = json::to_text(*read, json::Layout::compact);
    model::Element copy = *read;
    require(copy.columns.shares_with(read->columns), "a copied element does not share its columns");
    copy.columns.back().description = "changed";
    copy.columns.front().details["fuzz"] = "changed";
    copy.columns.push_back(model::Column{.name = "added"});
    require(json::to_text(*read, json::Layout::compact) == before, "a change to a copy's columns reached its original");
}

// The packed properties of an element or a line must change as a text map given the same calls
// does: each of its keys set anew, one erased, one added before and after them all, the values
// taken from the map itself (views into the block being replaced).
template <class R>
void change_properties(std::string_view text) {
    const auto read = json::from_text<R>(text);
    if (!read || read->properties.empty()) return;
    const std::string before = json::to_text(*read, json::Layout::compact);
    R copy = *read;
    json::TextMap expected = read->properties.map();
    require(copy.properties == expected, "packed properties read other entries than a text map holds");
    for (const auto& [key, value] : expected) {
        const std::string longer = std::string(copy.properties.at(key)) + std::string(key);
        copy.properties.insert_or_assign(key, copy.properties.at(key));
        copy.properties[key] += key;
        require(copy.properties.at(key) == longer, "a value set from the map itself came out other");
    }
    for (auto& [key, value] : expected) value += key;
    const std::string first(expected.begin()->first);
    copy.properties.erase(first);
    expected.erase(first);
    copy.properties.insert_or_assign(
        "", copy.properties.empty() ? std::string_view() : copy.properties.begin()->second.view());
    expected.insert_or_assign("", expected.size() > 0 ? expected.begin()->second : "");
    copy.properties.try_emplace("\xff\xff", "last");
    expected.try_emplace("\xff\xff", "last");
    require(copy.properties == expected, "packed properties changed otherwise than a text map");
    // Small maps share one pooled block: one packed anew from the same entries must equal it.
    require(decltype(copy.properties)(expected) == copy.properties, "packed anew, the same entries compare unequal");
    require(json::to_text(*read, json::Layout::compact) == before, "a change to a copy's properties reached its original");
}

void moment(std::string_view text) {
    if (const auto seconds = model::seconds_from_timestamp(text))
        require(model::timestamp_from_seconds(*seconds) == text, "a moment read names another than its text");
    std::uint64_t counted = 0;
    std::memcpy(&counted, text.data(), std::min(text.size(), sizeof counted));
    // Up to the last moment of 9999, the last the stored form's four digits of year hold.
    counted %= std::uint64_t{253402300800};
    require(model::seconds_from_timestamp(model::timestamp_from_seconds(counted)) == counted,
            "a written moment does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        round_trip<model::Element>(text);
        copy_and_change_columns(text);
        change_properties<model::Element>(text);
        break;
    case 1:
        round_trip<model::Relationship>(text);
        change_properties<model::Relationship>(text);
        break;
    case 2: round_trip<model::View>(text); break;
    default: moment(text); break;
    }
    return 0;
}
