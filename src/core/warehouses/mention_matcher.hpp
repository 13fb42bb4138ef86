// Which model elements one work item (an issue, a page) is about: what its labels name
// exactly, and what its text mentions as a whole word, a long name winning over a shorter
// name inside it. Also the short date-time text the refresh-health properties show.
#pragma once

#include "base/regex.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::warehouses {

// A lower-cased name in any letter case with no word character or "-" on either side. An ASCII
// name in an ASCII text is compared byte by byte, so that a large model's thousands of names need
// no pattern compiled, and each check no match run, for the usual English issue. Anything else
// takes the Unicode pattern, where "\w" is any script's letter and caseless "k" also finds the
// Kelvin sign; an ASCII name compiles it only when a text needs it. Copies share the pattern;
// matching from several threads at once is safe.
class NameMention {
public:
    // Nothing when no pattern can be made of the name (broken UTF-8, too long to compile).
    [[nodiscard]] static std::optional<NameMention> make(std::string_view lower_name);

    [[nodiscard]] bool matches_somewhere(std::string_view text) const;

private:
    struct Pattern;
    NameMention(std::string_view lower_name, std::shared_ptr<Pattern> pattern);
    [[nodiscard]] const base::Regex* pattern() const;

    std::string name_;
    bool compared_in_place_ = false; // an ASCII name short enough that its pattern surely compiles
    std::shared_ptr<Pattern> pattern_;
};

// The Unicode pattern a NameMention stands for, compiled with the usual options.
[[nodiscard]] std::string name_mention_pattern(std::string_view lower_name);

struct MentionCandidate {
    std::string id;
    std::string name; // trimmed and lower-cased, at least 4 characters
    NameMention pattern;
};

// Look-ups over a candidate list, built once per import, so that one item visits only the
// candidates it could take: those a label names and those whose name occurs in its lower-cased
// text. Scanning every candidate of a large model for each issue cost the product of the two;
// the look-ups leave a handful per issue. The list is read in place and must outlive the index.
class MentionIndex {
public:
    explicit MentionIndex(const std::vector<MentionCandidate>& candidates);
    explicit MentionIndex(std::vector<MentionCandidate>&&) = delete; // it would point at a list about to go

    [[nodiscard]] const std::vector<MentionCandidate>& candidates() const { return *candidates_; }
    // Positions in the list, ascending, each once: a superset of what the matcher can take.
    [[nodiscard]] std::vector<std::uint32_t> plausible(std::string_view lower_text,
                                                       const std::set<std::string, std::less<>>& label_set) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Positions = std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>;

    const std::vector<MentionCandidate>* candidates_;
    Positions by_label_key_; // the name with "-" and "_" read as blanks
    // The lengths of the names under each prefix (a name's first eight bytes, or the whole of a
    // shorter name), ascending, then the names of each length looked up whole: a large model's
    // names share long prefixes (a third of ten thousand tables under "bronze_t"), and comparing
    // a text with every name under its prefix took most of the matching's time.
    std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>> lengths_by_prefix_;
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_name_;
    std::vector<std::uint32_t> empty_names_; // contained in every text
    std::size_t shortest_ = 0;               // the shortest non-empty name, in bytes
};

// Candidates arrive longest name first; the ids matched, in the order taken, each once.
[[nodiscard]] std::vector<std::string> match_mentioned_elements(const MentionIndex& index, std::string_view text,
                                                                const std::vector<std::string>& labels);
// The same over a list indexed for this one call.
[[nodiscard]] std::vector<std::string> match_mentioned_elements(const std::vector<MentionCandidate>& candidates,
                                                                std::string_view text,
                                                                const std::vector<std::string>& labels);

// 2024-05-01T10:20:30.123Z reads 2024-05-01 10:20: every capital T a blank, 16 characters kept.
[[nodiscard]] std::string shorten_timestamp(std::string_view text);

} // namespace quav::core::warehouses
