#include "core/edit/op_reader.hpp"

#include "base/json/content.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/edit/feature_table.hpp"
#include "core/edit/op_fields.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::edit {

namespace {

using base::json::Kind;
using base::json::Path;
using base::json::Result;
using base::json::Value;

constexpr std::string_view kTag = "op";
constexpr std::string_view kExpecting = "internally tagged enum Op";

// Buffered content that knows how deep in the whole JSON value the operation it reads stands:
// 1 for the operation handed to a command, two more (the member object inside the `ops` array)
// for each batch around it.
class OpContentSource final : public base::json::TreeSource {
public:
    OpContentSource(const Value& root, std::size_t level) : TreeSource(root, Path::content), level_(level) {}
    [[nodiscard]] std::size_t level() const { return level_; }

private:
    std::size_t level_;
};

Result<Op> read_fields(const Value& fields, OpKind kind, std::size_t level) {
    Op op = make_op(kind);
    OpContentSource source(fields, level);
    TRY(base::json::read_record(source, op_fields(kind), op_fields_address(op)));
    return op;
}

// A transform may refuse a form or a value before its record is read.
Result<void> check_value(const Value& value, OpKind kind, OpForm form, std::size_t level) {
    const Transform* transform = feature_table().transforms[static_cast<std::size_t>(kind)];
    if (transform == nullptr) return {};
    return transform->check_value(value, form, level);
}

Result<OpKind> read_kind(const Value& object) {
    const std::size_t index = TRY(
        base::json::read_tag(object, kTag, json_variant_names(static_cast<const OpKind*>(nullptr)), kExpecting));
    return static_cast<OpKind>(index);
}

// The array form: the tag, then the record's fields by position.
Result<Op> read_array_form(const Value& array, std::size_t level) {
    const auto& items = array.get_ref<const Value::array_t&>();
    if (items.empty()) return std::unexpected(base::Error{fmt::format("missing field `{}`", kTag)});
    // The fields are copied out of the array below, and copying a value recurses through it.
    if (nests_deeper_than(array, base::json::kMaxDepth - level)) return std::unexpected(too_deep());
    Value tag_holder = Value::object();
    tag_holder[std::string(kTag)] = items.front();
    const OpKind kind = TRY(read_kind(tag_holder));
    TRY(check_value(array, kind, OpForm::array, level));
    Value fields = Value::array();
    for (std::size_t i = 1; i < items.size(); ++i) fields.push_back(items[i]);
    return read_fields(fields, kind, level);
}

Result<Op> read_at(const Value& value, std::size_t level) {
    if (level >= base::json::kMaxDepth) return std::unexpected(too_deep());
    if (value.is_array()) return read_array_form(value, level);
    const OpKind kind = TRY(read_kind(value));
    TRY(check_value(value, kind, OpForm::object, level));
    return read_fields(value, kind, level);
}

// Takes one whole value out of a source that is not a tree (JSON text), so that its tag can be
// found wherever it stands.
Result<Value> buffer_value(base::json::Source& source, std::size_t depth) {
    const Kind kind = TRY(source.peek());
    if (kind == Kind::array || kind == Kind::object) {
        if (depth + 1 >= base::json::kMaxDepth) return std::unexpected(source.error("recursion limit exceeded"));
    }
    if (kind == Kind::array) {
        TRY(source.enter_array());
        Value array = Value::array();
        while (TRY(source.next_element())) array.push_back(TRY(buffer_value(source, depth + 1)));
        return array;
    }
    if (kind == Kind::object) {
        TRY(source.enter_object());
        Value object = Value::object();
        for (;;) {
            std::optional<std::string> key = TRY(source.next_key());
            if (!key) return object;
            object[*key] = TRY(buffer_value(source, depth + 1));
        }
    }
    return base::json::scalar_value(TRY(source.scalar()));
}

} // namespace

base::Error too_deep() { return base::Error{"recursion limit exceeded"}; }

bool nests_deeper_than(const Value& value, std::size_t limit) {
    std::vector<std::pair<const Value*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [next, depth] = pending.back();
        pending.pop_back();
        if (!next->is_structured()) continue;
        if (depth + 1 > limit) return true;
        for (const Value& child : *next) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

Result<Op> deserialize_op(const Value& value) { return read_at(value, 1); }

Result<std::vector<Op>> read_op_list(base::json::Source& source) {
    const Kind kind = TRY(source.peek());
    if (kind != Kind::array) return std::unexpected(source.wrong_type("a sequence"));
    auto* tree = dynamic_cast<base::json::TreeSource*>(&source);
    if (tree == nullptr) return base::json::Codec<std::vector<Op>>::read(source);
    // The list is a field of the batch's own record, one level below it; its members one more.
    const auto* ours = dynamic_cast<const OpContentSource*>(&source);
    const std::size_t member_level = (ours != nullptr ? ours->level() : 1) + 2;
    TRY(source.enter_array());
    std::vector<Op> ops;
    for (;;) {
        if (!TRY(source.next_element())) return ops;
        const Value* member = tree->current();
        ops.push_back(TRY(read_at(*member, member_level)));
        TRY(source.skip());
    }
}

void write_op(base::json::Writer& writer, const Op& op) {
    const OpKind kind = op.kind();
    const base::json::RecordDesc& desc = op_fields(kind);
    const void* record = op_fields_address(op);
    writer.begin_object();
    writer.key(kTag);
    writer.string(op_tag(kind));
    for (const base::json::FieldEntry& field : desc.fields) {
        writer.key(field.key);
        field.write(writer, record);
    }
    writer.end_object();
}

} // namespace quav::core::edit

namespace quav::base::json {

Result<core::edit::Op> Codec<core::edit::Op>::read(Source& source) {
    if (auto* tree = dynamic_cast<TreeSource*>(&source)) {
        const Value* value = tree->current();
        if (value == nullptr) return std::unexpected(source.error("no value to read here"));
        auto op = core::edit::deserialize_op(*value);
        if (!op) return op;
        TRY(source.skip());
        return op;
    }
    const Value buffered = TRY(core::edit::buffer_value(source, 0));
    return core::edit::deserialize_op(buffered);
}

} // namespace quav::base::json
