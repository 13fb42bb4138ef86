// The plain records a code scan passes from stage to stage: the source files a caller hands in,
// the index the per-file syntax walk builds for each file, and the statistics that go back to
// the pages. They live for one scan; only the statistics leave the core, as JSON.
#pragma once

#include "base/json/record.hpp"
#include "core/code/language.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/text_pool.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

struct SourceFile {
    // Relative, with "/" between parts; it picks the language and is quoted in warnings.
    std::string path;
    std::string text;
};

enum class DefinitionCategory : std::uint8_t {
    class_like = 0,
    function_like = 1,
    variable_like = 2,
};

struct Definition {
    // Index of the innermost enclosing definition of the same file.
    std::optional<std::size_t> parent;
    // "function", "method", "class", "interface", ... "field", "variable".
    std::string kind;
    std::string name;
    std::string signature;
    std::string doc;
    std::vector<std::string> bases;
    // For a method declared outside its type's body: that type's name (Go receiver, C++ scope,
    // Lua table, Rust impl type).
    std::optional<std::string> container;
    // Names bound inside a function (parameters and locals) less the receiver words.
    std::set<std::string, std::less<>> locals;
    std::uint64_t start_byte = 0;
    std::uint64_t end_byte = 0;
    // A reference starting exactly here is the definition's own name, not a use inside it.
    std::uint64_t name_byte = 0;
    std::uint64_t start_line = 0;
    std::uint64_t end_line = 0;
    DefinitionCategory category = DefinitionCategory::class_like;

    friend bool operator==(const Definition&, const Definition&) = default;
};

// Pooled names, as a variable's use has: Go's sources make 600,000 calls of far fewer names.
struct CallSite {
    std::optional<std::size_t> caller;
    model::PooledText name;
    // The identifier before ".", "?.", "::", "->" or ":" ("?" when there is none, as after ")").
    std::optional<model::PooledText> receiver;
    // A class or type named (object creation, type use), linked as a use and never a call.
    bool is_type_reference = false;

    friend bool operator==(const CallSite&, const CallSite&) = default;
};

// Pooled names: a scan keeps a million of these until the model is linked (Go's sources), over
// a few thousand distinct names, and owned copies of both texts made them nearly 90 bytes each.
struct VariableUse {
    model::PooledText name;
    // Last segment of the object text of a member access ("self", "config"); none for a bare name.
    std::optional<model::PooledText> qualifier;
    std::uint64_t function_index = 0;
    bool is_write = false;

    friend bool operator==(const VariableUse&, const VariableUse&) = default;
};

struct FileIndex {
    std::string path;
    std::vector<Definition> definitions;
    std::vector<CallSite> calls;
    std::vector<VariableUse> variable_uses;
    std::vector<std::string> imports;
    std::optional<std::string> package;
    std::uint64_t line_count = 0;
    Language language = Language::none;
};

using LanguageCounts = std::map<std::string, std::uint64_t, std::less<>>;

struct CodeScanStats {
    std::uint64_t files = 0;
    LanguageCounts languages;
    std::uint64_t classes = 0;
    std::uint64_t functions = 0;
    std::uint64_t variables = 0;
    std::uint64_t calls = 0;
    std::uint64_t unresolved_calls = 0;
    std::uint64_t imports = 0;
    std::vector<std::string> warnings;

    friend bool operator==(const CodeScanStats&, const CodeScanStats&) = default;
};

const base::json::RecordDesc& json_record(const CodeScanStats*);

struct CodeScanResult {
    merge::ImportResult import;
    CodeScanStats stats;
};

// Lines of a text: a run ended by "\n" or by the end; a final "\n" starts no new line.
[[nodiscard]] std::uint64_t count_lines(std::string_view text);

} // namespace quav::core::code
