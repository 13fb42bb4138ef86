// The text helpers that the diagram readers and writers share: label cleaning and entity
// decoding for labels that hold HTML, XML escaping for every writer, the words of C4 labels,
// kind words, the display names of the formats, and a relationship kind guessed from a
// connector's label. None of them fails.
#pragma once

#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// Whether a label is HTML (draw.io's style key html=1) or plain text that the tool shows as it
// stands.
enum class Markup : std::uint8_t { plain, html };

// Line breaks of HTML become line feeds, as do the edges of block elements (a <div>, <p>, <li>
// or <tr>, opening or closing), tags are dropped and entities decoded (once). Tags are
// cut only from HTML labels, and there only where "<" opens one (a letter, "/", "!" or "?"
// follows), so "a < b" keeps its text. Not trimmed.
[[nodiscard]] std::string clean_label(std::string_view label, Markup markup = Markup::html);

// &nbsp; &lt; &gt; &quot; &#39; &apos; &#xa; &#10; and, last, &amp;: one pass each.
[[nodiscard]] std::string decode_entities(std::string_view text);

// Text safe inside an XML attribute or element: & < > " ' and line feeds escaped; characters
// XML 1.0 does not allow (C0 controls but tab, line feed and carriage return; U+FFFE, U+FFFF)
// dropped and bytes that are no UTF-8 replaced by U+FFFD, so every writer's output is well formed.
[[nodiscard]] std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);

// For text a tool shows as HTML: "&", "<" and ">" escaped; quotes stay.
void append_html_escaped(std::string& out, std::string_view text);

// The first `count` characters (not bytes) of the text.
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t count);

struct C4Words {
    std::string name;
    std::string technology;
    std::string description;
    std::optional<vocabulary::ElementKind> kind;

    friend bool operator==(const C4Words&, const C4Words&) = default;
};

// A label of a bold name, a bracketed kind line ("[Container: Java]") and description lines.
[[nodiscard]] C4Words c4_kind_words(std::string_view label, Markup markup = Markup::html);

// The lines of a label: split at line feeds (a carriage return before one goes with it), each
// trimmed, empty ones dropped.
[[nodiscard]] std::vector<std::string_view> c4_label_lines(std::string_view text);

// Exactly one of the vocabulary's snake_case words, after trimming; none otherwise.
[[nodiscard]] std::optional<vocabulary::ElementKind> element_kind_from_text(std::string_view text);
[[nodiscard]] std::optional<vocabulary::RelKind> rel_kind_from_text(std::string_view text);

// The kind whose label ("Software system", "Server") the text is, letters compared without
// regard to case after trimming; none otherwise. Our own exports write the label where a format
// has no word for the kind (a tag, a C4 type), and read it back from there.
[[nodiscard]] std::optional<vocabulary::ElementKind> element_kind_from_label(std::string_view text);

// "draw.io", "Visio", "PlantUML", "Structurizr DSL", or "another tool".
[[nodiscard]] std::string_view source_tool_label(std::string_view format);

// Whether a connector is drawn dashed, which makes an unlabelled one a dependency.
enum class Dashed : std::uint8_t { no, yes };
[[nodiscard]] vocabulary::RelKind infer_relationship_kind(std::string_view label, Dashed dashed);

// The last component of a path after "/" or "\", without the text from its last "." on.
[[nodiscard]] std::string file_stem(std::string_view file_name);

// A number as the exported files write it: the shortest decimal that reads back to the same
// double, without exponent and without a trailing ".0"; a non-finite value is written as 0.
void append_number(std::string& out, double value);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD; valid text comes back as
// it is, without a second pass.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);
// The same, keeping the buffer when it is valid already.
[[nodiscard]] std::string utf8_lossy(std::string&& bytes);

// "1 deployment node", "3 deployment nodes": the counts of the import warnings that say what a
// reader passed over.
[[nodiscard]] std::string counted(std::size_t count, std::string_view singular, std::string_view plural);

// The names joined with ", ", and " and N more" for the `total` past them: a warning about many
// things names the first few and does not grow with the file. `names` may hold only those few.
[[nodiscard]] std::string named_few(std::span<const std::string> names, std::size_t total);

// The tags of a tags text split at `separator` ("," in the DSL, "+" in C4 macros), each trimmed,
// appended in order when not already there.
void append_tags(std::vector<std::string>& tags, std::string_view text, char separator);

} // namespace quav::core::interchange
