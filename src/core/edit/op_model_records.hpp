// The model's records as they travel inside operations: the elements, relationships and nodes
// of "paste", the nodes of "move_nodes", the columns of an element or an element patch, and the
// kinds and viewpoints the operations name. They are read by the model document's own field
// tables, so a record the document writer produced reads back equal to itself; reading from
// buffered content differs only where the content path does (a kind may also be an object whose
// one key is the name with an empty object as its value).
#pragma once

#include "base/json/record.hpp"
#include "core/model/column.hpp"
#include "core/model/element.hpp"
#include "core/model/node.hpp"
#include "core/model/relationship.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <optional>
#include <vector>

namespace quav::core::edit {

[[nodiscard]] base::json::Result<model::Element> read_element(base::json::Source& source);
[[nodiscard]] base::json::Result<model::Column> read_column(base::json::Source& source);
[[nodiscard]] base::json::Result<model::Relationship> read_relationship(base::json::Source& source);
[[nodiscard]] base::json::Result<model::Node> read_node(base::json::Source& source);

} // namespace quav::core::edit
