// The model document: one JSON object, the content of a model file and of the recovery copy,
// the snapshot text of every version and the base and model texts of every draft. Written
// pretty for files and compact for the replies to the pages, with the same keys in the same
// order under the same omissions; read back into a model equal to the one written.
#pragma once

#include "base/json/error.hpp"
#include "base/json/writer.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string>
#include <string_view>

namespace quav::base::json {
class PaddedText;
} // namespace quav::base::json

namespace quav::core::model {

// The pretty document of a file, version snapshot or draft text. Cannot fail.
[[nodiscard]] std::string model_to_json(const Model& model);
// The same keys without any white space, as replies carry the model.
[[nodiscard]] std::string model_to_compact_json(const Model& model);
// Writes the model object at the writer's position in the writer's layout (the document
// snapshot reply writes it as its first member).
void write_model(base::json::Writer& writer, const Model& model);

// Reads a document text by the record rules alone: no format-version check.
[[nodiscard]] base::json::Result<Model> read_model_text(std::string_view text);

// Reads a document text and checks its format version: a reading failure is Json ("invalid
// model file: ..."), a document newer than this build is Invalid. Versions 0 and 1 are kept
// as read. A UTF-8 byte order mark ahead of the text is passed over; a text in UTF-16 or UTF-32
// (told by its byte order mark, or by the zero bytes around its first character) is refused
// as Invalid with the encoding named, where the JSON reader could only say that no value starts
// at line 1 column 1.
[[nodiscard]] CoreResult<Model> read_model_json(std::string_view text);
// The same read of a file's text, padded where it was read so that the read copies none of it.
[[nodiscard]] CoreResult<Model> read_model_json(const base::json::PaddedText& text);

} // namespace quav::core::model
