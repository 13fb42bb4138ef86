/*
 * Serves the catalogue of relationship kinds from one constant table and turns text back into a
 * kind. At compile time kRows is split into arrays of names, kinds and descriptors, and a sorted
 * index is built over the names. Going from kind to data is a plain array access by enum value;
 * going from text to kind is a binary search whose result, a row number, is cast back to the enum.
 * Both directions depend on the rows standing in enum order, which a static_assert enforces.
 */
#include "core/vocabulary/rel_kind.hpp"

#include "base/json/record.hpp"
#include "base/json/source.hpp"
#include "core/vocabulary/name_index.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

// The name stands outside the descriptor, so a caller holding only a descriptor has the label and
// verb but must ask name() for the name.
struct RelKindRow {
    std::string_view name;
    RelKindDescriptor descriptor;
};

// The one table of relationship kinds, in the enum's order.
constexpr std::array<RelKindRow, kRelKindCount> kRows{{
    {"uses", {RelKind::uses, "Uses", "uses", false, "General usage or interaction."}},
    {"calls", {RelKind::calls, "Calls", "calls", false, "Synchronous request/response call."}},
    {"data_flow", {RelKind::data_flow, "Data flow", "sends data to", false, "Data moves from source to target."}},
    {"reads", {RelKind::reads, "Reads", "reads from", false, "Reads data from a store."}},
    {"writes", {RelKind::writes, "Writes", "writes to", false, "Writes data to a store."}},
    {"publishes", {RelKind::publishes, "Publishes", "publishes to", false, "Publishes messages or events."}},
    {"subscribes", {RelKind::subscribes, "Subscribes", "subscribes to", true, "Consumes messages or events."}},
    {"depends_on", {RelKind::depends_on, "Depends on", "depends on", true, "Needs the target to function."}},
    {"deployed_on", {RelKind::deployed_on, "Deployed on", "deployed on", true, "Runs on the target infrastructure."}},
    {"connects_to", {RelKind::connects_to, "Connects to", "connects to", false, "Network connectivity."}},
    {"realizes", {RelKind::realizes, "Realizes", "realizes", true, "Implements a capability, process or service."}},
    {"serves", {RelKind::serves, "Serves", "serves", false, "Provides value to a person, process or capability."}},
    {"triggers", {RelKind::triggers, "Triggers", "triggers", false, "Starts or schedules the target."}},
    {"references",
     {RelKind::references, "References", "references", false, "A foreign key from one table to another."}},
    {"owned_by", {RelKind::owned_by, "Owned by", "is owned by", true, "Accountable team or person."}},
    {"governed_by", {RelKind::governed_by, "Governed by", "is governed by", true, "Policy or control that applies."}},
    {"constrains",
     {RelKind::constrains, "Constrains", "constrains", true, "A decision that limits or shapes the target."}},
    {"describes",
     {RelKind::describes, "Describes", "describes", true, "A glossary term that defines what the target holds."}},
    {"extends", {RelKind::extends, "Extends", "extends", false, "Inherits from or implements a class or interface."}},
    {"annotates", {RelKind::annotates, "Annotates", "is about", true, "A note pointing at what it is about."}},
    {"implements",
     {RelKind::implements, "Implements", "implements", true, "A physical table that implements a logical entity."}},
}};

// A new kind needs its enumerator, its row at the same position and a higher kRelKindCount
// together.
static_assert(detail::indexed_in_order(kRows, [](const RelKindRow& r) { return r.descriptor.kind; }),
              "relationship kind rows must follow the enum's order");

constexpr auto kNames = detail::project(kRows, [](const RelKindRow& r) { return r.name; });
constexpr auto kKinds = detail::project(kRows, [](const RelKindRow& r) { return r.descriptor.kind; });
constexpr auto kDescriptors = detail::project(kRows, [](const RelKindRow& r) { return r.descriptor; });
// Keeps each name with its row number, sorted by name, so "annotates" comes first here though its
// row is 19.
constexpr detail::NameIndex kIndex(kNames);
static_assert(kIndex.names_unique(), "relationship kind names must be unique");

// The result is used without a range check, so kind must be a declared enumerator; a cast from an
// arbitrary number could read past the arrays.
constexpr std::size_t index_of(RelKind kind) { return static_cast<std::size_t>(kind); }

} // namespace

// The pointer is never read; its type alone picks this overload among the vocabularies.
std::span<const std::string_view> json_variant_names(const RelKind*) { return kNames; }

std::span<const RelKind> all_rel_kinds() { return kKinds; }

std::string_view name(RelKind kind) { return kNames[index_of(kind)]; }

std::string rel_kind_string(RelKind kind) { return std::string(name(kind)); }

// Matches the whole name byte for byte: "reads" is found with row 3 and becomes RelKind::reads,
// while "Reads", which is the label, gives nullopt.
std::optional<RelKind> find_rel_kind(std::string_view text) {
    auto index = kIndex.find(text);
    if (!index) return std::nullopt;
    return static_cast<RelKind>(*index);
}

base::json::Result<RelKind> rel_kind_from_str(std::string_view text) {
    if (auto kind = find_rel_kind(text)) return *kind;
    // The error is built from the rejected text and the full list of names, in enum order.
    return std::unexpected(base::Error{base::json::unknown_variant(text, kNames)});
}

base::json::Result<RelKind> rel_kind_from_value(const base::json::Value& value) {
    return base::json::from_value<RelKind>(value);
}

// The reference points into a static array, so it stays valid for the whole program.
const RelKindDescriptor& rel_kind_descriptor(RelKind kind) { return kDescriptors[index_of(kind)]; }

std::span<const RelKindDescriptor> rel_kind_descriptors() { return kDescriptors; }

std::string_view rel_kind_label(RelKind kind) { return rel_kind_descriptor(kind).label; }

std::string_view rel_kind_verb(RelKind kind) { return rel_kind_descriptor(kind).verb; }

bool is_dashed(RelKind kind) { return rel_kind_descriptor(kind).dashed; }

} // namespace quav::core::vocabulary
