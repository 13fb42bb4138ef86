// The Visio export of the largest stress view and the zip layer under it: the stress:10000:20
// view (10,000 tables of 20 columns with their pipelines and key references) written as one
// package, and the package's own members zipped and unzipped again.
//
// Goals: the export under 2 s; zip writing and reading at least three times as fast as jszip
// on the same members. For jszip, run with QUAV_ZIP_MEMBERS=<folder>: the members are written
// there as files for bench/zip_baselines.mjs (bench/run zip does both and prints them side by
// side).
#include "core/interchange/visio.hpp"
#include "core/interchange/zip_reader.hpp"
#include "core/interchange/zip_writer.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace interchange = quav::core::interchange;
namespace model = quav::core::model;

namespace {

const model::Model& stress() {
    static const model::Model model = quav::core::sample::stress_model(10000, 20);
    return model;
}

std::vector<const model::View*> first_view() { return {stress().views.front().get()}; }

// The members of the exported package, as a caller of write_zip hands them over.
const std::vector<interchange::ZipEntry>& members() {
    static const std::vector<interchange::ZipEntry> entries = [] {
        const std::string package = interchange::export_visio(stress(), first_view());
        const auto archive = interchange::read_zip(package);
        std::vector<interchange::ZipEntry> out;
        for (const auto& [name, member] : archive->members()) out.push_back({name, *archive->read(name)});
        if (const char* folder = std::getenv("QUAV_ZIP_MEMBERS")) {
            for (const auto& entry : out) {
                const std::filesystem::path path = std::filesystem::path(folder) / entry.name;
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << entry.data;
            }
        }
        return out;
    }();
    return entries;
}

std::int64_t member_bytes() {
    std::int64_t total = 0;
    for (const auto& entry : members()) total += static_cast<std::int64_t>(entry.data.size());
    return total;
}

void BM_VisioExportStress(benchmark::State& state) {
    const auto views = first_view();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string package = interchange::export_visio(stress(), views);
        size = package.size();
        benchmark::DoNotOptimize(package.data());
    }
    state.counters["package_MB"] = static_cast<double>(size) / 1e6;
    state.counters["shapes"] = static_cast<double>(stress().views.front()->nodes.size());
}
BENCHMARK(BM_VisioExportStress)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZipWrite(benchmark::State& state) {
    for (auto _ : state) {
        const std::string archive = interchange::write_zip(members());
        benchmark::DoNotOptimize(archive.data());
    }
    state.SetBytesProcessed(state.iterations() * member_bytes());
}
BENCHMARK(BM_ZipWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZipRead(benchmark::State& state) {
    const std::string archive = interchange::write_zip(members());
    for (auto _ : state) {
        const auto read = interchange::read_zip(archive);
        for (const auto& [name, member] : read->members()) {
            const auto contents = read->read(name);
            benchmark::DoNotOptimize(contents->data());
        }
    }
    state.SetBytesProcessed(state.iterations() * member_bytes());
}
BENCHMARK(BM_ZipRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
