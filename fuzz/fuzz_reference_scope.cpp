// Bytes as the kept scope ("ref.scope") of a planned view, which comes with the document and so
// from anyone who sends one. Laying that view out again must end with the view still there and
// naming only elements that exist, whatever the scope says.
#include "core/model/lookup.hpp"
#include "core/model/model.hpp"
#include "core/planner/placement.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

using quav::fuzz::require;
namespace model = quav::core::model;
namespace planner = quav::core::planner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    model::Model m;
    for (const auto& [id, kind] : {std::pair{"src", model::ElementKind::database},
                                   std::pair{"etl", model::ElementKind::pipeline},
                                   std::pair{"gold", model::ElementKind::table}}) {
        m.elements.push_back(model::share(model::new_element(id, kind, id)));
    }
    model::View view;
    view.id = "v";
    view.name = "Planned";
    view.properties.emplace("ref.scope", std::string(reinterpret_cast<const char*>(data), size));
    m.views.push_back(model::share(std::move(view)));

    planner::PlanOptions options;
    options.replace = "v";
    if (const auto placed = planner::place_on_reference_architecture(m, options)) {
        require(*placed == "v", "a re-lay answered another view");
    }
    const model::View* kept = model::find_view(m, "v");
    require(kept != nullptr, "the re-laid view is gone");
    for (const auto& node : kept->nodes) {
        require(model::find_element(m, node.element) != nullptr, "a node names no element");
    }
    return 0;
}
