// Where a record is read from. A record reader pulls values from a Source one at a time; the
// three kinds of input the program reads records from are three Sources:
//   - TextSource: JSON text, read as it is parsed: errors carry " at line L column C", a known
//     key given twice is seen (and refused by the record reader), unknown values are skipped
//     without counting their depth, and nothing but white space may follow the value;
//   - ValueSource: an already parsed Value (command arguments, parsed replies): keys sorted,
//     each once, no positions;
//   - ContentSource: the buffered fields of a tagged record (an edit operation and the records
//     inside it), held as the Value the command layer parsed; differs from ValueSource only in
//     the wording of a few refusals and in accepting a variant by its index.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {

struct RecordDesc;

enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

enum class Path : std::uint8_t { text, content, value };

// One scalar taken out of the input.
struct Scalar {
    Kind kind = Kind::null;
    bool boolean = false;
    std::uint64_t unsigned_integer = 0;
    std::int64_t signed_integer = 0;
    double floating = 0;
    std::string string;
};

// How an error describes the value it found: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map. Texts over 32 bytes are not echoed.
[[nodiscard]] std::string describe(const Scalar& found);
[[nodiscard]] std::string describe(Kind container); // "sequence" or "map"

// "invalid type: {found}, expected {expected}"
[[nodiscard]] std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
[[nodiscard]] std::string invalid_value(std::string_view found, std::string_view expected);
// "unknown variant `x`, expected one of `a`, `b`, `c`" (one name: "expected `a`"; two names:
// "expected `a` or `b`"; none: "there are no variants").
[[nodiscard]] std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// The same without the name given, for records that carry secrets: "unknown variant, expected ...".
[[nodiscard]] std::string unknown_variant_unquoted(std::span<const std::string_view> names);

class Source {
public:
    virtual ~Source() = default;

    [[nodiscard]] virtual Path path() const = 0;

    // The kind of the next value, without taking it. On text this is where a value that does
    // not start ("expected value") or an end of input is refused.
    [[nodiscard]] virtual Result<Kind> peek() = 0;
    // Takes the next value, which must be a scalar (null, boolean, number or string).
    [[nodiscard]] virtual Result<Scalar> scalar() = 0;

    // Takes the opening bracket of the next value, which must be an array; counts one level.
    [[nodiscard]] virtual Result<void> enter_array() = 0;
    // Before each element: true when one follows, false when the array ended (and is left).
    [[nodiscard]] virtual Result<bool> next_element() = 0;

    [[nodiscard]] virtual Result<void> enter_object() = 0;
    // The next member's key, or nullopt when the object ended (and is left).
    [[nodiscard]] virtual Result<std::optional<std::string>> next_key() = 0;
    // The same key seen through a view, which holds until the next key is asked for: a record
    // reader only looks its keys up, and a text key kept whole cost a copy per member.
    [[nodiscard]] virtual Result<std::optional<std::string_view>> next_key_view();

    // Takes the next value, which peek() found to be a string, into `out` in place of what it
    // held: the record readers fill their members without a Scalar to carry the text.
    [[nodiscard]] virtual Result<void> take_string(std::string& out);
    // Takes the next value, which must be a string (any other kind is refused as the wrong type,
    // "a string"), seen through a view that holds until the next value is taken. The model's
    // pooled and compact texts keep copies of their own: a string made or filled on the way
    // copied every name of a document once more, and a peek before the take was a second call
    // per value.
    [[nodiscard]] virtual Result<std::string_view> take_string_view();

    // Inside an array: takes its next elements while each is a string or null, appending them to
    // `out` (null as none). True when it stopped before an element of another kind, which is
    // then the next value (taken as after next_element); false when the array ended and is left.
    // A statement's result rows are millions of such cells, and a Scalar for each was most of
    // their reading.
    [[nodiscard]] virtual Result<bool> take_texts_or_nulls(std::vector<std::optional<std::string>>& out);

    // Takes one whole value of any kind and drops it; nesting is not counted.
    [[nodiscard]] virtual Result<void> skip() = 0;

    // Reads the next value, which peek() found to be an object, as the members of a record by
    // its table, under the record reader's rules for the map form (record.hpp). Each key passed
    // through its own virtual call and a result in memory, and for a large document that was
    // more than the look-up of the key in the table: a source that walks text it can check
    // itself reads the whole loop inside.
    [[nodiscard]] virtual Result<void> read_map_form(const RecordDesc& desc, void* record);

    // Inside an array whose expected elements were all read: refuses what is left. Text says
    // "trailing characters", a parsed value "invalid length {n}, expected fewer elements in
    // array", buffered content "invalid length {n}, expected {fields} elements in sequence".
    [[nodiscard]] virtual Error too_many_elements(std::size_t expected_count) = 0;

    // An error at the place where reading stopped.
    [[nodiscard]] virtual Error error(std::string message) const = 0;
    // An error about the next value, which was looked at but not taken.
    [[nodiscard]] virtual Error error_at_next(std::string message) const { return error(std::move(message)); }

    // Takes the next value as an invalid-type error: describes it and names `expected`.
    [[nodiscard]] Error wrong_type(std::string_view expected);

    // Reads the name of a unit variant (a vocabulary word) by this path's string-or-object rule
    // and checks it against `names`; returns its index.
    [[nodiscard]] virtual Result<std::size_t> variant(std::span<const std::string_view> names);

    // A source over records that carry secrets describes a wrong value by its kind alone
    // ("a string", "an integer"), never by what it holds.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    [[nodiscard]] bool quiet() const { return quiet_; }
    [[nodiscard]] std::string describe_found(const Scalar& found) const;

private:
    bool quiet_ = false;
    std::string key_;  // the key next_key_view shows, for sources that hand keys out whole
    std::string text_; // the string take_string_view shows, for sources that hand strings out whole
};

// Reads one whole text; after the caller's record call `finish()` to refuse trailing input.
class TextSource final : public Source {
public:
    explicit TextSource(std::string_view text);
    ~TextSource() override;

    [[nodiscard]] Path path() const override { return Path::text; }
    [[nodiscard]] Result<Kind> peek() override;
    [[nodiscard]] Result<Scalar> scalar() override;
    [[nodiscard]] Result<void> enter_array() override;
    [[nodiscard]] Result<bool> next_element() override;
    [[nodiscard]] Result<void> enter_object() override;
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<std::optional<std::string_view>> next_key_view() override;
    [[nodiscard]] Result<void> skip() override;
    [[nodiscard]] Error too_many_elements(std::size_t expected_count) override;
    [[nodiscard]] Error error(std::string message) const override;
    [[nodiscard]] Error error_at_next(std::string message) const override;

    // Only white space may follow: otherwise "trailing characters".
    [[nodiscard]] Result<void> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The fast path of the text reader, for the common case of a valid text: reads the text with
// simdjson, calls `read` with a Source over its value (a Source that only refuses, without
// words or places) and returns true when `read` succeeded, the text was valid throughout and
// only white space followed the value. On false the caller reads the text again with a
// TextSource, whose result stands: the two agree on every text both accept.
using TextReader = bool (*)(Source& source, void* context);
[[nodiscard]] bool read_valid_text(std::string_view text, TextReader read, void* context);

// Reads a parsed Value (ValueSource) or buffered content (ContentSource). The value must
// outlive the source.
class TreeSource : public Source {
public:
    TreeSource(const Value& root, Path path);
    ~TreeSource() override;

    [[nodiscard]] Path path() const override { return path_; }
    [[nodiscard]] Result<Kind> peek() override;
    [[nodiscard]] Result<Scalar> scalar() override;
    [[nodiscard]] Result<void> enter_array() override;
    [[nodiscard]] Result<bool> next_element() override;
    [[nodiscard]] Result<void> enter_object() override;
    [[nodiscard]] Result<std::optional<std::string>> next_key() override;
    [[nodiscard]] Result<std::string_view> take_string_view() override;
    [[nodiscard]] Result<void> skip() override;
    [[nodiscard]] Error too_many_elements(std::size_t expected_count) override;
    [[nodiscard]] Error error(std::string message) const override;

    // The value the next read takes (for readers that look before they read, such as a tag).
    [[nodiscard]] const Value* current() const;

    // Buffered content and parsed values take a unit variant as a string or as an object of one
    // key; they word their refusals as "string or map" and "map with a single key".
    [[nodiscard]] Result<std::size_t> variant(std::span<const std::string_view> names) override;

private:
    struct Frame;
    Path path_;
    const Value* next_ = nullptr;
    std::unique_ptr<std::vector<Frame>> frames_;
};

class ValueSource final : public TreeSource {
public:
    explicit ValueSource(const Value& root) : TreeSource(root, Path::value) {}
};

class ContentSource final : public TreeSource {
public:
    explicit ContentSource(const Value& root) : TreeSource(root, Path::content) {}
};

} // namespace quav::base::json
