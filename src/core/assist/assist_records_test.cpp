// The small records the pages read: every field always written, empty lists as [], a cell
// without a value as null, and list replies as bare arrays.
#include "core/assist/context_answer.hpp"
#include "core/assist/element_suggestion.hpp"
#include "core/assist/workspace_choices.hpp"

#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

// Compact layout puts no white space in the output, so each test compares one exact string and
// pins the order of the keys as well as their values.
template <class T>
std::string compact(const T& value) {
    return base::json::to_text(value, base::json::Layout::compact);
}

// The first row must give [null,""] and the second ["x",null]: a writer that turned a missing cell
// into "" or dropped it would fail on either row.
TEST(ContextAnswer, KeepsNullCellsApartFromEmptyTexts) {
    ContextAnswer answer{.source = "genie",
                         .question = "how many?",
                         .text = "Two",
                         .sql = "select 1",
                         .columns = {"a", "b"},
                         .rows = {{std::nullopt, ""}, {"x", std::nullopt}},
                         .suggestions = {"why?"}};
    EXPECT_EQ(compact(answer), R"({"source":"genie","question":"how many?","text":"Two","sql":"select 1",)"
                               R"("columns":["a","b"],"rows":[[null,""],["x",null]],"suggestions":["why?"]})");
    // Only two lists are emptied on the same object, so `columns` must stay filled while `rows`
    // and `suggestions` turn into [] and keep their keys.
    answer.rows.clear();
    answer.suggestions.clear();
    EXPECT_EQ(compact(answer), R"({"source":"genie","question":"how many?","text":"Two","sql":"select 1",)"
                               R"("columns":["a","b"],"rows":[],"suggestions":[]})");
}

TEST(ReplyRecords, ListsAndEmptyFieldsAreWrittenNeverLeftOut) {
    // `columns` is not named in the initializer and so starts empty; its key is still expected.
    EXPECT_EQ(compact(Suggestion{.element = "tbl-1", .description = "Orders"}),
              R"({"element":"tbl-1","description":"Orders","columns":[]})");
    EXPECT_EQ(
        compact(std::vector<Suggestion>{
            {.element = "t", .description = "", .columns = {{.name = "email", .description = "", .pii = "contact"}}}}),
        R"([{"element":"t","description":"","columns":[{"name":"email","description":"","pii":"contact"}]}])");
    EXPECT_EQ(compact(std::vector<GenieSpace>{}), "[]");
    EXPECT_EQ(compact(std::vector<ServingEndpoint>{}), "[]");
    // The values are given by position, so reordering the struct's text members would put them
    // under other keys and fail here.
    EXPECT_EQ(compact(std::vector<GenieSpace>{{"s1", "Space", ""}}),
              R"([{"id":"s1","title":"Space","description":""}])");
    // Both an empty `model` and a false `ready` must be written, since a page could not tell a
    // dropped key from an old reply.
    EXPECT_EQ(compact(std::vector<ServingEndpoint>{{"e", "llm/v1/chat", "", false}}),
              R"([{"name":"e","task":"llm/v1/chat","model":"","ready":false}])");
}

} // namespace
} // namespace quav::core::assist
