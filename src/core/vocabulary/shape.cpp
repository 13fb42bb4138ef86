/*
 * Maps each Shape to its name through kRows, where a row's position is the enum value; the arrays
 * handed out are projected from it at compile time and live for the whole program.
 */
#include "core/vocabulary/shape.hpp"

#include "core/vocabulary/name_index.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

struct ShapeRow {
    Shape shape;
    std::string_view name;
};

constexpr std::array<ShapeRow, kShapeCount> kRows{{
    {Shape::box, "box"},
    {Shape::rounded, "rounded"},
    {Shape::person, "person"},
    {Shape::cylinder, "cylinder"},
    {Shape::pipe, "pipe"},
    {Shape::hexagon, "hexagon"},
    {Shape::document, "document"},
    {Shape::pill, "pill"},
    {Shape::component, "component"},
}};

static_assert(detail::indexed_in_order(kRows, [](const ShapeRow& r) { return r.shape; }),
              "shape rows must follow the enum's order");

constexpr auto kNames = detail::project(kRows, [](const ShapeRow& r) { return r.name; });
constexpr auto kShapes = detail::project(kRows, [](const ShapeRow& r) { return r.shape; });
// The index is built only for this check and is not kept, as no function here looks a shape up by
// name.
static_assert(detail::NameIndex(kNames).names_unique(), "shape names must be unique");

} // namespace

std::span<const std::string_view> json_variant_names(const Shape*) { return kNames; }

// Reads the array unchecked, so shape must be below kShapeCount.
std::string_view name(Shape shape) { return kNames[static_cast<std::size_t>(shape)]; }

std::span<const Shape> all_shapes() { return kShapes; }

} // namespace quav::core::vocabulary
