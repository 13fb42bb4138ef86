// Room core/model, the model: its records and document, ids and look-ups (with the element
// index), view membership, the property keys, closed name lists read from JSON, timestamps,
// usage statistics and the assessment's stored records.
//
// The architecture model: one `Model` value holds the elements, the relationships between them,
// the views that place elements on diagrams, the saved versions, the drafts and the results of
// data assessment. Every feature reads or changes a Model; the open document holds exactly one
// and edits work on copies of it.
//
// Its lists hold shared read-only records (shared_record.hpp), so a copy is cheap and equality
// of a model and its copy looks at pointers only. A model holds other models only as document
// texts inside its versions and drafts, never as nested records.
#pragma once

#include "base/json/record.hpp"
#include "core/model/assessment_store.hpp"
#include "core/model/draft.hpp"
#include "core/model/element.hpp"
#include "core/model/relationship.hpp"
#include "core/model/shared_record.hpp"
#include "core/model/version.hpp"
#include "core/model/view.hpp"

#include <cstdint>
#include <string>

namespace quav::core::model {

// The document form this build writes and the newest it reads.
inline constexpr std::uint32_t kFormatVersion = 1;

struct Model;
[[nodiscard]] bool model_eq(const Model& a, const Model& b);

struct Model {
    std::uint32_t format_version = kFormatVersion;
    std::string name;
    std::string description;
    SharedList<Element> elements;
    SharedList<Relationship> relationships;
    SharedList<View> views;
    // The number used by the last id `new_id` handed out (0 when none was made).
    std::uint64_t next_id = 0;
    base::json::TextMap properties;
    SharedList<Version> versions; // oldest first
    SharedList<Draft> drafts;
    Store assessments;

    friend bool operator==(const Model& a, const Model& b) { return model_eq(a, b); }
};

const base::json::RecordDesc& json_record(const Model*);

// "Untitled architecture" with one empty view "Overview" (view-1, custom); next_id is then 1.
[[nodiscard]] Model empty_model();

// A copy sharing every record with `model`; changing either later leaves the other as it was.
[[nodiscard]] Model clone_model(const Model& model);

} // namespace quav::core::model
