/*
 * Checks the shown and the diagnostic text of a CoreError, with one case for each kind.
 */
#include "core/model/core_error.hpp"

#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

TEST(CoreError, EachKindShowsItsOwnText) {
    struct Case {
        CoreError error;
        std::string shown;
        std::string diagnostic;
    };
    // The Io texts are the standard library's message for the code, so their wording is the
    // platform's. In the Json case the numbers 1 and 2 come back as line and column.
    const Case cases[] = {
        {CoreError::not_found("element 'x'"), "element 'x' not found", R"(NotFound("element 'x'"))"},
        {CoreError::invalid("an element cannot be nested inside itself"), "an element cannot be nested inside itself",
         R"(Invalid("an element cannot be nested inside itself"))"},
        {CoreError::io(std::make_error_code(std::errc::no_such_file_or_directory)), "No such file or directory",
         R"(Io("No such file or directory"))"},
        {CoreError::json_error(base::json::Error{"missing field `name`", 1, 2}),
         "invalid model file: missing field `name` at line 1 column 2",
         R"(Json("missing field `name` at line 1 column 2"))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt_core_error(c.error), c.shown);
        // The diagnostic holds the bare detail, without the "not found" or "invalid model file:"
        // that the shown text adds.
        EXPECT_EQ(debug_core_error(c.error), c.diagnostic);
    }
}

} // namespace
} // namespace quav::core::model
