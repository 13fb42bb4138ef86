// The benchmarks' entry point: the process's memory set up as the program sets it up, then
// Google Benchmark's own start.
#include "core/allocation.hpp"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
