#include "core/validate/validate_model.hpp"

#include "base/shares.hpp"
#include "base/unicode_text.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/key_lines.hpp"
#include "core/naming/identifier_checks.hpp"
#include "core/validate/expected_target.hpp"
#include "core/validate/flat_index.hpp"
#include "core/validate/kind_set.hpp"
#include "core/validate/resolved_ids.hpp"
#include "core/validate/usual_parents.hpp"
#include "core/validate/validation_cache.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::validate {
namespace {

using model::Element;
using model::Model;
using model::Relationship;
using model::View;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

constexpr std::uint32_t kNone = UINT32_MAX;
// The value the id index holds for a relationship's or a view's id: taken, but no element.
constexpr std::uint32_t kNotElement = UINT32_MAX - 1;

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Two elements collide for unique-name when they share kind, parent (none being a value of its
// own, apart from every id including the empty one) and fully lower-cased name.
struct NameKey {
    std::optional<std::string_view> parent;
    ElementKind kind;
    std::string_view lowered_name;
    friend bool operator==(const NameKey&, const NameKey&) = default;
};

struct NameKeyHash {
    std::uint64_t operator()(const NameKey& key) const {
        std::uint64_t seed = TextHash{}(key.lowered_name);
        seed = mix(seed ^ static_cast<std::uint64_t>(key.kind));
        return mix(seed ^ (key.parent ? TextHash{}(*key.parent) + 1 : 0));
    }
};

// Lines are compared by the elements their ends resolve to: two ends name the same element
// exactly when their texts are equal.
// Two keys between the same two tables differ by their column pairs, and a diagram's messages
// between one pair (a sequence's steps) by their texts: neither is one line modelled twice.
struct LineKey {
    std::uint32_t source;
    std::uint32_t target;
    RelKind kind;
    model::LineDistinction distinction;
    friend bool operator==(const LineKey&, const LineKey&) = default;
};

struct LineKeyHash {
    std::uint64_t operator()(const LineKey& key) const {
        const std::uint64_t seed = mix((static_cast<std::uint64_t>(key.source) << 32 | key.target) ^
                                       mix(static_cast<std::uint64_t>(key.kind) + 1));
        if (key.distinction.empty()) return seed;
        return mix(seed ^ TextHash{}(key.distinction.pairs) ^ mix(TextHash{}(key.distinction.message)));
    }
};

std::string_view label(ElementKind kind) { return vocabulary::element_kind_label(kind); }

// "an" before a vowel sound: "an Application", "an API", "an ML model", but "a User interface".
// Labels are the vocabulary's own English words, so the first letter and whether the first word
// is an abbreviation spoken letter by letter decide.
std::string_view article(std::string_view text) {
    if (text.empty()) return "a";
    std::string_view word = text.substr(0, text.find(' '));
    bool letters_spoken = word.size() > 1 && std::all_of(word.begin(), word.end(), [](char c) {
                              return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                          });
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    if (letters_spoken) return std::string_view("AEFHILMNORSX").find(first) != std::string_view::npos ? "an" : "a";
    if (first == 'U') {
        // "Unit", "User", "Utility" begin with the sound of "you".
        std::string_view rest = text.substr(1);
        bool you = rest.starts_with("s") || rest.starts_with("ni") || rest.starts_with("ti");
        return you ? "a" : "an";
    }
    return std::string_view("AEIO").find(first) != std::string_view::npos ? "an" : "a";
}

std::string with_article(std::string_view text) { return fmt::format(FMT_COMPILE("{} {}"), article(text), text); }

std::string with_capital_article(std::string_view text) {
    return fmt::format(FMT_COMPILE("{} {}"), article(text) == "an" ? "An" : "A", text);
}

bool is_annotation(ElementKind kind) { return kind == ElementKind::note || kind == ElementKind::text_label; }

// The ids an issue names; which of them it carries depends only on its rule.
struct About {
    std::optional<std::string_view> element = std::nullopt;
    std::optional<std::string_view> relationship = std::nullopt;
    std::optional<std::string_view> view = std::nullopt;
};

enum class Keep : std::uint8_t { issues, counts };

// Issues go into one list per severity as they are raised; joining the three lists is the
// stable sort by severity. A run that wants only how many there are of each severity (the
// governance review) keeps counts: the rules run exactly as they do for the full list, but no
// message is formatted and no id copied.
class Issues {
public:
    explicit Issues(Keep keep = Keep::issues) : keep_(keep) {}

    // Issues raised by an earlier run, in their order.
    void add_all(const std::vector<ValidationIssue>& raised) {
        for (const auto& issue : raised) {
            ++counts_[static_cast<std::size_t>(issue.severity)];
            if (keep_ == Keep::issues) lists_[static_cast<std::size_t>(issue.severity)].push_back(issue);
        }
    }

    // `message()` gives the issue's text; it is called only when the issue is kept whole.
    template <class Message>
    void add(Severity severity, std::string_view rule, Message&& message, const About& about = {}) {
        const auto level = static_cast<std::size_t>(severity);
        ++counts_[level];
        if (keep_ == Keep::counts) return;
        ValidationIssue issue{severity,     std::string(rule), std::forward<Message>(message)(),
                              std::nullopt, std::nullopt,      std::nullopt};
        if (about.element) issue.element.emplace(*about.element);
        if (about.relationship) issue.relationship.emplace(*about.relationship);
        if (about.view) issue.view.emplace(*about.view);
        lists_[level].push_back(std::move(issue));
    }

    // Room ahead for what an earlier run of the same document raised, so that a list of
    // thousands of issues is not moved again at every doubling.
    void expect(const IssueCounts& counts) {
        lists_[0].reserve(counts.errors);
        lists_[1].reserve(counts.warnings);
        lists_[2].reserve(counts.infos);
    }

    std::vector<ValidationIssue> take() {
        // Issues of one level only are the result as they stand; only mixed levels are joined.
        const auto first = std::find_if(lists_.begin(), lists_.end(), [](const auto& list) { return !list.empty(); });
        if (first == lists_.end()) return {};
        const bool only = std::all_of(first + 1, lists_.end(), [](const auto& list) { return list.empty(); });
        if (only) return std::move(*first);
        std::vector<ValidationIssue> all;
        all.reserve(lists_[0].size() + lists_[1].size() + lists_[2].size());
        for (auto& list : lists_) {
            for (auto& issue : list) all.push_back(std::move(issue));
        }
        return all;
    }

    [[nodiscard]] IssueCounts counts() const {
        return {.errors = counts_[0], .warnings = counts_[1], .infos = counts_[2]};
    }

private:
    Keep keep_;
    std::array<std::vector<ValidationIssue>, 3> lists_;
    std::array<std::uint64_t, 3> counts_{};
};

// What the rules read of the model, gathered in one sweep over each record list and resolved to
// element numbers. The elements of a large model lie scattered over the heap, each field a
// cache miss away; read once into flat arrays (ids, parents and lowered names copied into one
// text), every later rule and every id look-up stays in memory the processor already holds.
// An id given to several elements resolves to the last of them, as every rule expects.
//
// The index and the views point into `text` and into the records' names, so a Resolved never
// moves: it is built where it stays. The index keeps each id as its place in `text`, so that a
// cache holding it for a model of millions of columns spends half the bytes on it.
struct Resolved {
    explicit Resolved(const Model& model)
        : ids(model.elements.size() + model.relationships.size() + model.views.size(), TextRunKeys{&text}) {}
    Resolved(const Resolved&) = delete;
    Resolved& operator=(const Resolved&) = delete;

    // The element an id, a parent or a line's end names, or kNone.
    [[nodiscard]] std::uint32_t element(std::string_view id) const {
        const std::uint32_t found = ids.find(id);
        return found < kNotElement ? found : kNone;
    }

    // Where an id of `id`, `line_id` or `view_id` lies in `text`.
    [[nodiscard]] TextRun run_of(std::string_view id) const {
        return {static_cast<std::uint32_t>(id.data() - text.data()), static_cast<std::uint32_t>(id.size())};
    }

    TextRunIndex ids;
    // Every id, parent and lowered name of the model, one after the other.
    std::string text;
    // Per element: its id, kind and name, its parent's id (none without one), its lowered name,
    // whether it documents a technology, the element its own id resolves to, and its parent's
    // (kNone without one).
    std::vector<std::string_view> id;
    std::vector<ElementKind> kind;
    std::vector<std::string_view> name;
    std::vector<std::optional<std::string_view>> parent_id;
    std::vector<std::string_view> lowered_name;
    std::vector<bool> has_technology;
    std::vector<bool> partition; // a table the catalogue says is a partition of its parent table
    std::vector<std::uint32_t> canonical;
    std::vector<std::uint32_t> parent;
    // Per relationship: its id, its kind and the elements its ends name.
    std::vector<std::string_view> line_id;
    std::vector<RelKind> line_kind;
    // Per relationship: its column pairs and message (views into the record, which the caller
    // keeps alive), and whether it may point at its own element, as a foreign key may.
    std::vector<model::LineDistinction> line_distinction;
    // Bytes, not bits: the lines are gathered a share on each core, and neighbouring bits of
    // one word cannot be written by two threads.
    std::vector<std::uint8_t> line_may_loop;
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    // Per view: its id, and the element each of its nodes shows (kNone for a missing one).
    std::vector<std::string_view> view_id;
    std::vector<std::vector<std::uint32_t>> shown;
};

// The lines seen so far by their ends, kind and distinction: a slot holds the line's number alone
// and the rest is read from the resolved arrays when the hashes agree. A slot holding the whole
// key took 64 bytes, and at half full the index of a code map's million lines took 134 MB beside
// the cache, the validation's highest point.
struct SeenLineKeys {
    const Resolved* resolved = nullptr;
    using Stored = std::uint32_t;
    using Asked = LineKey;
    using Tag = std::uint32_t;
    static constexpr std::size_t kFullQuarters = 3;
    [[nodiscard]] LineKey asked(std::uint32_t line) const {
        return LineKey{resolved->source[line], resolved->target[line], resolved->line_kind[line],
                       resolved->line_distinction[line]};
    }
    [[nodiscard]] std::uint64_t hash(const LineKey& key) const { return LineKeyHash{}(key); }
};

// A run of `Resolved::text`, kept as offsets while the text still grows.
struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

std::string lowered(std::string_view name) {
    std::string text;
    base::append_lower_text(text, name);
    return text;
}

// From this many lines on, they are gathered (and their ends and hashes found) on several threads.
constexpr std::size_t kLinesInShares = 50'000;

// Each line's kind, key distinction and whether it may point at its own element, a share of the
// lines on each core, with the length of its id: on one thread a code scan's million lines, each
// record a cache miss away, were most of the time the validation took to gather the model.
std::vector<std::uint32_t> gather_lines(const Model& model, Resolved& resolved) {
    const std::size_t m = model.relationships.size();
    std::vector<std::uint32_t> id_size(m);
    resolved.line_kind.resize(m);
    resolved.line_distinction.resize(m);
    resolved.line_may_loop.resize(m);
    base::in_shares(m, kLinesInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Relationship& r = *model.relationships[i];
            id_size[i] = static_cast<std::uint32_t>(r.id.size());
            resolved.line_kind[i] = r.kind;
            resolved.line_distinction[i] = model::line_distinction_of(r.properties);
            resolved.line_may_loop[i] = model::may_point_at_itself(r.kind, r.properties) ? 1 : 0;
        }
    });
    return id_size;
}

// Copies every id, parent and lowered name into `resolved.text`, and the elements' other fields
// into their arrays.
void gather(const Model& model, Resolved& resolved) {
    const std::size_t n = model.elements.size();
    const std::size_t m = model.relationships.size();
    std::vector<Span> id(n), parent(n), lowered(n), view_id;
    std::vector<bool> has_parent(n, false);
    const std::vector<std::uint32_t> line_id_size = gather_lines(model, resolved);
    resolved.kind.reserve(n);
    resolved.name.reserve(n);
    resolved.has_technology.assign(n, false);
    resolved.partition.assign(n, false);
    std::string& text = resolved.text;
    // Reserved whole: grown by doubling, the text of a code map's million line ids stood twice
    // over at its last step, old and new storage side by side, the validation's highest point.
    // A lowered name is taken at its own length; one that lowers longer grows the text at the end.
    std::size_t size = 0;
    for (const auto& e : model.elements) size += e->id.size() + (e->parent ? e->parent->size() : 0) + e->name.size();
    std::size_t line_ids = 0;
    for (const std::uint32_t line_size : line_id_size) line_ids += line_size;
    size += line_ids;
    for (const auto& v : model.views) size += v->id.size();
    text.reserve(size);
    auto append = [&](std::string_view part) {
        const auto begin = static_cast<std::uint32_t>(text.size());
        text += part;
        return Span{begin, static_cast<std::uint32_t>(text.size())};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Element& e = *model.elements[i];
        id[i] = append(e.id);
        if (e.parent) {
            has_parent[i] = true;
            parent[i] = append(*e.parent);
        }
        lowered[i].begin = static_cast<std::uint32_t>(text.size());
        base::append_lower_text(text, e.name);
        lowered[i].end = static_cast<std::uint32_t>(text.size());
        resolved.kind.push_back(e.kind);
        resolved.name.emplace_back(e.name);
        resolved.has_technology[i] = !e.technology.empty();
        resolved.partition[i] = e.properties.contains(model::kSqlPartitionBound);
    }
    view_id.reserve(model.views.size());
    for (const auto& v : model.views) view_id.push_back(append(v->id));
    // The line ids come last, each copied to its place by the share that holds its line: the
    // text never moves again once they are in, so each share takes its lines' views as it goes.
    std::vector<std::uint32_t> line_begin(m);
    auto at = static_cast<std::uint32_t>(text.size());
    for (std::size_t i = 0; i < m; ++i) {
        line_begin[i] = at;
        at += line_id_size[i];
    }
    resolved.line_id.resize(m);
    text.resize_and_overwrite(text.size() + line_ids, [&](char* out, std::size_t total) {
        base::in_shares(m, kLinesInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                model.relationships[i]->id.copy(out + line_begin[i], line_id_size[i]);
                resolved.line_id[i] = std::string_view(out + line_begin[i], line_id_size[i]);
            }
        });
        return total;
    });

    const std::string_view all = text;
    auto view = [&](Span span) { return all.substr(span.begin, span.end - span.begin); };
    resolved.id.reserve(n);
    resolved.parent_id.reserve(n);
    resolved.lowered_name.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        resolved.id.push_back(view(id[i]));
        resolved.parent_id.push_back(has_parent[i] ? std::optional(view(parent[i])) : std::nullopt);
        resolved.lowered_name.push_back(view(lowered[i]));
    }
    resolved.view_id.reserve(view_id.size());
    for (Span span : view_id) resolved.view_id.push_back(view(span));
}

std::vector<std::uint32_t> shown_elements(const View& view, const Resolved& resolved) {
    std::vector<std::uint32_t> shown;
    shown.reserve(view.nodes.size());
    for (const auto& node : view.nodes) shown.push_back(resolved.element(node.element));
    return shown;
}

// Every id once across elements, relationships and views; each repeat is one issue. Builds the
// id index on the way, and resolves parents, line ends and nodes.
void resolve_ids(const Model& model, Resolved& resolved, Issues& issues) {
    gather(model, resolved);
    const auto count = static_cast<std::uint32_t>(model.elements.size());
    const std::size_t lines = resolved.line_id.size();
    const std::size_t ids = count + lines + resolved.view_id.size();
    const auto id_at = [&](std::size_t at) {
        if (at < count) return resolved.id[at];
        if (at < count + lines) return resolved.line_id[at - count];
        return resolved.view_id[at - count - lines];
    };
    // The ids are hashed a share on each core and stored in their order on this thread, each
    // store's slot fetched a few stores ahead: a code scan's million ids held one thread for a
    // third of a second, most of it hashing the ids and waiting on the slots they land on.
    const std::vector<std::uint64_t> hashes = resolved.ids.hashes_in_shares(ids, kLinesInShares, id_at);
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t at = 0; at < ids; ++at) {
        if (at + kFetchAhead < ids) resolved.ids.prefetch(hashes[at + kFetchAhead]);
        const std::string_view id = id_at(at);
        const auto value = at < count ? static_cast<std::uint32_t>(at) : kNotElement;
        const auto [stored, fresh] = resolved.ids.try_emplace_hashed(resolved.run_of(id), hashes[at], value);
        if (!fresh) {
            issues.add(Severity::error, "unique-id",
                       [&] { return fmt::format(FMT_COMPILE("The id '{}' is used more than once."), id); });
        }
        // An element's id names the last element of it, as it always did.
        if (at < count) *stored = value;
    }

    resolved.canonical.reserve(count);
    resolved.parent.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        resolved.canonical.push_back(resolved.element(resolved.id[i]));
        resolved.parent.push_back(resolved.parent_id[i] ? resolved.element(*resolved.parent_id[i]) : kNone);
    }
    // The index is whole by now and only read: a code scan's million lines find their ends a
    // share on each core, where on one thread they were most of the validation's time.
    resolved.source.assign(model.relationships.size(), kNone);
    resolved.target.assign(model.relationships.size(), kNone);
    base::in_shares(model.relationships.size(), kLinesInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Relationship& r = *model.relationships[i];
            resolved.source[i] = resolved.element(r.source);
            resolved.target[i] = resolved.element(r.target);
        }
    });
    resolved.shown.reserve(model.views.size());
    for (const auto& v : model.views) resolved.shown.push_back(shown_elements(*v, resolved));
}

// The elements that lie on a nesting cycle: following an element to its parent comes back to
// it. Each element is walked once, so deep chains stay linear where a walk from every element
// would cost the sum of all depths.
std::vector<bool> elements_on_nesting_cycles(const Resolved& resolved) {
    enum class State : std::uint8_t { unseen, walking, done };
    const std::size_t n = resolved.canonical.size();
    std::vector<State> state(n, State::unseen);
    std::vector<bool> on_cycle(n, false);
    std::vector<std::uint32_t> path;
    for (std::size_t start = 0; start < n; ++start) {
        path.clear();
        std::uint32_t at = resolved.canonical[start];
        while (at != kNone) {
            if (state[at] != State::unseen) {
                if (state[at] == State::walking) {
                    // Back on this walk's own path: everything from that point on is the cycle.
                    for (auto it = path.rbegin(); it != path.rend(); ++it) {
                        on_cycle[*it] = true;
                        if (*it == at) break;
                    }
                }
                break;
            }
            state[at] = State::walking;
            path.push_back(at);
            at = resolved.parent[at];
        }
        for (std::uint32_t visited : path) state[visited] = State::done;
    }
    return on_cycle;
}

// Nesting, names, technology and orphans, element by element.
void check_elements(const Resolved& resolved, Issues& issues) {
    const std::size_t n = resolved.id.size();

    FlatIndex<NameKey, NameKeyHash> name_slots(n);
    std::vector<std::uint32_t> name_slot(n);
    std::vector<std::uint32_t> name_count;
    std::vector<bool> named_as_parent(n, false);
    // The names are hashed a share on each core and counted in the elements' order, each slot
    // fetched a few elements ahead, as the ids are.
    const auto name_key = [&resolved](std::size_t i) {
        return NameKey{resolved.parent_id[i], resolved.kind[i], resolved.lowered_name[i]};
    };
    const std::vector<std::uint64_t> hashes = name_slots.hashes_in_shares(n, kLinesInShares, name_key);
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFetchAhead < n) name_slots.prefetch(hashes[i + kFetchAhead]);
        const auto [slot, fresh] =
            name_slots.try_emplace_hashed(name_key(i), hashes[i], static_cast<std::uint32_t>(name_count.size()));
        if (fresh) name_count.push_back(0);
        name_slot[i] = *slot;
        ++name_count[*slot];
        if (resolved.parent[i] != kNone) named_as_parent[resolved.parent[i]] = true;
    }

    // Relationships with a missing other end still connect the end that exists.
    std::vector<bool> connected(n, false);
    for (std::size_t r = 0; r < resolved.source.size(); ++r) {
        if (resolved.source[r] != kNone) connected[resolved.source[r]] = true;
        if (resolved.target[r] != kNone) connected[resolved.target[r]] = true;
    }

    const std::vector<bool> on_cycle = elements_on_nesting_cycles(resolved);

    for (std::size_t i = 0; i < n; ++i) {
        const ElementKind kind = resolved.kind[i];
        const std::string_view name = resolved.name[i];
        const std::string_view id = resolved.id[i];
        const std::uint32_t self = resolved.canonical[i];
        const auto& parent_id = resolved.parent_id[i];
        if (parent_id) {
            const std::uint32_t parent = resolved.parent[i];
            if (parent == kNone) {
                issues.add(Severity::error, "parent-exists",
                           [&] {
                               return fmt::format(FMT_COMPILE("'{}' is nested in '{}', which does not exist."), name,
                                                  *parent_id);
                           },
                           {.element = id});
            } else if (on_cycle[self]) {
                issues.add(Severity::error, "nesting-cycle",
                           [&] { return fmt::format(FMT_COMPILE("'{}' is nested inside itself."), name); },
                           {.element = id});
            } else {
                const auto usual = usual_parent_kinds(kind);
                const ElementKind parent_kind = resolved.kind[parent];
                // A partition stands inside the table it is a part of, where its import put it.
                const bool partition =
                    kind == ElementKind::table && parent_kind == ElementKind::table && resolved.partition[i];
                if (!partition && !usually_nested_in(kind, parent_kind)) {
                    const auto message = [&] {
                        std::string usual_labels;
                        for (std::size_t k = 0; k < usual.size(); ++k) {
                            if (k > 0) usual_labels += " / ";
                            usual_labels += label(usual[k]);
                        }
                        return fmt::format(FMT_COMPILE("{} is usually nested in {}, not {}."),
                                           with_capital_article(label(kind)), with_article(usual_labels),
                                           with_article(label(parent_kind)));
                    };
                    issues.add(Severity::warning, "nesting", message, {.element = id});
                }
            }
        }
        if (kind != ElementKind::code_function && name_count[name_slot[i]] > 1) {
            issues.add(
                Severity::warning, "unique-name",
                [&] { return fmt::format(FMT_COMPILE("More than one {} here is called '{}'."), label(kind), name); },
                {.element = id});
        }
        if ((kind == ElementKind::container || kind == ElementKind::component) && !resolved.has_technology[i]) {
            issues.add(
                Severity::info, "c4-technology",
                [&] { return fmt::format(FMT_COMPILE("Document the technology of {} '{}'."), label(kind), name); },
                {.element = id});
        }
        if (!connected[self] && !parent_id && !named_as_parent[self] && !is_annotation(kind)) {
            issues.add(Severity::info, "orphan",
                       [&] { return fmt::format(FMT_COMPILE("'{}' is not connected to anything."), name); },
                       {.element = id});
        }
    }
}

// Ends, self lines, targets and duplicates, relationship by relationship.
void check_relationships(const Resolved& resolved, Issues& issues) {
    const std::size_t lines = resolved.line_id.size();
    BasicFlatIndex<SeenLineKeys> seen(lines, SeenLineKeys{&resolved});
    // The keys are hashed a share on each core and seen in the lines' order, each one's slot
    // fetched a few lines ahead: on one thread a code scan's million lines each hashed their key
    // and then waited on a cache miss in the index.
    const SeenLineKeys read{&resolved};
    const std::vector<std::uint64_t> hashes = seen.hashes_in_shares(
        lines, kLinesInShares, [&read](std::size_t i) { return read.asked(static_cast<std::uint32_t>(i)); });
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i < lines; ++i) {
        if (i + kFetchAhead < lines) seen.prefetch(hashes[i + kFetchAhead]);
        const std::uint32_t source = resolved.source[i];
        const std::uint32_t target = resolved.target[i];
        const RelKind kind = resolved.line_kind[i];
        if (source == kNone || target == kNone) {
            const std::string_view id = resolved.line_id[i];
            issues.add(Severity::error, "relationship-ends",
                       [&] {
                           return fmt::format(
                               FMT_COMPILE("Relationship '{}' points at an element that does not exist."), id);
                       },
                       {.relationship = id});
            continue;
        }
        const std::string_view from = resolved.name[source];
        const std::string_view to = resolved.name[target];
        const std::string_view verb = vocabulary::rel_kind_verb(kind);
        if (source == target && !resolved.line_may_loop[i]) {
            issues.add(Severity::warning, "self-relationship",
                       [&] { return fmt::format(FMT_COMPILE("'{}' has a relationship to itself."), from); },
                       {.relationship = resolved.line_id[i]});
        }
        if (const auto expected = expected_target(kind, resolved.kind[target])) {
            issues.add(Severity::warning, "relationship-target",
                       [&] {
                           return fmt::format(FMT_COMPILE("'{}' {} '{}', but '{}' should point at {}."), from, verb, to,
                                              vocabulary::rel_kind_label(kind), *expected);
                       },
                       {.relationship = resolved.line_id[i]});
        }
        if (!seen.try_emplace_hashed(static_cast<std::uint32_t>(i), hashes[i], 0).second) {
            issues.add(Severity::warning, "duplicate-relationship",
                       [&] { return fmt::format(FMT_COMPILE("'{}' {} '{}' is modelled twice."), from, verb, to); },
                       {.relationship = resolved.line_id[i]});
        }
    }
}

// Reports need a source; pipelines need a source and somewhere to write.
void check_data_flow_roles(const Resolved& resolved, Issues& issues) {
    const std::size_t n = resolved.id.size();
    std::vector<bool> has_input(n, false);
    std::vector<bool> has_output(n, false);
    auto mark = [](std::vector<bool>& marks, std::uint32_t element) {
        if (element != kNone) marks[element] = true;
    };
    for (std::size_t i = 0; i < resolved.line_kind.size(); ++i) {
        const std::uint32_t source = resolved.source[i];
        const std::uint32_t target = resolved.target[i];
        switch (resolved.line_kind[i]) {
        case RelKind::reads:
        case RelKind::subscribes:
            // Reading is the reader's input even though the line starts at the reader.
            mark(has_input, source);
            [[fallthrough]];
        case RelKind::uses:
        case RelKind::data_flow:
        case RelKind::writes:
        case RelKind::publishes:
            mark(has_input, target);
            mark(has_output, source);
            break;
        default: break;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ElementKind kind = resolved.kind[i];
        const std::uint32_t self = resolved.canonical[i];
        if (kind == ElementKind::report && !has_input[self]) {
            issues.add(Severity::warning, "report-source",
                       [&] { return fmt::format(FMT_COMPILE("Report '{}' has no data source."), resolved.name[i]); },
                       {.element = resolved.id[i]});
        } else if (kind == ElementKind::pipeline) {
            if (!has_input[self]) {
                issues.add(
                    Severity::warning, "pipeline-input",
                    [&] { return fmt::format(FMT_COMPILE("Pipeline '{}' has no data source."), resolved.name[i]); },
                    {.element = resolved.id[i]});
            } else if (!has_output[self]) {
                issues.add(Severity::warning, "pipeline-output",
                           [&] {
                               return fmt::format(FMT_COMPILE("Pipeline '{}' does not write anywhere."),
                                                  resolved.name[i]);
                           },
                           {.element = resolved.id[i]});
            }
        }
    }
}

// The kinds each viewpoint admits; none for sequence and custom, which admit every kind.
std::array<std::optional<KindSet>, vocabulary::kViewpointCount> admitted_kinds() {
    std::array<std::optional<KindSet>, vocabulary::kViewpointCount> admitted;
    for (Viewpoint viewpoint : vocabulary::all_viewpoints()) {
        if (viewpoint == Viewpoint::sequence || viewpoint == Viewpoint::custom) continue;
        KindSet kinds(vocabulary::viewpoint_kinds(viewpoint));
        kinds = kinds | KindSet{ElementKind::group, ElementKind::note, ElementKind::text_label};
        admitted[static_cast<std::size_t>(viewpoint)] = kinds;
    }
    return admitted;
}

// Empty views, repeated and missing nodes, and elements that do not suit the viewpoint.
void check_views(const Model& model, const Resolved& resolved, Issues& issues) {
    static const auto kAdmitted = admitted_kinds();
    // The view (counted from 1) in which each element was last shown, so a repeat within one
    // view is told without a set per view; nodes of missing elements are rare and keep a set.
    std::vector<std::uint32_t> shown_in(resolved.id.size(), 0);
    for (std::size_t number = 0; number < model.views.size(); ++number) {
        const View& v = *model.views[number];
        const auto view_number = static_cast<std::uint32_t>(number + 1);
        if (v.nodes.empty()) {
            issues.add(Severity::info, "empty-view",
                       [&] { return fmt::format(FMT_COMPILE("View '{}' is empty."), v.name); }, {.view = v.id});
            continue;
        }
        std::optional<TextIndex> missing_seen;
        const auto& admitted = kAdmitted[static_cast<std::size_t>(v.viewpoint)];
        const std::vector<std::uint32_t>& shown = resolved.shown[number];
        for (std::size_t n = 0; n < v.nodes.size(); ++n) {
            const std::uint32_t element = shown[n];
            bool repeated = false;
            if (element != kNone) {
                repeated = shown_in[element] == view_number;
                shown_in[element] = view_number;
            } else {
                if (!missing_seen) missing_seen.emplace(8);
                repeated = !missing_seen->try_emplace(v.nodes[n].element, 0).second;
            }
            if (repeated) {
                issues.add(Severity::warning, "duplicate-node",
                           [&] {
                               return fmt::format(FMT_COMPILE("'{}' appears twice on view '{}'."), v.nodes[n].element,
                                                  v.name);
                           },
                           {.view = v.id});
            }
            if (element == kNone) {
                issues.add(Severity::error, "view-element",
                           [&] {
                               return fmt::format(FMT_COMPILE("View '{}' shows '{}', which does not exist."), v.name,
                                                  v.nodes[n].element);
                           },
                           {.view = v.id});
                continue;
            }
            const ElementKind kind = resolved.kind[element];
            if (admitted && !admitted->contains(kind)) {
                issues.add(Severity::warning, "viewpoint",
                           [&] {
                               return fmt::format(FMT_COMPILE("{} does not belong on {} view ('{}')."),
                                                  with_capital_article(label(kind)),
                                                  with_article(vocabulary::viewpoint_label(v.viewpoint)), v.name);
                           },
                           {.element = resolved.id[element], .view = v.id});
            }
        }
    }
}

// The model's own naming standard, as the identifier checks find it broken.
void check_naming(const Model& model, Issues& issues) {
    for (const auto& finding : naming::check_identifiers(model)) {
        const auto message = [&] {
            return finding.suggested
                       ? fmt::format(FMT_COMPILE("Naming: {} (suggested: {})"), finding.message, *finding.suggested)
                       : fmt::format(FMT_COMPILE("Naming: {}"), finding.message);
        };
        issues.add(Severity::warning, "naming", message, {.element = finding.element});
    }
}

// Whether two columns of the list share a name as a database compares names: without regard
// to case, since every dialect written takes `id` and `ID` for one column unless quoted (and a
// plain name is written unquoted). Pairwise for the usual few, sorted for many.
bool has_repeated_name(const model::ColumnBlock::List& columns, std::vector<std::string>& names) {
    constexpr std::size_t kPairwiseUpTo = 24;
    if (columns.size() <= kPairwiseUpTo) {
        for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
            for (std::size_t j = i + 1; j < columns.size(); ++j) {
                if (base::ascii_equal_ignoring_case(columns[i].name, columns[j].name)) return true;
            }
        }
        return false;
    }
    names.clear();
    for (const auto& column : columns) names.push_back(base::ascii_lower(column.name));
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// Two columns of one name: the table cannot be created, and a key naming it names it twice. One
// issue for each name given more than once, in the order of their first columns; a name that
// comes back in another case is named in the spelling it comes back in.
void check_columns(const Model& model, Issues& issues) {
    std::vector<std::string> names;
    std::vector<std::string_view> reported;
    for (const auto& element : model.elements) {
        const auto& columns = element->columns.list();
        if (columns.size() < 2 || !has_repeated_name(columns, names)) continue;
        reported.clear();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string_view name = columns[i].name;
            const auto same = [name](std::string_view other) { return base::ascii_equal_ignoring_case(other, name); };
            if (std::any_of(reported.begin(), reported.end(), same)) continue;
            const auto later = std::find_if(columns.begin() + static_cast<std::ptrdiff_t>(i) + 1, columns.end(),
                                            [&](const model::Column& column) { return same(column.name); });
            if (later == columns.end()) continue;
            reported.push_back(name);
            const bool exact = std::any_of(later, columns.end(), [name](const model::Column& column) {
                return column.name == name;
            });
            const std::string_view other = later->name;
            issues.add(Severity::warning, "unique-column",
                       [&] {
                           if (exact)
                               return fmt::format(FMT_COMPILE("'{}' has more than one column called '{}'."),
                                                  element->name, name);
                           return fmt::format(FMT_COMPILE("'{}' has more than one column called '{}': '{}' differs "
                                                          "only in case, which a database does not tell apart."),
                                              element->name, name, other);
                       },
                       {.element = element->id});
        }
    }
}

// What a cache keeps of the model it last checked: the records it read (held, so that none of
// them is freed and its address given to another record while the cache still compares
// addresses), everything resolved of them, and the unique-id issues, which depend on nothing but
// the ids. Texts of records replaced since the full sweep live in `replaced_text`, whose
// strings never move.
// A copy of `records`, its records held, taken a share on each core: each record's count lives
// in its own cache line, and on one thread the million counts of a code scan's lines each waited
// on a miss.
template <class T>
model::SharedList<T> held_copy(const model::SharedList<T>& records) {
    model::SharedList<T> copy(records.size());
    base::in_shares(records.size(), kLinesInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) copy[i] = records[i];
    });
    return copy;
}

struct Held {
    explicit Held(const Model& model)
        : elements(held_copy(model.elements)), relationships(held_copy(model.relationships)), views(model.views),
          resolved(model) {}

    model::SharedList<Element> elements;
    model::SharedList<Relationship> relationships;
    model::SharedList<View> views;
    Resolved resolved;
    std::vector<ValidationIssue> id_issues;
    std::deque<std::string> replaced_text;
    // The last answer, and the model's own properties it was given for (the naming rules read
    // them): asked again of the same records, the cache gives it as it stands.
    std::optional<std::vector<ValidationIssue>> issues;
    base::json::TextMap properties;
};

// Whether `held` was brought up to these very records, in these places, at the last call.
bool holds_the_records_of(const Held& held, const Model& model) {
    return std::ranges::equal(model.elements, held.elements) &&
           std::ranges::equal(model.relationships, held.relationships) && std::ranges::equal(model.views, held.views);
}

void sweep(const Model& model, Held& held) {
    Issues issues;
    resolve_ids(model, held.resolved, issues);
    held.id_issues = issues.take();
}

template <class T>
bool same_ids(const model::SharedList<T>& now, const model::SharedList<T>& before) {
    if (now.size() != before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != before[i] && now[i]->id != before[i]->id) return false;
    }
    return true;
}

// Brings `held` up to `model` by reading again only the records that were replaced; false when
// ids were added, removed, reordered or changed, which needs a full sweep. Every id keeps its
// number then, so the index, the unique-id issues and what each id resolves to stay as they are.
bool refresh(Held& held, const Model& model) {
    if (!same_ids(model.elements, held.elements) || !same_ids(model.relationships, held.relationships) ||
        !same_ids(model.views, held.views)) {
        return false;
    }
    Resolved& resolved = held.resolved;
    auto keep = [&](std::string text) -> std::string_view { return held.replaced_text.emplace_back(std::move(text)); };
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
        if (model.elements[i] == held.elements[i]) continue;
        const Element& e = *model.elements[i];
        resolved.kind[i] = e.kind;
        resolved.name[i] = e.name;
        resolved.has_technology[i] = !e.technology.empty();
        resolved.partition[i] = e.properties.contains(model::kSqlPartitionBound);
        if (std::string low = lowered(e.name); low != resolved.lowered_name[i]) {
            resolved.lowered_name[i] = keep(std::move(low));
        }
        if (!e.parent) {
            resolved.parent_id[i].reset();
            resolved.parent[i] = kNone;
        } else if (resolved.parent_id[i] != std::string_view(*e.parent)) {
            resolved.parent_id[i] = keep(*e.parent);
            resolved.parent[i] = resolved.element(*e.parent);
        }
        held.elements[i] = model.elements[i];
    }
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        if (model.relationships[i] == held.relationships[i]) continue;
        const Relationship& r = *model.relationships[i];
        resolved.line_kind[i] = r.kind;
        resolved.line_distinction[i] = model::line_distinction_of(r.properties);
        resolved.line_may_loop[i] = model::may_point_at_itself(r.kind, r.properties) ? 1 : 0;
        resolved.source[i] = resolved.element(r.source);
        resolved.target[i] = resolved.element(r.target);
        held.relationships[i] = model.relationships[i];
    }
    for (std::size_t i = 0; i < model.views.size(); ++i) {
        if (model.views[i] == held.views[i]) continue;
        resolved.shown[i] = shown_elements(*model.views[i], resolved);
        held.views[i] = model.views[i];
    }
    return true;
}

// The rules after the ids, in their order.
void check_records(const Model& model, const Resolved& resolved, Issues& issues) {
    check_elements(resolved, issues);
    check_relationships(resolved, issues);
    check_data_flow_roles(resolved, issues);
    check_views(model, resolved, issues);
    check_naming(model, issues);
    check_columns(model, issues);
}

} // namespace

std::vector<ValidationIssue> validate_model(const Model& model) {
    Issues issues;
    Resolved resolved(model);
    resolve_ids(model, resolved, issues);
    check_records(model, resolved, issues);
    return issues.take();
}

IssueCounts count_validation_issues(const Model& model, ResolvedIds& ids) {
    static_assert(ResolvedIds::kNoElement == kNone);
    Issues issues(Keep::counts);
    Resolved resolved(model);
    resolve_ids(model, resolved, issues);
    check_records(model, resolved, issues);
    ids.element = std::move(resolved.canonical);
    ids.source = std::move(resolved.source);
    ids.target = std::move(resolved.target);
    ids.line_kind = std::move(resolved.line_kind);
    return issues.counts();
}

struct ValidationCache::State {
    std::mutex mutex;
    std::unique_ptr<Held> held;
    IssueCounts last; // how many issues the last run raised
};

ValidationCache::ValidationCache() : state_(std::make_unique<State>()) {}
ValidationCache::~ValidationCache() = default;

std::vector<ValidationIssue> ValidationCache::validate(const Model& model) {
    // Two replies being built at once for one document is rare; the second simply checks in full.
    std::unique_lock lock(state_->mutex, std::try_to_lock);
    if (!lock) return validate_model(model);
    std::unique_ptr<Held>& held = state_->held;
    // A reply after a command that changed nothing (an unchanged re-sync of a catalog of
    // millions of columns) would check every record again to find what it found last time.
    if (held && held->issues && held->properties == model.properties && holds_the_records_of(*held, model))
        return *held->issues;
    // Replaced texts pile up with every edit; past the size of the model a fresh sweep is cheaper
    // to keep than they are.
    if (!held || held->replaced_text.size() > model.elements.size() + 64 || !refresh(*held, model)) {
        held.reset(); // before the sweep, so that two sweeps of a large model never coexist
        held = std::make_unique<Held>(model);
        sweep(model, *held);
    }
    Issues issues;
    issues.expect(state_->last);
    issues.add_all(held->id_issues);
    check_records(model, held->resolved, issues);
    state_->last = issues.counts();
    held->properties = model.properties;
    held->issues = issues.take();
    return *held->issues;
}

} // namespace quav::core::validate
