// Small text steps that connectors, the repository download and the save dialogs share, each
// written once: splitting a list setting into clean pieces, bytes as hex, a name made safe for
// a file, the basic sign-in header, and the entities of a catalog export in any of its shapes.
#pragma once

#include "base/json/value.hpp"
#include "base/secret.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

// The next piece between separators, trimmed of white space, empty pieces skipped; `at` is the
// position reached, starting at 0. A view into `text`.
[[nodiscard]] std::optional<std::string_view> split_trimmed_next(std::string_view text, char separator,
                                                                 std::size_t& at);
// The same piece lower-cased.
[[nodiscard]] std::optional<std::string> split_trim_lower_next(std::string_view text, char separator, std::size_t& at);

// The text without white space at both ends, as a secret: what a pasted token or key becomes.
[[nodiscard]] base::Secret trimmed_secret(std::string_view text);

// Two lower-case hex digits per byte, appended.
void hex_lower(std::string_view bytes, std::string& out);

// The nine characters a file name may not hold (< > : " / \ | ? *) as "_".
[[nodiscard]] std::string safe_file_name_chars(std::string_view text);

// "Authorization: Basic " and the Base64 of user:secret.
[[nodiscard]] std::string basic_auth_header(std::string_view user, std::string_view secret);

// The entity objects of one Atlas or Purview export document appended to `entities`, from
// every shape present: "entities", "entity", "referredEntities" (by key), a bare array, and the
// document itself when it has a string "typeName" and "guid".
void collect_atlas_entities(const base::json::Value& document, std::vector<base::json::Value>& entities);

} // namespace quav::core::connectors
