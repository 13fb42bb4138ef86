#include "core/draft/open_document.hpp"

#include "core/model/document.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace quav::core::draft {
namespace {

class OpenDocument : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quav-open-document-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const char* name, const std::string& text) {
        std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(OpenDocument, StartsAFreshDocumentOnTheFile) {
    model::Model model = model::empty_model();
    model.name = "Shop";
    auto path = write("shop.json", model::model_to_json(model));
    auto state = open_document(path);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->model, model);
    EXPECT_EQ(state->path, path);
    EXPECT_FALSE(state->stash);
    EXPECT_FALSE(state->dirty);
    EXPECT_EQ(state->revision, 0u);
}

// The file is read padded and in place, which must strip a UTF-8 mark as the view's read does.
TEST_F(OpenDocument, OpensAFileThatStartsWithAByteOrderMark) {
    model::Model model = model::empty_model();
    model.name = "Shop";
    auto state = open_document(write("marked.json", "\xEF\xBB\xBF" + model::model_to_json(model)));
    ASSERT_TRUE(state) << model::debug_core_error(state.error());
    EXPECT_EQ(state->model, model);
}

TEST_F(OpenDocument, RefusesWhatItCannotReadOrUnderstand) {
    // Sparse: its size costs no disk.
    const auto oversized = [this] {
        const std::filesystem::path path = write("huge.json", "{");
        std::filesystem::resize_file(path, kModelFileByteLimit + 1);
        return path;
    };
    const auto pipe = [this] {
        const std::filesystem::path path = folder_ / "pipe.json";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    };
    struct Case {
        const char* what;
        std::filesystem::path path;
        model::CoreError::Kind kind;
        const char* shown; // "" when only the kind is checked
    };
    const Case cases[] = {
        {"a missing file", folder_ / "missing.json", model::CoreError::Kind::Io, ""},
        {"a folder", folder_, model::CoreError::Kind::Io, ""},
        {"a newer format", write("v2.json", R"({"format_version":2,"name":"x"})"), model::CoreError::Kind::Invalid,
         "this file uses format version 2, but this Ruvek only understands up to 1"},
        {"not a model", write("junk.json", "[1,2"), model::CoreError::Kind::Json, ""},
        {"a named pipe nobody writes to", pipe(), model::CoreError::Kind::Io, ""},
        {"a file over the limit, refused before a byte of it is read", oversized(), model::CoreError::Kind::Invalid,
         "that file is 513 MB, over the 512 MB a model file may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = open_document(c.path);
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error().kind, c.kind);
        if (*c.shown != '\0') {
            EXPECT_EQ(model::fmt_core_error(state.error()), c.shown);
        }
    }
}

// The file's text is read where it lies, padded: a refusal is worded and placed as for the same
// text read from memory, the room after its end unseen.
TEST_F(OpenDocument, RefusesAFileAsItsTextIsRefused) {
    const char* const texts[] = {
        R"({"name":"a","name":"b"})",   // refused by the fast path, worded by the other reader
        "\xFF\xFE{\"name\":\"a\"}",     // UTF-16's mark, which the fast path leaves to the view's reader
        R"({"name":"a"} x)",            // trailing characters
        R"({"name":"a")",               // ends inside the record, where the padding begins
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto expected = model::read_model_json(text);
        ASSERT_FALSE(expected);
        auto state = open_document(write("refused.json", text));
        ASSERT_FALSE(state);
        EXPECT_EQ(model::fmt_core_error(state.error()), model::fmt_core_error(expected.error()));
    }
}

} // namespace
} // namespace quav::core::draft
