#include "platform/gtk_dialogs.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

namespace quav::platform {
namespace {

namespace fs = std::filesystem;

// The file chooser on screen, once the main loop has shown it; null while there is none.
GtkFileChooser* open_chooser() {
    GList* windows = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_FILE_CHOOSER(item->data);
    }
    g_list_free(windows);
    return found;
}

// Runs the main loop until `ready` holds or a few seconds have passed.
template <class Ready>
bool spin_until(Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
    return ready();
}

// Needs a display; run under xvfb-run to take part.
class GtkDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display (ctest runs these under xvfb-run as gtk_dialogs_under_xvfb)";
        folder_ = fs::temp_directory_path() / fmt::format("ruvek-gtk-dialogs-{}", ::getpid());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        set_dialog_parent(GTK_WINDOW(window_));
    }
    void TearDown() override {
        if (window_ == nullptr) return;
        set_dialog_parent(nullptr);
        gtk_widget_destroy(window_);
        // What the window and the choosers closed with it left queued (their finalisation, the
        // settings they store) runs inside the test that made it, not while the program ends.
        spin_until([] { return !g_main_context_pending(nullptr); });
        fs::remove_all(folder_);
    }
    // As a person would: the folder shows, then the save button is pressed.
    void accept_once_the_folder_shows(GtkFileChooser* chooser) const {
        spin_until([&] {
            char* shown = gtk_file_chooser_get_current_folder(chooser);
            const bool there = shown != nullptr && folder_ == shown;
            g_free(shown);
            return there;
        });
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT)));
    }
    GtkWidget* window_ = nullptr;
    fs::path folder_;
};

TEST_F(GtkDialogs, AnswersTheWorkerWithThePathTheUserAccepted) {
    auto service = window_dialog_service();
    ASSERT_NE(service, nullptr);
    const DialogRequest request{DialogKind::save_file, std::nullopt, "diagram.pdf", {DialogFilter{"PDF", {"pdf"}}}};
    auto answer = std::async(std::launch::async, [&] { return service->ask(request); });

    ASSERT_TRUE(spin_until([] { return open_chooser() != nullptr; }));
    GtkFileChooser* chooser = open_chooser();
    char* offered = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(offered, "diagram.pdf");
    g_free(offered);
    gtk_file_chooser_set_current_folder(chooser, folder_.c_str());
    accept_once_the_folder_shows(chooser);

    ASSERT_TRUE(spin_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), DialogAnswer(std::vector<std::string>{(folder_ / "diagram.pdf").string()}));
}

TEST_F(GtkDialogs, ANameTypedWithItsExtensionOverTheOfferedNameIsSavedOnce) {
    auto service = window_dialog_service();
    ASSERT_NE(service, nullptr);
    const DialogRequest request{DialogKind::save_file, std::nullopt, "Shop.quav.json", {DialogFilter{"Ruvek model", {"json"}}}};
    auto answer = std::async(std::launch::async, [&] { return service->ask(request); });

    ASSERT_TRUE(spin_until([] { return open_chooser() != nullptr; }));
    GtkFileChooser* chooser = open_chooser();
    gtk_file_chooser_set_current_folder(chooser, folder_.c_str());
    // Typed as a person types: over whatever the name field has selected once it has the focus.
    GtkWidget* field = nullptr;
    ASSERT_TRUE(spin_until([&] {
        field = gtk_window_get_focus(GTK_WINDOW(chooser));
        return field != nullptr && GTK_IS_ENTRY(field);
    }));
    spin_until([&] { return gtk_editable_get_selection_bounds(GTK_EDITABLE(field), nullptr, nullptr); });
    gtk_editable_delete_selection(GTK_EDITABLE(field));
    gint at = gtk_editable_get_position(GTK_EDITABLE(field));
    gtk_editable_insert_text(GTK_EDITABLE(field), "plan.quav.json", -1, &at);
    accept_once_the_folder_shows(chooser);

    ASSERT_TRUE(spin_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), DialogAnswer(std::vector<std::string>{(folder_ / "plan.quav.json").string()}));
}

TEST(DoubledExtension, IsTakenOffOnlyWhereTheTypedNameHadItAlready) {
    const DialogRequest model{DialogKind::save_file, std::nullopt, "Shop.quav.json", {DialogFilter{"Ruvek model", {"json"}}}};
    const DialogRequest picture{DialogKind::save_file, std::nullopt, "View.png", {DialogFilter{"PNG image", {"png"}}}};
    const DialogRequest bare{DialogKind::save_file, std::nullopt, "notes", {DialogFilter{"Text", {"txt"}}}};
    struct Case {
        const DialogRequest& request;
        std::string chosen;
        std::string saved;
    };
    const Case cases[] = {
        {model, "/m/plan.quav.json.json", "/m/plan.quav.json"},
        {model, "/m/plan.json.json", "/m/plan.json"},
        {model, "/m/plan.quav.json", "/m/plan.quav.json"},
        {model, "/m/plan.quav", "/m/plan.quav"},
        {picture, "/p/x.PNG.png", "/p/x.PNG"},
        {picture, "/p/x.png", "/p/x.png"},
        {picture, "/p/x.jpg.png", "/p/x.jpg.png"},
        {bare, "/t/a.txt.txt", "/t/a.txt.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(without_doubled_extension(c.chosen, c.request), c.saved) << c.chosen;
}

TEST_F(GtkDialogs, ADialogStillOpenWhenTheWindowGoesAnswersCancelled) {
    auto service = window_dialog_service();
    ASSERT_NE(service, nullptr);
    auto answer = std::async(std::launch::async, [&] {
        return service->ask(DialogRequest{DialogKind::open_file, "Import", std::nullopt, {}});
    });
    ASSERT_TRUE(spin_until([] { return open_chooser() != nullptr; }));

    set_dialog_parent(nullptr);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_EQ(window_dialog_service(), nullptr);
}

// The thread each file chooser is shown on, caught by a hook on every widget's "show" signal.
class ShownThread {
public:
    ShownThread() {
        hook_ = g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, &ShownThread::on_show, this, nullptr);
    }
    ~ShownThread() { g_signal_remove_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), hook_); }
    ShownThread(const ShownThread&) = delete;
    ShownThread& operator=(const ShownThread&) = delete;

    // The thread, once a chooser has been shown within `wait`; none before.
    std::optional<std::thread::id> within(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        shown_.wait_for(lock, wait, [&] { return thread_.has_value(); });
        return thread_;
    }

private:
    static gboolean on_show(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* self = static_cast<ShownThread*>(data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(g_value_get_object(&values[0]))) {
            const std::lock_guard lock(self->mutex_);
            if (!self->thread_) self->thread_ = std::this_thread::get_id();
            self->shown_.notify_all();
        }
        return TRUE;
    }
    gulong hook_ = 0;
    std::mutex mutex_;
    std::condition_variable shown_;
    std::optional<std::thread::id> thread_;
};

// Between two events the window's loop holds nothing, and a worker could then take it and build
// the chooser on its own thread, beside the window's thread using GTK at the same moment.
TEST_F(GtkDialogs, TheChooserIsBuiltOnTheWindowsThreadEvenWhileItsLoopIsIdle) {
    ShownThread shown;
    auto service = window_dialog_service();
    ASSERT_NE(service, nullptr);
    auto answer = std::async(std::launch::async, [&] {
        return service->ask(DialogRequest{DialogKind::open_file, "Import", std::nullopt, {}});
    });
    // The loop stays idle a while, as a busy window's loop is between events.
    const auto early = shown.within(std::chrono::milliseconds(500));
    EXPECT_FALSE(early.has_value()) << "the chooser was shown before the window's loop ran";
    ASSERT_TRUE(spin_until([&] { return shown.within(std::chrono::milliseconds(0)).has_value(); }));
    EXPECT_EQ(*shown.within(std::chrono::milliseconds(0)), std::this_thread::get_id());

    set_dialog_parent(nullptr);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
}

} // namespace
} // namespace quav::platform
