// Records as declarative field tables, read from any Source and written by the one Writer.
//
// A record type declares, next to itself, one function found by argument-dependent lookup:
//
//     const json::RecordDesc& json_record(const Element*);
//
// whose table lists the record's keys in declaration order, each with its member, whether it
// is required, and when the writer leaves it out:
//
//     static const json::RecordDesc desc = json::make_record("Element", {
//         json::field<&Element::id>("id", json::Need::required),
//         json::field<&Element::description>("description", json::Need::defaulted, json::Omit::when_empty),
//     });
//
// A closed vocabulary declares `std::span<const std::string_view> json_variant_names(const E*)`
// (its names in declared order; the enum's values are the indexes).
//
// Reading rules, the same on every path: the map form takes keys in any order, skips unknown
// keys with their values, refuses a known key given twice ("duplicate field `x`") and then the
// first required key not seen ("missing field `x`"); the array form takes the keys by position,
// an absent position taking the key's default unless the key has none ("invalid length {n},
// expected struct X with N elements"). A record starts from its default-constructed value, so
// the defaults are the member initialisers.
#pragma once

#include "base/json/error.hpp"
#include "base/json/source.hpp"
#include "base/json/text_map.hpp"
#include "base/json/writer.hpp"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quav::base::json {

enum class Need : std::uint8_t {
    required,  // absent: "missing field"; short array: "invalid length"
    optional,  // absent from an object: none; must still stand in the array form
    defaulted, // absent anywhere: keeps the member's initial value
};

enum class Omit : std::uint8_t {
    never,      // always written
    when_empty, // text, list, map or store with nothing in it
    when_none,  // optional without a value
    when_true,  // a boolean whose default is true: written only when false
};

struct FieldEntry {
    std::string_view key;
    Need need = Need::required;
    Omit omit = Omit::never;
    Result<void> (*read)(Source&, void* record) = nullptr;
    void (*write)(Writer&, const void* record) = nullptr;
    bool (*written)(const void* record) = nullptr;
    KeyLiteral key_literal; // the key quoted ahead, filled by make_record
    // For members a string value is read into whole (texts, vocabulary words, either optional):
    // puts the string, seen where it stands, into the member as `read` would, false when the
    // member refuses it. A source that sees its strings in place fills them without a call
    // through itself per value.
    bool (*from_string)(void* record, std::string_view text) = nullptr;
};

struct RecordDesc {
    std::string_view name;
    std::vector<FieldEntry> fields;
    std::string expecting;  // "struct Element"
    std::string array_form; // "struct Element with 10 elements"
    bool quiet = false;     // carries secrets: wrong values are described by kind alone
    std::uint64_t required = 0; // bit i set when fields[i] is Need::required
};

RecordDesc make_record(std::string_view name, std::initializer_list<FieldEntry> fields);
// A record that carries secrets: it and everything read inside it tell wrong values by kind.
RecordDesc make_quiet_record(std::string_view name, std::initializer_list<FieldEntry> fields);

[[nodiscard]] Result<void> read_record(Source& source, const RecordDesc& desc, void* record);
void write_record(Writer& writer, const RecordDesc& desc, const void* record);

// ---- codecs: how one value kind is read and written ------------------------------------------
//
// A codec reads with `read`, which returns the value. Some also read in place with
// `read_into(source, out)`, which leaves in `out` what `read` would have returned: texts and
// lists replace what `out` held, a record fills an `out` fresh from its default construction.
// Reading a large document in place makes each record once, where moving it out of every
// result on its way up cost more than reading it. A codec that reads a string value whole also
// has `from_string(text, out)`, which puts in `out` what `read` returns when the next value is
// that string, or returns false where `read` refuses it.

template <class T>
struct Codec;

template <class T>
concept Record = requires(const T* p) {
    { json_record(p) } -> std::same_as<const RecordDesc&>;
};

template <class T>
concept Vocabulary = std::is_enum_v<T> && requires(const T* p) {
    { json_variant_names(p) } -> std::same_as<std::span<const std::string_view>>;
};

[[nodiscard]] Result<std::string> read_string(Source& source);
// The same into `out`, in place of what it held.
[[nodiscard]] Result<void> read_string_into(Source& source, std::string& out);
[[nodiscard]] Result<bool> read_bool(Source& source);
[[nodiscard]] Result<double> read_f64(Source& source);
// Range-checked unsigned and signed integers; `type` names the width in errors ("u32", "usize").
[[nodiscard]] Result<std::uint64_t> read_unsigned(Source& source, std::uint64_t max, std::string_view type);
[[nodiscard]] Result<std::int64_t> read_signed(Source& source, std::int64_t min, std::int64_t max,
                                               std::string_view type);
[[nodiscard]] Result<TextMap> read_text_map(Source& source);
// Takes a null if one is next; true when it did.
[[nodiscard]] Result<bool> take_null(Source& source);

template <>
struct Codec<std::string> {
    static Result<std::string> read(Source& s) { return read_string(s); }
    static Result<void> read_into(Source& s, std::string& v) { return read_string_into(s, v); }
    static bool from_string(std::string_view text, std::string& v) {
        v.assign(text);
        return true;
    }
    static void write(Writer& w, const std::string& v) { w.string(v); }
    static bool empty(const std::string& v) { return v.empty(); }
};

template <>
struct Codec<bool> {
    static Result<bool> read(Source& s) { return read_bool(s); }
    static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<double> {
    static Result<double> read(Source& s) { return read_f64(s); }
    static void write(Writer& w, double v) { w.number(v); }
};

template <class T>
    requires std::is_integral_v<T> && (!std::same_as<T, bool>)
struct Codec<T> {
    static constexpr std::string_view type_name() {
        if constexpr (std::is_unsigned_v<T>) {
            if constexpr (sizeof(T) == 1) return "u8";
            else if constexpr (sizeof(T) == 2) return "u16";
            else if constexpr (sizeof(T) == 4) return "u32";
            else return "u64";
        } else {
            if constexpr (sizeof(T) == 4) return "i32";
            else return "i64";
        }
    }
    static Result<T> read(Source& s) {
        if constexpr (std::is_unsigned_v<T>) {
            return static_cast<T>(TRY(read_unsigned(s, std::numeric_limits<T>::max(), type_name())));
        } else {
            return static_cast<T>(
                TRY(read_signed(s, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), type_name())));
        }
    }
    static void write(Writer& w, T v) {
        if constexpr (std::is_unsigned_v<T>) w.number(static_cast<std::uint64_t>(v));
        else w.number(static_cast<std::int64_t>(v));
    }
};

template <>
struct Codec<TextMap> {
    static Result<TextMap> read(Source& s) { return read_text_map(s); }
    static void write(Writer& w, const TextMap& v) {
        w.begin_object();
        for (const auto& [k, value] : v) {
            w.key(k);
            w.string(value);
        }
        w.end_object();
    }
    static bool empty(const TextMap& v) { return v.empty(); }
};

// Maps from text to any value with a codec (counts by name), keys in ascending byte order.
template <class T>
struct Codec<std::map<std::string, T, std::less<>>> {
    static Result<std::map<std::string, T, std::less<>>> read(Source& s) {
        const Kind kind = TRY(s.peek());
        if (kind != Kind::object) return std::unexpected(s.wrong_type("a map"));
        TRY(s.enter_object());
        std::map<std::string, T, std::less<>> out;
        for (;;) {
            auto key = TRY(s.next_key());
            if (!key) return out;
            T value = TRY(Codec<T>::read(s));
            out.insert_or_assign(std::move(*key), std::move(value));
        }
    }
    static void write(Writer& w, const std::map<std::string, T, std::less<>>& v) {
        w.begin_object();
        for (const auto& [k, value] : v) {
            w.key(k);
            Codec<T>::write(w, value);
        }
        w.end_object();
    }
    static bool empty(const std::map<std::string, T, std::less<>>& v) { return v.empty(); }
};

template <class T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> read(Source& s) {
        if (TRY(take_null(s))) return std::optional<T>{};
        return std::optional<T>{TRY(Codec<T>::read(s))};
    }
    static bool from_string(std::string_view text, std::optional<T>& v)
        requires requires(T& value) { Codec<T>::from_string(text, value); }
    {
        T value{};
        if (!Codec<T>::from_string(text, value)) return false;
        v = std::move(value);
        return true;
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v) Codec<T>::write(w, *v);
        else w.null();
    }
    static bool empty(const std::optional<T>& v) { return !v.has_value(); }
};

namespace detail {
template <class T>
inline constexpr bool shared_record = false;
template <class T>
inline constexpr bool shared_record<std::shared_ptr<const T>> = true;

// A list of records is read into one list per record type and thread, kept from read to read,
// and then moved into a list of its own length: grown from empty, an element's eight or twenty
// columns cost four or five allocations and a list twice the room it needed, and counting the
// elements first walked every record in the array twice. A list of a type read inside another
// of its type, while the outer one holds the scratch list, grows as it goes.
template <class T>
struct ListScratch {
    std::vector<T> items;
    bool held = false;
};
// Past this many elements the scratch list is let go after the read, so that one long list
// does not keep its room for the thread's life.
inline constexpr std::size_t kScratchKept = 4096;
} // namespace detail

template <class T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> read(Source& s) {
        std::vector<T> out;
        TRY(read_into(s, out));
        return out;
    }
    static Result<void> read_into(Source& s, std::vector<T>& out) {
        const Kind kind = TRY(s.peek());
        if (kind != Kind::array) return std::unexpected(s.wrong_type("a sequence"));
        TRY(s.enter_array());
        out.clear();
        // A list of shared records (the model's elements, lines, views) holds pointers, which
        // grow for less than a move of each into its place.
        if constexpr (detail::shared_record<T>) {
            return read_elements(s, out);
        } else {
            thread_local detail::ListScratch<T> scratch;
            if (scratch.held) return read_elements(s, out);
            scratch.held = true;
            const struct Release {
                detail::ListScratch<T>& scratch;
                ~Release() {
                    if (scratch.items.capacity() > detail::kScratchKept) std::vector<T>().swap(scratch.items);
                    else scratch.items.clear();
                    scratch.held = false;
                }
            } release{scratch};
            TRY(read_elements(s, scratch.items));
            out.assign(std::make_move_iterator(scratch.items.begin()), std::make_move_iterator(scratch.items.end()));
            return {};
        }
    }
    static Result<void> read_elements(Source& s, std::vector<T>& out) {
        for (;;) {
            const bool more = TRY(s.next_element());
            if (!more) return {};
            if constexpr (requires(T& item) { Codec<T>::read_into(s, item); } && std::is_default_constructible_v<T>) {
                TRY(Codec<T>::read_into(s, out.emplace_back()));
            } else {
                out.push_back(TRY(Codec<T>::read(s)));
            }
        }
    }
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const auto& item : v) Codec<T>::write(w, item);
        w.end_array();
    }
    static bool empty(const std::vector<T>& v) { return v.empty(); }
};

// Shared read-only records (the model's lists): read as the record, written through the pointer.
template <class T>
struct Codec<std::shared_ptr<const T>> {
    static Result<std::shared_ptr<const T>> read(Source& s) {
        if constexpr (requires(T& v) { Codec<T>::read_into(s, v); }) {
            auto record = std::make_shared<T>();
            TRY(Codec<T>::read_into(s, *record));
            return std::shared_ptr<const T>(std::move(record));
        } else {
            return std::make_shared<const T>(TRY(Codec<T>::read(s)));
        }
    }
    static void write(Writer& w, const std::shared_ptr<const T>& v) { Codec<T>::write(w, *v); }
};

template <Vocabulary E>
struct Codec<E> {
    static Result<E> read(Source& s) {
        return static_cast<E>(TRY(s.variant(json_variant_names(static_cast<const E*>(nullptr)))));
    }
    // As a word given as a string is read on every path; the words of a refusal are the source's.
    static bool from_string(std::string_view text, E& v) {
        const std::span<const std::string_view> names = json_variant_names(static_cast<const E*>(nullptr));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) {
                v = static_cast<E>(i);
                return true;
            }
        }
        return false;
    }
    static void write(Writer& w, E v) {
        w.string(json_variant_names(static_cast<const E*>(nullptr))[static_cast<std::size_t>(v)]);
    }
};

template <Record R>
struct Codec<R> {
    // Read into the result itself: the record is not moved on the way out, and g++ 12 at -O3
    // no longer takes the strings of a record left behind by that move for unset.
    static Result<R> read(Source& s) {
        Result<R> record{std::in_place};
        TRY(read_into(s, *record));
        return record;
    }
    static Result<void> read_into(Source& s, R& fresh) {
        return read_record(s, json_record(static_cast<const R*>(nullptr)), &fresh);
    }
    static void write(Writer& w, const R& v) { write_record(w, json_record(static_cast<const R*>(nullptr)), &v); }
    static bool empty(const R& v)
        requires requires { json_empty(v); }
    {
        return json_empty(v);
    }
};

// ---- building field tables ---------------------------------------------------------------------

namespace detail {
template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
    using record = R;
    using type = T;
};
} // namespace detail

template <auto Member>
FieldEntry field(std::string_view key, Need need, Omit omit = Omit::never) {
    using R = typename detail::MemberOf<decltype(Member)>::record;
    using T = typename detail::MemberOf<decltype(Member)>::type;
    FieldEntry entry;
    entry.key = key;
    entry.need = need;
    entry.omit = omit;
    // A member that is itself a record may start from an initialiser of its own, so it is read
    // whole and put in; texts and lists are read where they stand.
    entry.read = [](Source& s, void* record) -> Result<void> {
        T& member = static_cast<R*>(record)->*Member;
        if constexpr (!Record<T> && requires { Codec<T>::read_into(s, member); }) {
            return Codec<T>::read_into(s, member);
        } else {
            member = TRY(Codec<T>::read(s));
            return {};
        }
    };
    entry.write = [](Writer& w, const void* record) { Codec<T>::write(w, static_cast<const R*>(record)->*Member); };
    entry.written = [](const void* record) -> bool {
        const T& v = static_cast<const R*>(record)->*Member;
        if constexpr (requires { Codec<T>::empty(v); }) {
            return !Codec<T>::empty(v);
        } else if constexpr (std::same_as<T, bool>) {
            return !v;
        } else {
            return true;
        }
    };
    // Omit::never needs no predicate; the others use the one above (emptiness, none, or false).
    if (omit == Omit::never) entry.written = nullptr;
    if constexpr (requires(T& member, std::string_view text) {
                      { Codec<T>::from_string(text, member) } -> std::same_as<bool>;
                  }) {
        entry.from_string = [](void* record, std::string_view text) {
            return Codec<T>::from_string(text, static_cast<R*>(record)->*Member);
        };
    }
    return entry;
}

// ---- whole reads and writes ----------------------------------------------------------------------

namespace detail {
// The fast path's reader of a T, into the std::optional<T> it is given.
template <class T>
bool read_fast(Source& source, void* out) {
    auto v = Codec<T>::read(source);
    if (!v) return false;
    static_cast<std::optional<T>*>(out)->emplace(std::move(*v));
    return true;
}
} // namespace detail

// The reader that words its refusals, on its own: what the fast path refused, or could not take,
// is read again by it, and its answer stands, its refusal placed.
template <class T>
Result<T> from_text_worded(std::string_view text) {
    TextSource source(text);
    auto v = Codec<T>::read(source);
    if (!v) return v;
    TRY(source.finish());
    return v;
}

// Reads a T from a whole JSON text: white space may surround it, nothing else may follow.
template <class T>
Result<T> from_text(std::string_view text) {
    std::optional<T> fast;
    if (read_valid_text(text, detail::read_fast<T>, &fast)) return std::move(*fast);
    return from_text_worded<T>(text);
}

template <class T>
Result<T> from_value(const Value& value) {
    ValueSource source(value);
    return Codec<T>::read(source);
}

template <class T>
Result<T> from_content(const Value& value) {
    ContentSource source(value);
    return Codec<T>::read(source);
}

template <class T>
void write(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

template <class T>
std::string to_text(const T& value, Layout layout) {
    Writer writer(layout);
    Codec<T>::write(writer, value);
    return writer.take();
}

} // namespace quav::base::json
