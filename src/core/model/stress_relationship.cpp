#include "core/model/stress_relationship.hpp"

#include <fmt/format.h>

namespace quav::core::model {

void add_stress_relationship(std::int32_t& counter, Model& model, RelKind kind, std::string_view source,
                             std::string_view target) {
    // Wraps at the top instead of overflowing: a signed overflow would be undefined behaviour.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1U);
    Relationship relationship;
    relationship.id = fmt::format("st-r{}", counter);
    relationship.kind = kind;
    relationship.source = std::string(source);
    relationship.target = std::string(target);
    model.relationships.push_back(share(std::move(relationship)));
}

} // namespace quav::core::model
