#include "base/json/parse.hpp"

#include "base/json/source.hpp"

#include <nlohmann/json.hpp>

namespace quav::base::json {

// Recursion is bounded: the source refuses to enter more than kMaxDepth levels.
Result<Value> read_value(Source& source) {
    auto kind = source.peek();
    if (!kind) return std::unexpected(std::move(kind).error());
    switch (*kind) {
    case Kind::array: {
        TRY(source.enter_array());
        Value out = Value::array();
        for (;;) {
            auto more = source.next_element();
            if (!more) return std::unexpected(std::move(more).error());
            if (!*more) return out;
            auto item = read_value(source);
            if (!item) return item;
            out.get_ref<Value::array_t&>().push_back(std::move(*item));
        }
    }
    case Kind::object: {
        TRY(source.enter_object());
        Value out = Value::object();
        auto& members = out.get_ref<Value::object_t&>();
        for (;;) {
            auto key = source.next_key();
            if (!key) return std::unexpected(std::move(key).error());
            if (!*key) return out;
            auto item = read_value(source);
            if (!item) return item;
            members.insert_or_assign(std::move(**key), std::move(*item));
        }
    }
    default: break;
    }
    auto scalar = source.scalar();
    if (!scalar) return std::unexpected(std::move(scalar).error());
    switch (scalar->kind) {
    case Kind::boolean: return Value(scalar->boolean);
    case Kind::unsigned_integer: return Value(scalar->unsigned_integer);
    case Kind::signed_integer: return Value(scalar->signed_integer);
    case Kind::floating: return Value(scalar->floating);
    case Kind::string: return Value(std::move(scalar->string));
    default: return Value(nullptr);
    }
}

Result<Value> parse(std::string_view text) {
    TextSource source(text);
    auto value = read_value(source);
    if (!value) return value;
    TRY(source.finish());
    return value;
}

} // namespace quav::base::json
