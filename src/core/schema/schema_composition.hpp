// The properties a JSON Schema or OpenAPI definition has once its composition is followed: its
// own, then those of each "allOf" part in order (an inline part, or the definition a local
// "$ref" names), and for a definition that is only a "$ref" those of the one it names. A name
// met twice keeps its first reading. A "$ref" that leads back to a definition being read (A's
// allOf names B, B's names A) is followed once; a "$ref" into another file is not followed.
// Both are counted for the reader's notes.
//
// Every definition is composed once: what a definition it names composes to is kept and taken
// whole, so a chain of definitions each only a "$ref" to the next reads in time proportional to
// its length, where composing each definition anew walked the rest of the chain from it (its
// square, and a machine stack as deep as the chain). The walks keep their own stack.
#pragma once

#include "base/json/value.hpp"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::schema {

struct ComposedProperties {
    std::vector<std::pair<std::string, const base::json::Value*>> properties;
    std::set<std::string, std::less<>> required;
};

// What composition met while reading definitions, for one note per kind.
struct CompositionNotes {
    // "A → B → A", one per cycle met, in the order met.
    std::vector<std::string> cycles;
    std::set<std::string, std::less<>> external;
    // The steps composition gave up after, or 0 when it read everything.
    std::size_t stopped_after = 0;
};

// The definitions of one document composed. `definitions` is the object of named definitions
// local "$ref"s point into ("#/$defs/X", "#/definitions/X", "#/components/schemas/X" all name X
// there); it must outlive this.
class Composition {
public:
    Composition(const base::json::Value& definitions, CompositionNotes& notes);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // The properties of `schema`: one of the definitions (its own entry) or another schema, such
    // as a document's root, named `name` in the notes.
    [[nodiscard]] ComposedProperties composed(std::string_view name, const base::json::Value& schema);

    // The most steps (definitions entered and composed properties taken) composing one document
    // may take: a ring of a few thousand definitions that each name the next composes each to the
    // whole ring, as many steps as the square of the ring.
    static constexpr std::size_t kMostSteps = 1'000'000;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every "$ref" text of the value that points outside it (not starting with "#"), up to `most`
// kept; the count of all of them.
std::size_t external_refs(const base::json::Value& value, std::set<std::string, std::less<>>& kept, std::size_t most);

// The notes a reader gives for what composition met: the cycles and the references into other
// files, each kind in one note naming the first few.
[[nodiscard]] std::vector<std::string> composition_notes(const CompositionNotes& notes, std::size_t external_count);

} // namespace quav::core::schema
