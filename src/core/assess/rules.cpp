#include "core/assess/rules.hpp"

#include <limits> // the integer codec of the record layer needs it complete

namespace quav::core::assess {

using base::json::field;
using base::json::Need;

const base::json::RecordDesc& json_record(const Rules*) {
    // Every key is written, empty ones too: an absent key reads back as the built-in value, so
    // leaving out an empty `noise` would bring the eighteen built-in words back.
    static const base::json::RecordDesc desc =
        base::json::make_record("Rules", {
                                             field<&Rules::abbreviations>("abbreviations", Need::defaulted),
                                             field<&Rules::codenames>("codenames", Need::defaulted),
                                             field<&Rules::hub>("hub", Need::defaulted),
                                             field<&Rules::link>("link", Need::defaulted),
                                             field<&Rules::satellite>("satellite", Need::defaulted),
                                             field<&Rules::dimension>("dimension", Need::defaulted),
                                             field<&Rules::fact>("fact", Need::defaulted),
                                             field<&Rules::noise>("noise", Need::defaulted),
                                             field<&Rules::hash_key>("hash_key", Need::defaulted),
                                             field<&Rules::surrogate_key>("surrogate_key", Need::defaulted),
                                             field<&Rules::business_key>("business_key", Need::defaulted),
                                             field<&Rules::hash_widths>("hash_widths", Need::defaulted),
                                         });
    return desc;
}

const Rules& builtin_rules() {
    static const Rules rules;
    return rules;
}

base::json::Result<Rules> read_rules_text(std::string_view text) { return base::json::from_text<Rules>(text); }

} // namespace quav::core::assess
