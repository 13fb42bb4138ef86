/*
 * Builds the context on a helper thread and passes it back through a job record on the caller's
 * stack. The caller sets the stack size, starts the thread, joins it and only then reads the
 * record. A thread that cannot be started and an exception during the build both come back as an
 * invalid CoreError.
 */
#include "app/app_context.hpp"

#include "app/data_folders.hpp"

#include <fmt/format.h>

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

namespace quav::app {

namespace {

// An empty `context` means the build threw, and `failure` then holds the text.
struct ContextJob {
    std::optional<AppContext> context;
    std::string failure;
};

// No exception may leave a thread's start function, as that would end the process.
void* run_context_job(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = generate_context();
    } catch (const std::exception& error) {
        job->failure = fmt::format("the generated context panicked during creation: {}", error.what());
    } catch (...) {
        job->failure = "the generated context panicked during creation";
    }
    return nullptr;
}

} // namespace

AppContext generate_context() {
    return AppContext{
        .product_name = kProductName,
        .identifier = kAppIdentifier,
        .window_label = "main",
        .start_page = "index.html",
        .window_width = 1440,
        .window_height = 900,
        .min_width = 1000,
        .min_height = 620,
    };
}

core::model::CoreResult<AppContext> build_context() {
    using core::model::CoreError;
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) {
        return std::unexpected(
            CoreError::invalid(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(error))));
    }
    ContextJob job;
    pthread_t thread{};
    // The pthread calls return their error number instead of setting errno, so one variable
    // carries the first failure past the clean-up.
    int error = pthread_attr_setstacksize(&attributes, kContextStackBytes);
    if (error == 0) error = pthread_create(&thread, &attributes, run_context_job, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return std::unexpected(
            CoreError::invalid(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(error))));
    }
    pthread_setname_np(thread, "ruvek-context");
    // `job` must outlive the thread, so nothing may return between the start and this join.
    pthread_join(thread, nullptr);
    if (!job.context) return std::unexpected(CoreError::invalid(std::move(job.failure)));
    return std::move(*job.context);
}

} // namespace quav::app
