// Masking of secret values in text that leaves the program: exports, the published site, the
// code scanners' evidence lines, and (through the same list, handed to the pages at build time)
// the pictures the pages draw. The model keeps the real values; only what is written out or
// shown to others is masked.
//
// The patterns live in one list, secret_patterns.json beside this file, so the back end and the
// pages can never disagree about what counts as a secret.
#pragma once

#include <string>
#include <string_view>

namespace quav::core::secrets {

// The text with every secret value it recognises replaced by "***", the keyword and separator
// kept as written; a text without secrets comes back unchanged. Never fails. A JSON text stays
// JSON: no rule cuts a backslash escape in half.
[[nodiscard]] std::string mask_secrets(std::string_view text);

// The value of a property, a column's detail or any other entry of a key and a value, for a text
// leaving the program: "***" whole when the key names a secret (a keyword, or a name ending in one
// of the list's names: "db_password", "adminToken"), since a writer may set the two apart where no
// rule sees them together; otherwise the value masked as any text.
[[nodiscard]] std::string mask_entry_value(std::string_view key, std::string_view value);

// The same masking with every rule searched for by the engine at every place of the text, where
// `mask_secrets` tries a rule that names its opening only where it may begin; the tests and the
// fuzzer hold the two to one answer.
[[nodiscard]] std::string mask_secrets_searching_everywhere(std::string_view text);

// Whether an answer written from masked text would put the mask's stand-in over a real secret if
// it replaced `kept`: the answer carries "***" and `kept` holds something the mask hides. A
// language model that read "password=***" writes it back as it read it; the caller then keeps
// the real value. The entry form takes the key, which may mask the value whole.
[[nodiscard]] bool answer_hides_kept_secret(std::string_view kept, std::string_view answer);
[[nodiscard]] bool answer_hides_kept_entry(std::string_view key, std::string_view kept, std::string_view answer);

// The list itself, as the JSON text compiled into the program.
[[nodiscard]] std::string_view secret_patterns_text();

} // namespace quav::core::secrets
