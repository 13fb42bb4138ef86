/*
 * Reads credentials from a JSON object with named members or from an array that starts with the
 * method. read_credentials finds the method, read_method turns it into an enumerator, and the
 * reader for that variant passes its list of fields to read_texts, which handles both shapes. The
 * first problem found ends the reading with an error. Messages about a wrong value tell its kind
 * or the accepted names, never its contents.
 */
#include "core/edit/credentials.hpp"

#include "base/try.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace quav::core::edit {

namespace {

using base::json::Error;
using base::json::Result;
using base::json::Value;

// read_method casts a position in this list to CredentialMethod, so the names must stay in the
// order of the enumerators.
constexpr std::array<std::string_view, 4> kMethodNames{"profile", "token", "azure_cli", "databricks_cli"};
constexpr std::string_view kTag = "method";

// What a wrong value is, without what it holds.
std::string_view kind_only(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::number_unsigned:
    case Value::value_t::number_integer: return "an integer";
    case Value::value_t::number_float: return "a floating point number";
    case Value::value_t::string: return "a string";
    case Value::value_t::array: return "a sequence";
    case Value::value_t::object: return "a map";
    default: return "a value";
    }
}

Error wrong_type(const Value& found, std::string_view expected) {
    return Error{fmt::format("invalid type: {}, expected {}", kind_only(found), expected)};
}

// For an object `key` finds the member; for an array the place in the field list decides, so
// reordering a variant's fields changes which array items they read.
struct TextField {
    std::string_view key;
    bool required;
};

// One variant's texts, by name from an object or by position after the method from an array,
// in the order of `fields`; none for an optional field left out or null.
template <std::size_t N>
Result<std::array<std::optional<std::string>, N>> read_texts(const Value& value, const std::array<TextField, N>& fields,
                                                             std::string_view variant) {
    std::array<std::optional<std::string>, N> out;
    // Null counts as left out only for an optional field; for a required one it fails as "invalid
    // type: null, expected a string".
    auto take = [&](std::size_t i, const Value& item) -> Result<void> {
        if (item.is_null() && !fields[i].required) return {};
        if (!item.is_string()) return std::unexpected(wrong_type(item, "a string"));
        out[i] = item.get<std::string>();
        return {};
    };
    if (value.is_array()) {
        const auto& items = value.get_ref<const Value::array_t&>();
        for (std::size_t i = 0; i < N; ++i) {
            // Item 0 is the method, so field i sits at i + 1.
            if (i + 1 < items.size()) {
                TRY(take(i, items[i + 1]));
                continue;
            }
            // The length reported leaves out the method: ["token", "h"] fails at i = 1 with
            // "invalid length 1, expected struct variant Credentials::Token with 2 elements". A
            // missing optional field just stays empty.
            if (fields[i].required) {
                return std::unexpected(
                    Error{fmt::format("invalid length {}, expected struct variant Credentials::{} with {} element{}", i,
                                      variant, N, N == 1 ? "" : "s")});
            }
        }
        // N + 1 allows for the method. ["azure_cli", "h", "x"] has 3 items against 2 and reports
        // length 2, expected 1. This comes after the items are read, so a wrong type among them is
        // reported first.
        if (items.size() > N + 1) {
            return std::unexpected(
                Error{fmt::format("invalid length {}, expected {} elements in sequence", items.size() - 1, N)});
        }
        return out;
    }
    // Members in the order the object presents them: the first wrong one is the one reported.
    std::array<bool, N> seen{};
    // Keys that match no field, "method" among them, are passed over without an error.
    for (const auto& [key, item] : value.items()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (fields[i].key != key) continue;
            // Set before the value is checked; `seen` records that the key was there, even when
            // its value is an optional null.
            seen[i] = true;
            TRY(take(i, item));
        }
    }
    // Runs only after every member has been read, so a wrong type is reported ahead of a missing
    // field.
    for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && fields[i].required)
            return std::unexpected(Error{fmt::format("missing field `{}`", fields[i].key)});
    }
    return out;
}

Result<CredentialMethod> read_method(const Value& tag) {
    if (!tag.is_string()) return std::unexpected(wrong_type(tag, "a string"));
    const auto& name = tag.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kMethodNames.size(); ++i) {
        if (kMethodNames[i] == name) return static_cast<CredentialMethod>(i);
    }
    // Not quoted: a method field is where a pasted token would land.
    std::string list;
    for (const std::string_view known : kMethodNames) {
        if (!list.empty()) list += ", ";
        list += fmt::format("`{}`", known);
    }
    return std::unexpected(Error{fmt::format("unknown variant, expected one of {}", list)});
}

Result<Credentials::Profile> read_profile(const Value& value) {
    auto texts = TRY(read_texts(value, std::array{TextField{"name", true}}, "Profile"));
    // The dereference relies on read_texts having failed already if a required text was absent. A
    // field made optional must not be read this way.
    return Credentials::Profile{std::move(*texts[0])};
}

Result<Credentials::Token> read_token(const Value& value) {
    auto texts = TRY(read_texts(value, std::array{TextField{"host", true}, TextField{"token", true}}, "Token"));
    return Credentials::Token{std::move(*texts[0]), std::move(*texts[1])};
}

Result<Credentials::AzureCli> read_azure_cli(const Value& value) {
    auto texts = TRY(read_texts(value, std::array{TextField{"host", true}}, "AzureCli"));
    return Credentials::AzureCli{std::move(*texts[0])};
}

Result<Credentials::DatabricksCli> read_databricks_cli(const Value& value) {
    auto texts =
        TRY(read_texts(value, std::array{TextField{"host", true}, TextField{"profile", false}}, "DatabricksCli"));
    // The profile is moved as an optional, without a dereference, because it may be absent.
    return Credentials::DatabricksCli{std::move(*texts[0]), std::move(texts[1])};
}

} // namespace

// The pointer is never read; its type alone tells which enumeration the names belong to.
std::span<const std::string_view> json_variant_names(const CredentialMethod*) { return kMethodNames; }

Result<Credentials> read_credentials(const Value& value) {
    const Value* tag = nullptr;
    if (value.is_object()) {
        const auto found = value.find(kTag);
        if (found == value.end()) return std::unexpected(Error{fmt::format("missing field `{}`", kTag)});
        tag = &*found;
    } else if (value.is_array()) {
        // An empty array has no first item to read, so it is reported like an object without the
        // method.
        if (value.empty()) return std::unexpected(Error{fmt::format("missing field `{}`", kTag)});
        tag = &value.front();
    } else {
        return std::unexpected(wrong_type(value, "internally tagged enum Credentials"));
    }
    switch (TRY(read_method(*tag))) {
    case CredentialMethod::profile: return Credentials{TRY(read_profile(value))};
    case CredentialMethod::token: return Credentials{TRY(read_token(value))};
    case CredentialMethod::azure_cli: return Credentials{TRY(read_azure_cli(value))};
    case CredentialMethod::databricks_cli: return Credentials{TRY(read_databricks_cli(value))};
    }
    // read_method returns only positions within kMethodNames, and each has a case above. A name
    // added there needs its own case here, since reaching this line is undefined behaviour.
    std::unreachable();
}

// These four read a variant the caller has already chosen: the method is neither required in an
// object nor compared with the variant. Given an array, they would still pass over its first item
// as the method.
Result<Credentials::Profile> read_credentials_profile(const Value& object) { return read_profile(object); }
Result<Credentials::Token> read_credentials_token(const Value& object) { return read_token(object); }
Result<Credentials::AzureCli> read_credentials_azure_cli(const Value& object) { return read_azure_cli(object); }
Result<Credentials::DatabricksCli> read_credentials_databricks_cli(const Value& object) {
    return read_databricks_cli(object);
}

} // namespace quav::core::edit
