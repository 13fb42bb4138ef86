/*
 * Drives the survey_write command through the dispatcher with scripted folder choices, checking
 * that a campaign's forms reach the disk all together or not at all. One App and one folder serve
 * three attempts in turn: two blocked by folders planted at names the command needs, then one with
 * the way clear. After each attempt the folder's whole listing is compared, so a stray file fails
 * the test as surely as a missing one.
 */
#include "app/commands/survey_commands.hpp"

#include "app/commands/dialog_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using testing::chosen;
using SurveyWrite = testing::DialogScriptTest;

// Three owners, one of them 400 letters long, under a title of 90 CJK characters: names that
// the file system refused once five forms had been written.
core::model::Model owners_model(const std::string& long_owner) {
    auto model = core::model::read_model_json(fmt::format(R"({{
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {{"id": "a", "kind": "application", "name": "Ledger", "properties": {{"owner": "Alpha"}}}},
        {{"id": "b", "kind": "application", "name": "Till", "properties": {{"owner": "Beta"}}}},
        {{"id": "c", "kind": "application", "name": "Stock", "properties": {{"owner": "{}"}}}}
      ],
      "relationships": [], "views": []
    }})",
                                                          long_owner));
    EXPECT_TRUE(model.has_value());
    // EXPECT_TRUE does not stop the test, so a failed parse falls back to an empty model instead
    // of dereferencing nothing.
    return model ? std::move(*model) : core::model::Model{};
}

std::string campaign_args(const std::string& title) {
    // The title goes in unescaped, so it must hold no quotation mark or backslash.
    return fmt::format(R"({{"campaign":{{"id":"s1","title":"{}","message":"","due":"","questions":["owner"],)"
                       R"("elements":["a","b","c"]}}}})",
                       title);
}

TEST_F(SurveyWrite, WritesEveryFormOrNone) {
    std::string title;
    // Each character is 3 bytes in UTF-8, 270 in all; the 99 bytes expected in a file name are 33
    // whole characters, so the cut splits none.
    for (int i = 0; i < 90; ++i) title += "\u8abf";
    const std::string long_owner(400, 'z');
    App app(owners_model(long_owner));
    const fs::path forms = folder_ / "forms";
    fs::create_directories(forms);
    const auto in_folder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(forms)) names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, and the comparisons below need one.
        std::ranges::sort(names);
        return names;
    };

    // A folder standing where the second form goes: refused before the first is written.
    const std::string part = title.substr(0, 99);
    fs::create_directories(forms / (part + "-beta.html"));
    script({chosen({forms.string()})});
    EXPECT_FALSE(call(app.dispatcher, "survey_write", campaign_args(title)).ok);
    EXPECT_EQ(in_folder(), std::vector<std::string>{part + "-beta.html"});

    // A staged copy that cannot be written (the last form's): the others are taken back.
    fs::remove(forms / (part + "-beta.html"));
    const std::string last = fmt::format("{}-{}.html", part, std::string(100, 'z'));
    // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it.
    fs::create_directories(forms / ("." + last + ".part") / "x");
    script({chosen({forms.string()})});
    EXPECT_FALSE(call(app.dispatcher, "survey_write", campaign_args(title)).ok);
    EXPECT_EQ(in_folder(), std::vector<std::string>{"." + last + ".part"});

    fs::remove_all(forms / ("." + last + ".part"));
    script({chosen({forms.string()})});
    const auto reply = call(app.dispatcher, "survey_write", campaign_args(title));
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(in_folder(), (std::vector<std::string>{part + "-alpha.html", part + "-beta.html", last}));
    // size() counts bytes, not characters: the longest name here is 99 + 1 + 100 + 5 = 205.
    for (const std::string& name : in_folder()) EXPECT_LE(name.size(), 255u);
}

} // namespace
} // namespace quav::app::commands
