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

[[nodiscard]] base::json::Result<std::vector<model::Element>> read_element_list(base::json::Source& source);
[[nodiscard]] base::json::Result<std::vector<model::Relationship>> read_relationship_list(base::json::Source& source);
[[nodiscard]] base::json::Result<std::vector<model::Node>> read_node_list(base::json::Source& source);
[[nodiscard]] base::json::Result<std::vector<model::Column>> read_column_list(base::json::Source& source);
[[nodiscard]] base::json::Result<std::optional<std::vector<model::Column>>>
read_optional_column_list(base::json::Source& source);

[[nodiscard]] base::json::Result<vocabulary::ElementKind> read_element_kind(base::json::Source& source);
[[nodiscard]] base::json::Result<std::optional<vocabulary::ElementKind>>
read_optional_element_kind(base::json::Source& source);
[[nodiscard]] base::json::Result<vocabulary::RelKind> read_rel_kind(base::json::Source& source);
[[nodiscard]] base::json::Result<std::optional<vocabulary::RelKind>> read_optional_rel_kind(base::json::Source& source);
[[nodiscard]] base::json::Result<vocabulary::Viewpoint> read_viewpoint(base::json::Source& source);
[[nodiscard]] base::json::Result<std::optional<vocabulary::Viewpoint>>
read_optional_viewpoint(base::json::Source& source);

} // namespace quav::core::edit
