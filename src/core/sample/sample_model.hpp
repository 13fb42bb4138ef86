// Room core/sample, built-in models: the online-retail sample the program opens on and the
// generated stress models.
//
// The built-in online-retail model the program opens on: an online shop on Azure with its people,
// capabilities, containers, a lakehouse pipeline, a star schema with typed columns, infrastructure,
// governance records and seven laid-out views. Also what `load_sample` falls back to for a name it
// does not recognise.
//
// The build is fixed: no input, no file, no clock. Every run gives the same elements,
// relationships, columns, properties, views and ids; only node coordinates come from the layout
// engine. The order of the steps matters because the generated ids ("rel-N", "view-N") come from
// the model's one counter, and the key inference and each layout see only what exists when they
// run.
#pragma once

#include "core/model/column.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string_view>
#include <utility>

namespace quav::core::sample {

// The retail sample. Cannot fail for a caller: a step that fails on the built-in tables means the
// tables and the code disagree, and the build stops with an internal error naming the broken
// assumption.
[[nodiscard]] model::Model sample_model();

// One column row of the built-in tables: name, data type and a flag ("pk", "null" or empty).
struct ColumnDescriptor {
    std::string_view name;
    std::string_view data_type;
    std::string_view flag;
};

// "pk" gives a non-null primary key, "null" a nullable plain column, any other flag a non-null
// plain column.
[[nodiscard]] model::Column column_from_descriptor(const ColumnDescriptor& descriptor);

// Lineage pairs written "source>target", joined by "," without spaces, under the key
// "lineage.columns.{source_id}" of the element `target_id`. False when there is no such element.
using ColumnPair = std::pair<std::string_view, std::string_view>;
[[nodiscard]] bool set_column_lineage(model::Model& model, std::string_view source_id, std::string_view target_id,
                                      std::span<const ColumnPair> pairs);

} // namespace quav::core::sample
