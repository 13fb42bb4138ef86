/*
 * Serves an already parsed tree through the reader's pull-style calls. `next_` points at the value
 * due to be read, null when there is none, and `frames_` stacks the open containers with the
 * position reached in each. Entering a container pushes a frame and clears `next_`; asking for the
 * next element or key points it at a child, and reading or skipping that child clears it again.
 * The tree is borrowed, so it must stay alive and unchanged while it is read.
 */
#include "base/json/source.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <vector>

namespace quav::base::json {

// `index` is the position in an array and `member` the one in an object; a frame uses just the one
// that fits its container.
struct TreeSource::Frame {
    const Value* container = nullptr;
    std::size_t index = 0;
    Value::object_t::const_iterator member;
};

TreeSource::TreeSource(const Value& root, Path path)
    : path_(path), next_(&root), frames_(std::make_unique<std::vector<Frame>>()) {}

// Defined here because destroying the vector of frames needs `Frame` complete.
TreeSource::~TreeSource() = default;

const Value* TreeSource::current() const { return next_; }

Error TreeSource::error(std::string message) const { return Error{std::move(message)}; }

namespace {

Kind kind_of(const Value& v) {
    switch (v.type()) {
    case Value::value_t::boolean: return Kind::boolean;
    case Value::value_t::number_unsigned: return Kind::unsigned_integer;
    case Value::value_t::number_integer: return Kind::signed_integer;
    case Value::value_t::number_float: return Kind::floating;
    case Value::value_t::string: return Kind::string;
    case Value::value_t::array: return Kind::array;
    case Value::value_t::object: return Kind::object;
    // Binary and discarded values also land here and read as null.
    default: return Kind::null;
    }
}

} // namespace

Result<Kind> TreeSource::peek() {
    if (next_ == nullptr) return std::unexpected(error("no value to read here"));
    return kind_of(*next_);
}

Result<Scalar> TreeSource::scalar() {
    if (next_ == nullptr) return std::unexpected(error("no value to read here"));
    const Value& v = *next_;
    Scalar out;
    out.kind = kind_of(v);
    switch (out.kind) {
    case Kind::null: break;
    case Kind::boolean: out.boolean = v.get<bool>(); break;
    case Kind::unsigned_integer: out.unsigned_integer = v.get<std::uint64_t>(); break;
    case Kind::signed_integer: out.signed_integer = v.get<std::int64_t>(); break;
    case Kind::floating: out.floating = v.get<double>(); break;
    case Kind::string: out.string = v.get_ref<const std::string&>(); break;
    case Kind::array:
    // `next_` is left in place, so the container can still be entered or skipped after this
    // refusal.
    case Kind::object: return std::unexpected(error("expected a scalar value"));
    }
    next_ = nullptr;
    return out;
}

Result<void> TreeSource::enter_array() {
    if (next_ == nullptr || !next_->is_array()) return std::unexpected(error("expected a sequence"));
    frames_->push_back(Frame{next_, 0, {}});
    next_ = nullptr;
    return {};
}

// Needs an array entered and not yet ended, since the top frame is used unchecked. For [7, 8] the
// calls give 7, then 8, then false, which pops the frame and makes the enclosing container current
// again.
Result<bool> TreeSource::next_element() {
    Frame& frame = frames_->back();
    const auto& items = frame.container->get_ref<const Value::array_t&>();
    if (frame.index < items.size()) {
        next_ = &items[frame.index++];
        return true;
    }
    frames_->pop_back();
    next_ = nullptr;
    return false;
}

Result<void> TreeSource::enter_object() {
    if (next_ == nullptr || !next_->is_object()) return std::unexpected(error("expected a map"));
    frames_->push_back(Frame{next_, 0, next_->get_ref<const Value::object_t&>().begin()});
    next_ = nullptr;
    return {};
}

Result<std::optional<std::string>> TreeSource::next_key() {
    Frame& frame = frames_->back();
    const auto& members = frame.container->get_ref<const Value::object_t&>();
    if (frame.member != members.end()) {
        // The iterator moves on before the value is read, so a nested container resumes at the
        // following member once its own frame is popped.
        const auto& [key, value] = *frame.member++;
        next_ = &value;
        return std::optional<std::string>{key};
    }
    frames_->pop_back();
    next_ = nullptr;
    return std::optional<std::string>{};
}

// The string is the parsed value's own, which outlives the source.
Result<std::string_view> TreeSource::take_string_view() {
    if (next_ == nullptr || !next_->is_string()) return Source::take_string_view();
    const std::string& text = next_->get_ref<const std::string&>();
    next_ = nullptr;
    return std::string_view(text);
}

// No walk through the value is needed: the parent's frame already stands past it.
Result<void> TreeSource::skip() {
    if (next_ == nullptr) return std::unexpected(error("no value to read here"));
    next_ = nullptr;
    return {};
}

Error TreeSource::too_many_elements(std::size_t expected_count) {
    // The container's full size, however many elements were read; its frame must still be open.
    const std::size_t length = frames_->back().container->size();
    if (path_ == Path::value) return error(fmt::format("invalid length {}, expected fewer elements in array", length));
    return error(fmt::format("invalid length {}, expected {} elements in sequence", length, expected_count));
}

// With names "a" and "b", both "b" and {"b": null} give 1, while {"b": 3} is refused.
Result<std::size_t> TreeSource::variant(std::span<const std::string_view> names) {
    if (next_ == nullptr) return std::unexpected(error("no value to read here"));
    const Value& v = *next_;
    auto find = [&](const std::string& name) -> Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        return std::unexpected(error(quiet() ? unknown_variant_unquoted(names) : unknown_variant(name, names)));
    };
    if (v.is_string()) {
        next_ = nullptr;
        return find(v.get_ref<const std::string&>());
    }
    if (!v.is_object()) return std::unexpected(wrong_type("string or map"));
    // This also guarantees the member that `begin()` is dereferenced for below.
    if (v.size() != 1) return std::unexpected(error(invalid_value("map", "map with a single key")));
    const auto& [name, inner] = *v.get_ref<const Value::object_t&>().begin();
    auto index = find(name);
    // An unknown name is reported ahead of a wrong payload.
    if (!index) return index;
    // Buffered content also takes an empty object as a unit's value; a parsed value only null.
    const bool unit = inner.is_null() || (path_ == Path::content && inner.is_object() && inner.empty());
    if (!unit) {
        // After this refusal the reader stands on the inner value, not on the map.
        next_ = &inner;
        return std::unexpected(wrong_type(path_ == Path::content ? "unit variant" : "unit"));
    }
    next_ = nullptr;
    return index;
}

} // namespace quav::base::json
