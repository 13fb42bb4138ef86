// What the benchmark programs share: a fixed pseudo-random sequence, so every machine and
// every run measures the same generated model, the model form kept in version texts, and the
// two ways a figure is read off a run (heap growth, median time).
#pragma once

#include "base/json/writer.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/reply.hpp"
#include "core/model/model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quav::bench {

class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }

private:
    std::uint64_t state_;
};

// A version's or draft's text holds the model without its own versions and drafts.
inline core::model::Model without_history(core::model::Model model) {
    model.versions.clear();
    model.drafts.clear();
    return model;
}

// Bytes the allocator has handed out and not had back: what a step left behind on the heap.
inline std::size_t heap_in_use() { return mallinfo2().uordblks; }

// The process's pages in memory, as the system counts them: what a step left behind anywhere,
// freed memory the allocator keeps included.
inline std::size_t resident_bytes() {
    std::size_t pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

inline double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The edit the edit benchmarks time: step `step` renames an element picked by a fixed stride, so
// that successive steps touch records far apart in the model.
inline core::edit::Op rename_element(const core::model::Model& m, std::size_t step) {
    const std::string& id = m.elements[(step * 7919) % m.elements.size()]->id;
    core::edit::ElementPatch patch;
    patch.name = fmt::format("renamed {}", step);
    return core::edit::Op{core::edit::Op::UpdateElement{id, std::move(patch)}};
}

// The phases of the pages' round trip of one edit, each step's time in milliseconds, and what
// the last reply held.
struct EditRoundTrips {
    std::vector<double> total, apply, reply_build, write;
    std::size_t reply_bytes = 0;
    std::size_t issues = 0;
    std::size_t snapshots = 0; // steps answered with the whole document instead of a delta
};

// One renaming edit per iteration on a document opened on `model`: applied through the history,
// its delta reply decided and built (validation included) and written as the compact JSON the
// pages receive. The snapshot writer is never called for these edits (each is answered by a
// delta); it stands in for the command layer's.
// `edit_at(model, step)` makes the step's operation; renames unless told otherwise.
template <class EditAt = decltype(&rename_element)>
EditRoundTrips time_edit_round_trips(benchmark::State& state, core::model::Model model,
                                     EditAt edit_at = &rename_element) {
    namespace draft = core::draft;
    namespace edit = core::edit;
    using Clock = std::chrono::steady_clock;
    draft::DocumentState document;
    document.model = std::move(model);
    const draft::SnapshotWriter no_snapshot = [](base::json::Writer& writer) { writer.null(); };
    EditRoundTrips trips;
    std::size_t step = 0;
    for (auto _ : state) {
        edit::Op op = edit_at(document.model, step++);
        const auto start = Clock::now();
        const std::uint64_t revision = document.revision;
        auto outcome = edit::apply_with_history(document, std::move(op));
        if (!outcome) {
            state.SkipWithError(core::model::fmt_core_error(outcome.error()).c_str());
            break;
        }
        const auto applied = Clock::now();
        draft::EditResult reply = draft::build_delta_reply(document, revision, draft::newest_undo_model(document),
                                                           std::move(outcome->created));
        const auto built = Clock::now();
        base::json::Writer writer(base::json::Layout::compact);
        draft::write_edit_result(writer, reply, no_snapshot);
        std::string text = writer.take();
        trips.total.push_back(milliseconds_since(start));
        trips.apply.push_back(std::chrono::duration<double, std::milli>(applied - start).count());
        trips.reply_build.push_back(std::chrono::duration<double, std::milli>(built - applied).count());
        trips.write.push_back(milliseconds_since(built));
        trips.reply_bytes = text.size();
        trips.issues = reply.issues.size();
        trips.snapshots += reply.sends_snapshot() ? 1 : 0;
        benchmark::DoNotOptimize(text);
    }
    return trips;
}

// The upper median, so that a single slow outlier in a short run cannot move it.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// What `steps` edits, each answered with its delta reply as the pages get it, leave behind on
// the heap of a document opened on a copy of `base`: the undo history's models (which share all
// but what each edit changed), the changed records and what validation keeps between replies.
// `edit_at(model, step)` makes the step's operation. Gives the bytes added and the undo entries
// kept at the end; only the edits are timed.
template <class EditAt>
std::pair<std::size_t, std::size_t> heap_added_by_edits(benchmark::State& state, const core::model::Model& base,
                                                        std::size_t steps, EditAt edit_at) {
    state.PauseTiming();
    auto document = std::make_unique<core::draft::DocumentState>();
    document->model = core::model::clone_model(base);
    const std::size_t before = heap_in_use();
    state.ResumeTiming();
    for (std::size_t step = 0; step < steps; ++step) {
        const std::uint64_t revision = document->revision;
        auto outcome = core::edit::apply_with_history(*document, edit_at(document->model, step));
        if (!outcome) continue;
        auto reply = core::draft::build_delta_reply(*document, revision, core::draft::newest_undo_model(*document),
                                                    std::move(outcome->created));
        benchmark::DoNotOptimize(reply);
    }
    state.PauseTiming();
    const std::pair<std::size_t, std::size_t> result{heap_in_use() - before, document->undo.size()};
    document.reset();
    state.ResumeTiming();
    return result;
}

} // namespace quav::bench
