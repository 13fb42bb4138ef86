// A secret as a record field: read from a JSON string, described by its kind alone when it is
// of the wrong kind (whatever the record around it does), and never written back.
#pragma once

#include "base/json/record.hpp"
#include "base/secret.hpp"

namespace quav::base::json {

template <>
struct Codec<Secret> {
    static Result<Secret> read(Source& s) {
        const bool was_quiet = s.quiet();
        s.set_quiet(true);
        auto text = read_string(s);
        s.set_quiet(was_quiet);
        if (!text) return std::unexpected(std::move(text).error());
        return Secret(std::move(*text));
    }
    static void write(Writer& w, const Secret&) { w.null(); }
    static bool empty(const Secret& v) { return v.empty(); }
};

} // namespace quav::base::json
