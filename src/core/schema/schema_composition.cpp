#include "core/schema/schema_composition.hpp"

#include "base/json/full_value.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::schema {
namespace {

using base::json::Value;

constexpr std::size_t kNamed = 5;

const Value* member(const Value& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

class Composer {
public:
    Composer(const Value& definitions, CompositionNotes& notes) : definitions_(definitions), notes_(notes) {}

    void read(std::string_view name, const Value& schema, ComposedProperties& out) {
        path_.emplace_back(name);
        if (const Value* properties = member(schema, "properties"); properties != nullptr && properties->is_object()) {
            for (const auto& [key, property] : properties->items()) {
                if (std::ranges::find(out.properties, key, &std::pair<std::string, const Value*>::first) ==
                    out.properties.end())
                    out.properties.emplace_back(key, &property);
            }
        }
        if (const Value* required = member(schema, "required"); required != nullptr && required->is_array()) {
            for (const auto& item : *required)
                if (item.is_string()) out.required.insert(item.get<std::string>());
        }
        if (const Value* ref = member(schema, "$ref"); ref != nullptr && ref->is_string()) follow(ref->get<std::string>(), out);
        if (const Value* parts = member(schema, "allOf"); parts != nullptr && parts->is_array()) {
            std::size_t index = 0;
            for (const auto& part : *parts) {
                ++index;
                if (const Value* ref = member(part, "$ref"); ref != nullptr && ref->is_string()) {
                    follow(ref->get<std::string>(), out);
                    continue;
                }
                if (part.is_object()) read(fmt::format("{} allOf {}", name, index), part, out);
            }
        }
        path_.pop_back();
    }

private:
    void follow(const std::string& ref, ComposedProperties& out) {
        if (!ref.starts_with('#')) {
            if (notes_.external.size() < kNamed) notes_.external.insert(ref);
            return;
        }
        const auto slash = ref.rfind('/');
        const std::string target = slash == std::string::npos ? ref.substr(1) : ref.substr(slash + 1);
        const Value* definition = member(definitions_, target);
        if (definition == nullptr) return;
        if (std::ranges::find(path_, target) != path_.end()) {
            std::string cycle;
            for (auto at = std::ranges::find(path_, target); at != path_.end(); ++at) cycle += *at + " → ";
            cycle += target;
            if (std::ranges::find(notes_.cycles, cycle) == notes_.cycles.end()) notes_.cycles.push_back(std::move(cycle));
            return;
        }
        // A definition two parts share (a diamond of allOf) gives its properties once.
        if (!read_.insert(target).second) return;
        read(target, *definition, out);
    }

    const Value& definitions_;
    CompositionNotes& notes_;
    std::vector<std::string> path_;
    std::set<std::string, std::less<>> read_;
};

} // namespace

ComposedProperties composed_properties(std::string_view name, const Value& schema, const Value& definitions,
                                       CompositionNotes& notes) {
    ComposedProperties out;
    Composer(definitions, notes).read(name, schema, out);
    return out;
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
    std::vector<std::string> out;
    if (!notes.cycles.empty()) {
        std::string named;
        for (std::size_t i = 0; i < notes.cycles.size() && i < kNamed; ++i) named += (i == 0 ? "" : "; ") + notes.cycles[i];
        out.push_back(fmt::format("{} $ref cycle(s) lead back to a definition already being read ({}{}): each "
                                  "definition's properties were read once and the cycle not followed further.",
                                  notes.cycles.size(), named, notes.cycles.size() > kNamed ? "; …" : ""));
    }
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
