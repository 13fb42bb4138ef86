#include "core/schema/schema_composition.hpp"

#include "base/json/full_value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::schema {
namespace {

using base::json::Value;

constexpr std::size_t kNamed = 5;

const Value* member(const Value& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

// The local "$ref"s of a schema that composition follows, in the order it follows them: its own
// "$ref", then those of its "allOf" parts, an inline part's own in its place.
template <class Visit>
void local_refs(const Value& schema, Visit&& visit) {
    struct Open {
        const Value* schema;
        std::size_t part;
    };
    std::vector<Open> open{{&schema, 0}};
    if (const Value* ref = member(schema, "$ref"); ref != nullptr && ref->is_string())
        visit(ref->get_ref<const std::string&>());
    while (!open.empty()) {
        Open& at = open.back();
        const Value* parts = member(*at.schema, "allOf");
        if (parts == nullptr || !parts->is_array() || at.part >= parts->size()) {
            open.pop_back();
            continue;
        }
        const Value& part = (*parts)[at.part++];
        if (const Value* ref = member(part, "$ref"); ref != nullptr && ref->is_string()) {
            visit(ref->get_ref<const std::string&>());
            continue;
        }
        if (!part.is_object()) continue;
        if (const Value* ref = member(part, "$ref"); ref != nullptr && ref->is_string())
            visit(ref->get_ref<const std::string&>());
        open.push_back({&part, 0});
    }
}

std::string_view target_of(std::string_view ref) {
    const auto slash = ref.rfind('/');
    return slash == std::string_view::npos ? ref.substr(1) : ref.substr(slash + 1);
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

} // namespace

struct Composition::State {
    const Value& definitions;
    CompositionNotes& notes;
    std::vector<const Value*> values;
    std::unordered_map<const Value*, std::size_t> index_of;
    // The component of definitions that name each other (directly or through others) each is in,
    // and how many of the names on the path of the walk under way denote one of its definitions.
    std::vector<std::size_t> component;
    std::vector<std::size_t> on_path;
    std::vector<std::optional<ComposedProperties>> composed;
    std::unordered_set<std::string> cycles_met;
    std::size_t steps = 0;

    State(const Value& given, CompositionNotes& notes_to) : definitions(given), notes(notes_to) {}

    std::size_t index(std::string_view name) const {
        const Value* definition = member(definitions, name);
        if (definition == nullptr) return kNone;
        const auto found = index_of.find(definition);
        return found == index_of.end() ? kNone : found->second;
    }

    bool spent() {
        if (steps <= kMostSteps) return false;
        notes.stopped_after = kMostSteps;
        return true;
    }

    // The definitions split into components (Tarjan's, with a stack of its own), each component
    // composed as it closes: every definition it names outside itself is in a component closed
    // before it, so its composition is there to be taken whole.
    void compose_all() {
        const std::size_t count = values.size();
        std::vector<std::vector<std::size_t>> names(count);
        for (std::size_t i = 0; i < count; ++i) {
            local_refs(*values[i], [&](std::string_view ref) {
                if (!ref.starts_with('#')) return;
                if (const std::size_t target = index(target_of(ref)); target != kNone) names[i].push_back(target);
            });
        }
        component.assign(count, kNone);
        composed.assign(count, std::nullopt);
        std::vector<std::size_t> order(count, kNone);
        std::vector<std::size_t> low(count, 0);
        std::vector<bool> stacked(count, false);
        std::vector<std::size_t> stack;
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        std::size_t next = 0;
        for (std::size_t root = 0; root < count; ++root) {
            if (order[root] != kNone) continue;
            const auto open = [&](std::size_t at) {
                order[at] = low[at] = next++;
                stack.push_back(at);
                stacked[at] = true;
                calls.emplace_back(at, 0);
            };
            open(root);
            while (!calls.empty()) {
                auto& [at, edge] = calls.back();
                if (edge < names[at].size()) {
                    const std::size_t to = names[at][edge++];
                    if (order[to] == kNone) {
                        open(to);
                    } else if (stacked[to]) {
                        low[at] = std::min(low[at], order[to]);
                    }
                    continue;
                }
                const std::size_t closed = at;
                calls.pop_back();
                if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[closed]);
                if (low[closed] != order[closed]) continue;
                // The component's members are the top of the stack, down to the one that closed it:
                // found from the top, as a chain of 100,000 stacks them all.
                auto first = stack.end();
                while (*(first - 1) != closed) --first;
                --first;
                const std::vector<std::size_t> members(first, stack.end());
                stack.erase(first, stack.end());
                const std::size_t id = on_path.size();
                on_path.push_back(0);
                for (std::size_t member_at : members) {
                    stacked[member_at] = false;
                    component[member_at] = id;
                }
                // In the order first met, as the walks met the cycles they name.
                for (std::size_t member_at : members) composed[member_at] = walk(keys[member_at], *values[member_at]);
            }
        }
    }

    std::vector<std::string_view> keys;

    // Per definition: where on the path of the walk under way a name that denotes it first
    // stands, and the walk that last read it (a definition two parts share gives its properties
    // once).
    std::vector<std::size_t> first_on_path;
    std::vector<std::size_t> read_in;
    std::size_t walks = 0;

    ComposedProperties walk(std::string_view root_name, const Value& root) {
        struct Frame {
            std::string_view name;
            const Value* schema;
            // The definition the frame reads, and the one its name denotes: the same, or for a
            // root or an inline part named like a definition, that definition.
            std::size_t definition = kNone;
            std::size_t denotes = kNone;
            std::size_t part = 0;
            bool entered = false;
        };
        if (first_on_path.size() != values.size()) {
            first_on_path.assign(values.size(), kNone);
            read_in.assign(values.size(), 0);
        }
        const std::size_t walk_id = ++walks;
        ComposedProperties out;
        std::unordered_set<std::string> taken;
        std::deque<std::string> inline_names;
        std::vector<Frame> frames;
        // Names on the path that are a definition's but stand for another schema (a root or an
        // inline part named like one): a cycle back to such a name is found by the name, so
        // nothing is taken whole while one is on the path.
        std::size_t borrowed_names = 0;
        frames.push_back({.name = root_name, .schema = &root, .denotes = index(root_name)});
        if (const auto found = index_of.find(&root); found != index_of.end() && found->second == frames[0].denotes)
            frames[0].definition = found->second;

        const auto take = [&](const std::string& key, const Value* property) {
            if (taken.insert(key).second) out.properties.emplace_back(key, property);
        };
        const auto cycle_back = [&](std::size_t from, std::string_view target) {
            constexpr std::size_t kShown = 4;
            const std::size_t length = frames.size() - from;
            std::string cycle;
            for (std::size_t i = from; i < frames.size(); ++i) {
                if (length > kShown + 2 && i == from + kShown) {
                    cycle += "… → ";
                    i = frames.size() - 1;
                }
                cycle += std::string(frames[i].name) + " → ";
            }
            cycle += target;
            // A long ring by its first few names and its last, with its length: one of 50,000
            // definitions is met from each of them, and written whole it took the ring's square.
            if (length > kShown + 2) cycle += fmt::format(" ({} definitions)", length);
            if (cycles_met.insert(cycle).second) notes.cycles.push_back(std::move(cycle));
        };
        // The walk goes into the definition a "$ref" names, or takes its composition whole.
        const auto follow = [&](const std::string& ref) {
            if (!ref.starts_with('#')) {
                if (notes.external.size() < kNamed) notes.external.insert(ref);
                return;
            }
            const std::string_view target = target_of(ref);
            const std::size_t at = index(target);
            if (at == kNone) return;
            if (first_on_path[at] != kNone) return cycle_back(first_on_path[at], target);
            if (read_in[at] == walk_id) return;
            read_in[at] = walk_id;
            ++steps;
            if (spent()) return;
            if (composed[at] && on_path[component[at]] == 0 && borrowed_names == 0) {
                steps += composed[at]->properties.size();
                for (const auto& [key, property] : composed[at]->properties) take(key, property);
                out.required.insert(composed[at]->required.begin(), composed[at]->required.end());
                return;
            }
            frames.push_back({.name = keys[at], .schema = values[at], .definition = at, .denotes = at});
        };

        while (!frames.empty()) {
            const std::size_t top = frames.size() - 1;
            if (!frames[top].entered) {
                Frame& frame = frames[top];
                frame.entered = true;
                if (frame.denotes != kNone) {
                    if (first_on_path[frame.denotes] == kNone) first_on_path[frame.denotes] = top;
                    if (component[frame.denotes] != kNone) ++on_path[component[frame.denotes]];
                    if (frame.definition != frame.denotes) ++borrowed_names;
                }
                const Value& schema = *frame.schema;
                if (const Value* properties = member(schema, "properties");
                    properties != nullptr && properties->is_object()) {
                    for (const auto& [key, property] : properties->items()) take(key, &property);
                }
                if (const Value* required = member(schema, "required"); required != nullptr && required->is_array()) {
                    for (const auto& item : *required)
                        if (item.is_string()) out.required.insert(item.get<std::string>());
                }
                if (const Value* ref = member(schema, "$ref"); ref != nullptr && ref->is_string()) {
                    follow(ref->get_ref<const std::string&>());
                    continue;
                }
            }
            const Value* parts = member(*frames[top].schema, "allOf");
            if (parts != nullptr && parts->is_array() && frames[top].part < parts->size()) {
                const std::size_t index_in = frames[top].part++;
                const Value& part = (*parts)[index_in];
                if (const Value* ref = member(part, "$ref"); ref != nullptr && ref->is_string()) {
                    follow(ref->get_ref<const std::string&>());
                } else if (part.is_object()) {
                    inline_names.push_back(fmt::format("{} allOf {}", frames[top].name, index_in + 1));
                    frames.push_back(
                        {.name = inline_names.back(), .schema = &part, .denotes = index(inline_names.back())});
                }
                continue;
            }
            const Frame& done = frames[top];
            if (done.denotes != kNone) {
                if (first_on_path[done.denotes] == top) first_on_path[done.denotes] = kNone;
                if (component[done.denotes] != kNone) --on_path[component[done.denotes]];
                if (done.definition != done.denotes) --borrowed_names;
            }
            if (done.definition == kNone && top > 0) inline_names.pop_back();
            frames.pop_back();
        }
        return out;
    }
};

Composition::Composition(const Value& definitions, CompositionNotes& notes)
    : state_(std::make_unique<State>(definitions, notes)) {
    if (definitions.is_object()) {
        for (const auto& [key, value] : definitions.items()) {
            state_->index_of.emplace(&value, state_->values.size());
            state_->values.push_back(&value);
            state_->keys.push_back(key);
        }
    }
    state_->compose_all();
}

Composition::~Composition() = default;

ComposedProperties Composition::composed(std::string_view name, const Value& schema) {
    if (const auto found = state_->index_of.find(&schema); found != state_->index_of.end()) {
        if (const auto& kept = state_->composed[found->second]) return *kept;
    }
    return state_->walk(name, schema);
}

std::size_t external_refs(const Value& value, std::set<std::string, std::less<>>& kept, std::size_t most) {
    std::size_t count = 0;
    std::vector<const Value*> pending{&value};
    while (!pending.empty()) {
        const Value* at = pending.back();
        pending.pop_back();
        if (at->is_array()) {
            for (const auto& item : *at) pending.push_back(&item);
            continue;
        }
        if (!at->is_object()) continue;
        for (const auto& [key, item] : at->items()) {
            if (key == "$ref" && item.is_string()) {
                const std::string& text = item.get_ref<const std::string&>();
                if (text.starts_with('#')) continue;
                ++count;
                if (kept.size() < most) kept.insert(text);
                continue;
            }
            pending.push_back(&item);
        }
    }
    return count;
}

std::vector<std::string> composition_notes(const CompositionNotes& notes, std::size_t external_count) {
    static_assert(Composition::kMostSteps == 1'000'000, "the note below names the cap");
    std::vector<std::string> out;
    if (!notes.cycles.empty()) {
        std::string named;
        for (std::size_t i = 0; i < notes.cycles.size() && i < kNamed; ++i)
            named += (i == 0 ? "" : "; ") + notes.cycles[i];
        out.push_back(fmt::format("{} $ref cycle(s) lead back to a definition already being read ({}{}): each "
                                  "definition's properties were read once and the cycle not followed further.",
                                  notes.cycles.size(), named, notes.cycles.size() > kNamed ? "; …" : ""));
    }
    if (notes.stopped_after > 0)
        out.emplace_back("Stopped following $ref and allOf after 1,000,000 steps: the definitions composed after "
                         "that have only the properties reached before.");
    if (external_count > 0) {
        std::string named;
        for (const auto& ref : notes.external) named += (named.empty() ? "" : ", ") + ref;
        out.push_back(fmt::format("{} $ref(s) point into other files ({}{}): those files are not read, so the "
                                  "columns they type keep their names without the referenced type's columns.",
                                  external_count, named, external_count > notes.external.size() ? ", …" : ""));
    }
    return out;
}

} // namespace quav::core::schema
