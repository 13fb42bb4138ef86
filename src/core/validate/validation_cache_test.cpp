// The cache must give exactly validate_model's issues whatever happened to the model since its
// last call: records replaced one at a time (the edits it reads again), ids changed, records
// added and removed (the edits that need a full sweep), a step back to an older model, another
// document altogether. Random edits on small models full of the cases the rules care about
// (repeated ids and names, missing and cyclic parents, lines to nowhere, repeated nodes) find
// the state a shortcut forgets to bring up to date.
#include "core/validate/validation_cache.hpp"

#include "base/json/record.hpp"
#include "core/model/model.hpp"
#include "core/model/property_keys.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quav::core::validate {
namespace {

using model::ElementKind;
using model::Model;
using model::RelKind;

constexpr std::array<ElementKind, 8> kKinds = {
    ElementKind::software_system, ElementKind::container, ElementKind::component, ElementKind::table,
    ElementKind::report,          ElementKind::pipeline,  ElementKind::database,  ElementKind::note};
constexpr std::array<RelKind, 5> kRelKinds = {RelKind::uses, RelKind::reads, RelKind::writes, RelKind::data_flow,
                                              RelKind::calls};
// Few names, some equal but for case and some only in a letter that lower-cases specially, so
// that renames keep making and breaking unique-name groups.
const std::array<std::string, 6> kNames = {"Orders", "orders", "ORDERS", "Straße", "STRASSE", "Billing"};

class Edits {
public:
    explicit Edits(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // An id of the model's elements, now and then one that names nothing.
    std::string some_element_id(const Model& m) {
        if (m.elements.empty() || below(8) == 0) return "missing-" + std::to_string(below(3));
        return m.elements[below(m.elements.size())]->id;
    }

    Model fresh_model() {
        Model m;
        const std::size_t count = 4 + below(12);
        for (std::size_t i = 0; i < count; ++i) add_element(m);
        for (std::size_t i = 0; i < count; ++i) add_relationship(m);
        for (std::size_t i = 0; i < 3; ++i) add_view(m);
        return m;
    }

    void add_element(Model& m) {
        model::Element e = model::new_element("e" + std::to_string(next_++), kKinds[below(kKinds.size())],
                                              kNames[below(kNames.size())]);
        if (below(10) == 0 && !m.elements.empty()) e.id = m.elements[below(m.elements.size())]->id;
        if (below(2) == 0) e.parent = some_element_id(m);
        if (below(2) == 0) e.technology = "Go";
        m.elements.push_back(model::share(std::move(e)));
    }

    void add_relationship(Model& m) {
        model::Relationship r;
        r.id = below(10) == 0 && !m.relationships.empty() ? m.relationships[below(m.relationships.size())]->id
                                                          : "r" + std::to_string(next_++);
        r.kind = kRelKinds[below(kRelKinds.size())];
        r.source = some_element_id(m);
        r.target = some_element_id(m);
        m.relationships.push_back(model::share(std::move(r)));
    }

    void add_view(Model& m) {
        model::View v;
        v.id = "v" + std::to_string(next_++);
        v.name = "View";
        v.viewpoint = below(2) == 0 ? model::Viewpoint::custom : model::Viewpoint::system_context;
        for (std::size_t n = 0, count = below(5); n < count; ++n)
            v.nodes.push_back(model::place_node(some_element_id(m), 0, 0));
        m.views.push_back(model::share(std::move(v)));
    }

    // One change as an edit makes it: a record replaced by a changed copy, or one added,
    // removed or given another id; or a naming rule set, or nothing at all.
    void change(Model& m) {
        switch (below(14)) {
        case 12: return; // asked again of the same model
        case 13:
            // The naming rules read the model's own properties, which no record holds.
            if (below(2) == 0) m.properties.erase(model::kNamingMaxLength);
            else m.properties[std::string(model::kNamingMaxLength)] = std::to_string(3 + below(4));
            return;
        case 0: add_element(m); return;
        case 1: add_relationship(m); return;
        case 2:
            if (!m.elements.empty())
                m.elements.erase(m.elements.begin() + static_cast<std::ptrdiff_t>(below(m.elements.size())));
            return;
        case 3:
            if (!m.relationships.empty()) m.relationships.pop_back();
            return;
        case 4:
            if (!m.elements.empty()) {
                model::edit(m.elements[below(m.elements.size())],
                            [&](model::Element& e) { e.id = "e" + std::to_string(next_++); });
            }
            return;
        default: break;
        }
        if (below(4) == 0 && !m.views.empty()) {
            const std::string shown = some_element_id(m);
            model::edit(m.views[below(m.views.size())], [&](model::View& v) {
                if (!v.nodes.empty() && below(2) == 0) {
                    v.nodes.pop_back();
                } else {
                    v.nodes.push_back(model::place_node(shown, 0, 0));
                }
            });
            return;
        }
        if (below(3) == 0 && !m.relationships.empty()) {
            const std::string end = some_element_id(m);
            model::edit(m.relationships[below(m.relationships.size())], [&](model::Relationship& r) {
                switch (below(3)) {
                case 0: r.source = end; break;
                case 1: r.target = end; break;
                default: r.kind = kRelKinds[below(kRelKinds.size())]; break;
                }
            });
            return;
        }
        if (m.elements.empty()) return;
        const std::size_t at = below(m.elements.size());
        const std::string parent = below(3) == 0 ? m.elements[at]->id : some_element_id(m);
        model::edit(m.elements[at], [&](model::Element& e) {
            switch (below(5)) {
            case 0: e.name = kNames[below(kNames.size())]; break;
            case 1: e.kind = kKinds[below(kKinds.size())]; break;
            case 2: e.technology = e.technology.empty() ? "Rust" : ""; break;
            case 3: e.parent.reset(); break;
            default: e.parent = parent; break;
            }
        });
    }

private:
    std::mt19937 random_;
    std::size_t next_ = 0;
};

std::string text_of(const std::vector<ValidationIssue>& issues) {
    std::string text;
    for (const auto& issue : issues) text += base::json::to_text(issue, base::json::Layout::compact) + "\n";
    return text;
}

TEST(ValidationCache, GivesValidateModelsIssuesAfterEveryKindOfChange) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Edits edits(seed);
        ValidationCache cache;
        Model m = edits.fresh_model();
        std::vector<Model> history;
        for (int step = 0; step < 150; ++step) {
            const std::size_t roll = edits.below(20);
            if (roll == 0 && !history.empty()) {
                m = history[edits.below(history.size())]; // an undo, many steps back
            } else if (roll == 1) {
                const Model other = edits.fresh_model(); // another document
                ASSERT_EQ(text_of(cache.validate(other)), text_of(validate_model(other)));
            } else {
                history.push_back(m);
                edits.change(m);
            }
            ASSERT_EQ(text_of(cache.validate(m)), text_of(validate_model(m))) << "seed " << seed << ", step " << step;
        }
    }
}

// Replaced texts are kept until the next full sweep; hundreds of renames of one element on a
// small model run past the point where the cache starts afresh, and must not notice it.
TEST(ValidationCache, ManyRenamesOfOneElementStayExact) {
    Model m;
    m.elements.push_back(model::share(model::new_element("a", ElementKind::container, "A")));
    m.elements.push_back(model::share(model::new_element("b", ElementKind::container, "b")));
    ValidationCache cache;
    for (int step = 0; step < 300; ++step) {
        model::edit(m.elements[0],
                    [&](model::Element& e) { e.name = step % 3 == 0 ? "B" : "a" + std::to_string(step); });
        ASSERT_EQ(text_of(cache.validate(m)), text_of(validate_model(m))) << "step " << step;
    }
}

// A model of tens of thousands of lines is held a share at a time on several threads; every
// record must be held, since edits after it are read by comparing against what is held: a line
// given a missing end, one renamed and an element renamed each give validate_model's issues.
TEST(ValidationCache, HoldsEveryRecordOfALargeModel) {
    Model m;
    for (int i = 0; i < 1'000; ++i)
        m.elements.push_back(model::share(model::new_element("e" + std::to_string(i), ElementKind::container, "C")));
    for (int i = 0; i < 60'000; ++i) {
        model::Relationship r;
        r.id = "r" + std::to_string(i);
        r.source = "e" + std::to_string(i % 1'000);
        r.target = "e" + std::to_string((i / 1'000 + i) % 1'000);
        m.relationships.push_back(model::share(std::move(r)));
    }
    ValidationCache cache;
    ASSERT_EQ(text_of(cache.validate(m)), text_of(validate_model(m)));
    const std::array<void (*)(Model&), 3> edits = {
        [](Model& edited) {
            model::edit(edited.relationships[59'999], [](model::Relationship& r) { r.target = "gone"; });
        },
        [](Model& edited) { model::edit(edited.relationships[31'000], [](model::Relationship& r) { r.id = "r0"; }); },
        [](Model& edited) { model::edit(edited.elements[999], [](model::Element& e) { e.name = "c"; }); },
    };
    for (std::size_t step = 0; step < edits.size(); ++step) {
        edits[step](m);
        ASSERT_EQ(text_of(cache.validate(m)), text_of(validate_model(m))) << "edit " << step;
    }
}

// Replies for one document are built one at a time, but a cache shared by copies of a state
// can be asked by two threads at once; each must still get its own model's issues.
TEST(ValidationCache, ThreadsAskingAtOnceEachGetTheirModelsIssues) {
    Edits edits(7);
    std::vector<Model> models;
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        models.push_back(edits.fresh_model());
        expected.push_back(text_of(validate_model(models.back())));
    }
    ValidationCache cache;
    std::vector<std::string> failures(models.size());
    std::vector<std::thread> threads;
    threads.reserve(models.size());
    for (std::size_t t = 0; t < models.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                if (text_of(cache.validate(models[t])) != expected[t]) failures[t] = "round " + std::to_string(round);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < models.size(); ++t) EXPECT_EQ(failures[t], "") << "model " << t;
}

} // namespace
} // namespace quav::core::validate
