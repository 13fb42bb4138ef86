/*
 * Finds which candidates a work item's labels name or its text mentions. MentionIndex narrows the
 * list first: plausible looks up the labels, and the names starting at each byte of the
 * lower-cased text, and returns positions in list order. match_mentioned_elements then settles
 * each one, with label_names for labels and NameMention for whole words, and drops a mention that
 * lies inside a name already taken. That last step depends on the candidates being sorted longest
 * name first.
 */
#include "core/warehouses/mention_matcher.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"

#include <algorithm>
#include <mutex>

namespace quav::core::warehouses {

namespace {

// Whether a label (lower-cased, "-" and "_" read as blanks) names the candidate. Its name is
// lower-cased already, so only its "-" and "_" need reading as blanks; comparing in place spares
// a key per candidate per item, which cost more than the matching itself.
bool label_names(std::string_view label, std::string_view name) {
    if (label.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] == '-' || name[i] == '_' ? ' ' : name[i];
        if (c != label[i]) return false;
    }
    return true;
}

// Eight bytes tell most names apart (where four leave every "sales_..." table in one bucket)
// while an item's text needs only a few look-ups per byte.
constexpr std::size_t kPrefixBytes = 8;

// The index's form of the rule label_names applies byte by byte: both have to treat the same
// characters as blanks, or plausible would miss a candidate that label_names accepts.
// "customer_orders" is stored under "customer orders".
std::string label_key(std::string_view name) {
    std::string key(name);
    std::ranges::replace(key, '-', ' ');
    std::ranges::replace(key, '_', ' ');
    return key;
}

// A longer name compiles its pattern up front, so that one too long to compile is left out.
constexpr std::size_t kLongestNameComparedInPlace = 1000;

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "\w" or "-" for an ASCII byte.
bool joins_a_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool mentioned_in_ascii(std::string_view name, std::string_view text) {
    // For "orders" in "xorders orders", start 1 is passed over for the "x" before it, and start 8
    // matches between a blank and the end of the text.
    for (std::size_t at = 0; at + name.size() <= text.size(); ++at) {
        const std::size_t end = at + name.size();
        if ((at > 0 && joins_a_word(text[at - 1])) || (end < text.size() && joins_a_word(text[end]))) continue;
        if (base::ascii_equal_ignoring_case(text.substr(at, name.size()), name)) return true;
    }
    return false;
}

} // namespace

std::string name_mention_pattern(std::string_view name) {
    std::string pattern = "(?i)(^|[^\\w-])";
    pattern.reserve(pattern.size() + name.size() + 16);
    for (const char c : name) {
        // Escaped, so that punctuation in a name stands for itself: "a.b" becomes "a\.b" and does
        // not find "axb".
        if (std::string_view("\\^$.|?*+()[]{}#").find(c) != std::string_view::npos) pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern += "($|[^\\w-])";
    return pattern;
}

// A once_flag can be neither copied nor moved, so it sits behind the shared pointer, and copies of
// a NameMention compile once between them. After a failed compile regex stays empty.
struct NameMention::Pattern {
    std::once_flag compiled;
    std::optional<base::Regex> regex;
};

NameMention::NameMention(std::string_view lower_name, std::shared_ptr<Pattern> pattern)
    : name_(lower_name), compared_in_place_(lower_name.size() <= kLongestNameComparedInPlace && is_ascii(lower_name)),
      pattern_(std::move(pattern)) {}

std::optional<NameMention> NameMention::make(std::string_view lower_name) {
    NameMention mention(lower_name, std::make_shared<Pattern>());
    // A non-ASCII name compiles here too, since broken UTF-8 would otherwise surface only in
    // matches_somewhere, which answers false when there is no pattern.
    if (!mention.compared_in_place_ && mention.pattern() == nullptr) return std::nullopt;
    return mention;
}

const base::Regex* NameMention::pattern() const {
    std::call_once(pattern_->compiled, [this] {
        // Made by the thousand and each run a few times: the interpreter beats compiling to code.
        if (auto regex = base::Regex::compile(name_mention_pattern(name_), {.jit = false})) pattern_->regex = *regex;
    });
    return pattern_->regex ? &*pattern_->regex : nullptr;
}

bool NameMention::matches_somewhere(std::string_view text) const {
    // The text must be ASCII too: in "éorders" the byte before the name is the tail of a letter,
    // which joins_a_word would take for a boundary.
    if (compared_in_place_ && is_ascii(text)) return mentioned_in_ascii(name_, text);
    const base::Regex* regex = pattern();
    return regex != nullptr && regex->matches_somewhere(text);
}

MentionIndex::MentionIndex(const std::vector<MentionCandidate>& candidates) : candidates_(&candidates) {
    for (std::uint32_t at = 0; at < candidates.size(); ++at) {
        const std::string& name = candidates[at].name;
        by_label_key_[label_key(name)].push_back(at);
        if (name.empty()) {
            empty_names_.push_back(at);
            continue;
        }
        auto& lengths = lengths_by_prefix_[name.substr(0, kPrefixBytes)];
        // Keeps the lengths ascending and without repeats, as plausible stops at the first one too
        // long. "customer orders" and "customer_orders" share the prefix "customer" and leave a
        // single 15 there.
        if (const auto place = std::ranges::lower_bound(lengths, name.size());
            place == lengths.end() || *place != name.size())
            lengths.insert(place, name.size());
        // The keys are views into the candidates' own strings, so the list may not be changed or
        // sorted once it is indexed.
        by_name_[name].push_back(at);
        shortest_ = shortest_ == 0 ? name.size() : std::min(shortest_, name.size());
    }
}

std::vector<std::uint32_t> MentionIndex::plausible(std::string_view lower_text,
                                                   const std::set<std::string, std::less<>>& label_set) const {
    std::vector<std::uint32_t> found = empty_names_;
    for (const std::string& label : label_set)
        if (const auto named = by_label_key_.find(std::string_view(label)); named != by_label_key_.end())
            found.insert(found.end(), named->second.begin(), named->second.end());
    if (shortest_ != 0) {
        for (std::size_t start = 0; start + shortest_ <= lower_text.size(); ++start) {
            const std::string_view rest = lower_text.substr(start);
            // A name under eight bytes is filed under its whole self, so each prefix length from
            // the shortest name's up to eight is tried: 5, 6, 7 and 8 when the shortest has five
            // bytes, fewer near the end of the text.
            for (std::size_t length = std::min(shortest_, kPrefixBytes); length <= std::min(kPrefixBytes, rest.size());
                 ++length) {
                const auto bucket = lengths_by_prefix_.find(rest.substr(0, length));
                if (bucket == lengths_by_prefix_.end()) continue;
                for (const std::size_t name_length : bucket->second) {
                    if (name_length > rest.size()) break;
                    const auto named = by_name_.find(rest.substr(0, name_length));
                    if (named != by_name_.end()) found.insert(found.end(), named->second.begin(), named->second.end());
                }
            }
        }
    }
    // A label and the text, or two places in the text, can find the same candidate. Sorting also
    // brings back list order, which the matcher's check of taken names needs.
    std::ranges::sort(found);
    const auto repeated = std::ranges::unique(found);
    found.erase(repeated.begin(), repeated.end());
    return found;
}

std::vector<std::string> match_mentioned_elements(const std::vector<MentionCandidate>& candidates,
                                                  std::string_view text, const std::vector<std::string>& labels) {
    return match_mentioned_elements(MentionIndex(candidates), text, labels);
}

std::vector<std::string> match_mentioned_elements(const MentionIndex& index, std::string_view text,
                                                  const std::vector<std::string>& labels) {
    const auto label_set = connectors::work_item_label_set(labels);
    const std::string lower_text = base::to_lower(text);
    std::vector<std::string> result;
    std::vector<std::string_view> taken_names;
    // Any other candidate is neither labelled nor mentioned: not taken, and no taken name either.
    for (const std::uint32_t at : index.plausible(lower_text, label_set)) {
        const MentionCandidate& candidate = index.candidates()[at];
        const bool labelled =
            std::ranges::any_of(label_set, [&](std::string_view label) { return label_names(label, candidate.name); });
        bool take = labelled;
        if (!labelled && lower_text.find(candidate.name) != std::string::npos &&
            candidate.pattern.matches_somewhere(text)) {
            // A name inside one already taken gives way: after "orders" is taken, "order" is not,
            // and of two equal names only the first is. A label overrides this.
            take = std::ranges::none_of(taken_names, [&](std::string_view taken) {
                return taken.find(candidate.name) != std::string_view::npos;
            });
        }
        if (!take) continue;
        if (std::ranges::find(result, candidate.id) == result.end()) result.push_back(candidate.id);
        taken_names.push_back(candidate.name);
    }
    return result;
}

std::string shorten_timestamp(std::string_view text) {
    std::string copy(text);
    std::ranges::replace(copy, 'T', ' ');
    std::size_t at = 0;
    // Counts characters and not bytes, so that the cut does not fall inside a multi-byte one; a
    // shorter text is kept whole.
    for (int count = 0; count < 16 && at < copy.size(); ++count) at += base::decode_char(copy, at).length;
    copy.resize(at);
    return copy;
}

} // namespace quav::core::warehouses
