#include "base/json/parse.hpp"

#include "base/json/source.hpp"

#include <nlohmann/json.hpp>

namespace quav::base::json {

// Recursion is bounded: the source refuses to enter more than kMaxDepth levels.
Result<Value> read_value(Source& source) {
    const Kind kind = TRY(source.peek());
    switch (kind) {
    case Kind::array: {
        TRY(source.enter_array());
        Value out = Value::array();
        for (;;) {
            const bool more = TRY(source.next_element());
            if (!more) return out;
            out.get_ref<Value::array_t&>().push_back(TRY(read_value(source)));
        }
    }
    case Kind::object: {
        TRY(source.enter_object());
        Value out = Value::object();
        auto& members = out.get_ref<Value::object_t&>();
        for (;;) {
            auto key = TRY(source.next_key());
            if (!key) return out;
            Value item = TRY(read_value(source));
            members.insert_or_assign(std::move(*key), std::move(item));
        }
    }
    default: break;
    }
    return scalar_value(TRY(source.scalar()));
}

Value scalar_value(Scalar scalar) {
    switch (scalar.kind) {
    case Kind::boolean: return Value(scalar.boolean);
    case Kind::unsigned_integer: return Value(scalar.unsigned_integer);
    case Kind::signed_integer: return Value(scalar.signed_integer);
    case Kind::floating: return Value(scalar.floating);
    case Kind::string: return Value(std::move(scalar.string));
    default: return Value(nullptr);
    }
}

Result<Value> parse(std::string_view text) {
    // The SIMD index reads a valid text several times faster than the tokenizer, which takes a
    // character at a time (a command's 17 MB of diagram text took it 0.4 s); only a text the index
    // refuses is read again the other way, for the refusal's wording and place.
    Value fast;
    const auto read_fast = [](Source& source, void* out) {
        auto value = read_value(source);
        if (!value) return false;
        *static_cast<Value*>(out) = std::move(*value);
        return true;
    };
    if (read_valid_text(text, read_fast, &fast)) return fast;
    TextSource source(text);
    auto value = read_value(source);
    if (!value) return value;
    TRY(source.finish());
    return value;
}

} // namespace quav::base::json
