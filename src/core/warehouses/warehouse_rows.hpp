// The row reader of every warehouse import: it never asks which product a result came from,
// but recognises what a block holds by the names in its header (keys, columns, definitions,
// observed flows, dependencies, usage, tables) and adds what the rows say to the import.
// Header names arrive upper-case; a short row reads as empty cells beyond its end.
#pragma once

#include "core/warehouses/result_blocks.hpp"
#include "core/warehouses/warehouse_import.hpp"

#include <cstddef>
#include <vector>

namespace quav::core::warehouses {

// Whether the block was recognised, even when none of its rows added anything.
bool read_warehouse_rows(WarehouseImport& import, const ResultBlock& block);

// The number of blocks recognised; each unrecognised block with a header leaves the warning
// "Skipped a block with columns …".
std::size_t read_warehouse_blocks(WarehouseImport& import, const std::vector<ResultBlock>& blocks);

} // namespace quav::core::warehouses
