// Bytes as the lineage texts of a small model: the column-pair list of a column mapping and of
// a foreign key, and the pass-through list of a data line. Checks what every reader of those
// texts relies on (pairs are pieces of the text; trimmed sides carry no white space at their
// ends), then traces every column the text names and the whole model, which must end and name
// only elements that exist.
#include "base/unicode_text.hpp"
#include "core/lineage/reach.hpp"
#include "core/lineage/trace.hpp"
#include "core/model/model.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace model = quav::core::model;
namespace lineage = quav::core::lineage;

namespace {

bool inside(std::string_view text, std::string_view piece) {
    return piece.empty() || (piece.data() >= text.data() && piece.data() + piece.size() <= text.data() + text.size());
}

model::Model model_with(std::string_view text) {
    model::Model m;
    const std::string value(text);
    for (const char* id : {"a", "b", "c"}) {
        model::Element element = model::new_element(id, model::ElementKind::table, id);
        element.properties.emplace(std::string(model::kLineageColumnsPrefix) + (id[0] == 'a' ? "c" : "a"), value);
        m.elements.push_back(model::share(std::move(element)));
    }
    model::Relationship flow;
    flow.id = "f";
    flow.kind = model::RelKind::data_flow;
    flow.source = "a";
    flow.target = "b";
    flow.properties.emplace(std::string(model::kLineageOutputs), value);
    m.relationships.push_back(model::share(std::move(flow)));
    model::Relationship key;
    key.id = "k";
    key.kind = model::RelKind::references;
    key.source = "c";
    key.target = "a";
    key.properties.emplace(std::string(model::kColumnPairs), value);
    m.relationships.push_back(model::share(std::move(key)));
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto trim : {model::PairTrim::none, model::PairTrim::item, model::PairTrim::sides}) {
        for (const auto& pair : model::column_pairs(text, trim)) {
            require(inside(text, pair.source) && inside(text, pair.target), "a pair side is not a piece of the text");
            if (trim == model::PairTrim::sides) {
                require(quav::base::trim_white_space(pair.source) == pair.source, "an untrimmed source side");
                require(quav::base::trim_white_space(pair.target) == pair.target, "an untrimmed target side");
            }
        }
    }
    for (std::string_view piece : model::comma_list(text)) {
        require(!piece.empty() && inside(text, piece), "a comma-list piece that is empty or not of the text");
    }

    const model::Model m = model_with(text);
    auto exists = [&](const std::string& id) { return id == "a" || id == "b" || id == "c"; };
    for (const auto& pair : model::column_pairs(text, model::PairTrim::sides)) {
        for (std::string_view column : {pair.source, pair.target}) {
            if (column.empty()) continue;
            const auto report = lineage::trace_lineage(m, "a", {std::string(column), std::nullopt});
            for (const auto* hits : {&report.upstream, &report.downstream, &report.impact}) {
                for (const auto& hit : *hits) {
                    require(exists(hit.element) && hit.element != "a",
                            "a column trace names a missing or traced element");
                }
            }
        }
    }
    const auto report = lineage::trace_lineage(m, "a", {});
    for (const auto& hit : report.downstream) require(exists(hit.element), "a trace names a missing element");
    (void)lineage::trace_report_json(report);
    (void)lineage::lineage_reach(m, "a", 3, 3);
    return 0;
}
