// Generated models of a chosen size, to see how the program copes with large documents: a
// lakehouse of layered schemas ("bronze", "silver", "gold") holding tables with typed columns,
// pipelines between groups of ten tables, key references inside each schema and one view that
// places every table and pipeline on a grid.
//
// A pure function of its two numbers: no file, clock or random source, so the same numbers give
// byte-identical documents, which the benchmarks rely on. Every id comes from a fixed pattern
// ("st-t7", "st-r12") and never from the model's counter, which stays 0: a later user edit gets
// "rel-1" and cannot collide with the generated ids.
#pragma once

#include "core/model/column.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quav::core::sample {

inline constexpr std::uint64_t kMinStressTables = 10;
inline constexpr std::uint64_t kMaxStressTables = 50000;
inline constexpr std::uint64_t kMaxStressColumns = 60;
inline constexpr std::uint64_t kTablesPerSchema = 40;
inline constexpr std::uint64_t kTablesPerGroup = 10;

// `tables` is clamped to 10..50000. `columns` is capped at 60 here as well as where request
// names are read, so that no caller can ask for billions of columns.
[[nodiscard]] model::Model stress_model(std::uint64_t tables, std::uint64_t columns);

// Appends the generated columns for positions `start` to `count` - 1: "id" BIGINT primary key at
// position 0, then nullable "col_{:02}" columns whose type cycles through five types.
void stress_columns(std::vector<model::Column>& columns, std::size_t start, std::size_t count);

} // namespace quav::core::sample
