// What a Snowflake object domain ("TABLE", "MATERIALIZED VIEW", "Stage", "PROCEDURE", …) becomes
// in the model. Account-usage views write the domain in upper case, access history in title
// case; both readers go through here.
#pragma once

#include "core/model/element.hpp"

#include <cstdint>
#include <string_view>

namespace quav::core::snowflake {

struct ObjectDomain {
    model::ElementKind element_kind = model::ElementKind::table;
    std::string_view technology = "Snowflake table";
    bool stage = false;
};

// Which spelling of "view" marks a view: object dependencies write domains in upper case only,
// access history in any case.
enum class ViewSpelling : std::uint8_t { upper_case, any_case };

// Stage, procedure and function by name in any case; a domain naming a view a view.
[[nodiscard]] ObjectDomain object_domain(std::string_view domain, ViewSpelling view_spelling);

} // namespace quav::core::snowflake
