// The PlantUML preprocessor as the reader needs it: a block's text with the directives followed
// and the lines they make written out, so that the reader sees what PlantUML draws. Conditions
// (!if, !elseif, !else, !ifdef, !ifndef), loops (!foreach, !while), variables ("!$x = 1", with or
// without the "$"), the diagram's own procedures, functions and macros (!procedure, !function
// with !return, !define, !definelong) and the built-in functions that depend on nothing but
// their arguments are evaluated. What cannot be evaluated (a built-in that reads the machine, a
// file or the clock, an unknown name) leaves its directive's lines out and is named, never read
// in every branch. Each cap (rounds, calls, nesting, text made, work done) is named when met.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

// What the preprocessor left out or stopped, counted over every block of a file so that the
// import can say it once.
struct PreprocessorNotes {
    // Procedures and functions that called themselves past the depth cap; whether the calls hit
    // their cap on number or text written.
    std::set<std::string, std::less<>> too_deep;
    std::set<std::string, std::less<>> functions_too_deep;
    bool expansion_capped = false;
    bool function_calls_capped = false;
    // Conditions, lists, assignments and calls that could not be evaluated (the first few
    // named), and the built-in functions it does not evaluate.
    std::size_t not_evaluated = 0;
    std::vector<std::string> unevaluated;
    std::set<std::string, std::less<>> builtins;
    // Lines left out because a call of the diagram's own functions in them could not be
    // evaluated (the first few named).
    std::size_t lines_left_out = 0;
    std::vector<std::string> left_out;
    bool rounds_capped = false;
    bool generated_capped = false;
    // The text the loops' rounds and the calls read and the expressions and variables make, over
    // every block: a round of little text that copies a long one does its work whatever it writes.
    std::size_t preprocessed = 0;
    bool work_capped = false;
    std::size_t blocks_too_deep = 0;

    void warn(std::vector<std::string>& warnings) const;

    static constexpr std::size_t kCallDepth = 16;
};

// The block's lines after the preprocessor, one per line.
[[nodiscard]] std::string preprocess_plantuml(std::string_view block, PreprocessorNotes& notes);

} // namespace quav::core::interchange
