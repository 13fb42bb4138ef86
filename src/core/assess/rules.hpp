// The naming rules by which the data assessment recognises tables and columns from the words of
// their names: table roles from a name's first word (Data Vault hub, link, satellite; star-schema
// dimension, fact; layer and staging words dropped), key columns from its last word, word
// rewriting through abbreviations then code names, and the character widths that mark hashes.
//
// A model may carry its own rules as the JSON text of its property `assess.rules`. Every key may
// be left out and then keeps its built-in value; a key that is given replaces that value whole.
// Words are lower case: names are split into lower-case words before they are looked up.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assess {

// The member initialisers are the built-in rules.
struct Rules {
    base::json::TextMap abbreviations{
        {"acct", "account"},      {"addr", "address"},    {"agt", "agent"},       {"clm", "claim"},
        {"cov", "coverage"},      {"cust", "customer"},   {"dept", "department"}, {"emp", "employee"},
        {"org", "organisation"},  {"pol", "policy"},      {"prem", "premium"},    {"prod", "product"},
        {"trans", "transaction"}, {"txn", "transaction"},
    };
    base::json::TextMap codenames;
    std::vector<std::string> hub{"hub", "h"};
    std::vector<std::string> link{"lnk", "link", "l"};
    std::vector<std::string> satellite{"sat", "s"};
    std::vector<std::string> dimension{"dim", "d"};
    std::vector<std::string> fact{"fct", "fact", "f"};
    std::vector<std::string> noise{"stg",    "staging", "raw",  "tbl",  "tmp",     "vw",      "v",   "int", "src",
                                   "bronze", "silver",  "gold", "work", "landing", "curated", "brz", "slv", "gld"};
    std::vector<std::string> hash_key{"hk", "hash", "hashkey", "hkey"};
    std::vector<std::string> surrogate_key{"sk", "key", "skey"};
    std::vector<std::string> business_key{"id", "bk", "nk", "no", "num", "number", "code"};
    std::vector<std::uint32_t> hash_widths{32, 40, 64};

    friend bool operator==(const Rules&, const Rules&) = default;
};

const base::json::RecordDesc& json_record(const Rules*);

// The one built-in value, used whole when a model has no rules of its own or its text is refused.
[[nodiscard]] const Rules& builtin_rules();

// Reads a whole `assess.rules` text: one Rules record, then nothing but white space.
[[nodiscard]] base::json::Result<Rules> read_rules_text(std::string_view text);

} // namespace quav::core::assess
