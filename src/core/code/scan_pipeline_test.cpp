#include "core/code/scan_pipeline.hpp"

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "core/code/sample_repositories.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace quav::core::code {
namespace {

using vocabulary::RelKind;

CodeScanResult scan(std::vector<SourceFile> files, std::string_view name = "Shop API",
                    std::vector<std::string>* progress = nullptr) {
    return scan_sources(name, files, [&](const std::string& text) {
        if (progress) progress->push_back(text);
    });
}

std::vector<std::string> element_ids(const CodeScanResult& result) {
    std::vector<std::string> ids;
    for (const auto& element : result.import.elements) ids.push_back(element.id);
    return ids;
}

const model::Element& element(const CodeScanResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.import.elements, id, &model::Element::id);
    EXPECT_NE(found, result.import.elements.end()) << id;
    static const model::Element none;
    return found == result.import.elements.end() ? none : *found;
}

// "kind source -> target [label] {count}" for every relationship, in order.
std::vector<std::string> relationships(const CodeScanResult& result) {
    std::vector<std::string> out;
    for (const auto& relationship : result.import.relationships) {
        std::string line = std::to_string(static_cast<int>(relationship.kind)) + " " + relationship.source + " -> " +
                           relationship.target;
        if (!relationship.label.empty()) line += " [" + relationship.label + "]";
        if (const auto count = relationship.properties.find("code.count"); count != relationship.properties.end())
            line += " {" + count->second + "}";
        if (relationship.properties.contains("derived")) line += " derived";
        out.push_back(line);
    }
    return out;
}

std::string kind(RelKind kind) { return std::to_string(static_cast<int>(kind)); }

TEST(CodeMap, PackagesModulesAndDefinitionsInOrderWithTheirParents) {
    const auto result = scan({{"main.py", "def f():\n    pass\n\ndef f():\n    pass\n"},
                              {"app/models/order.py", "class Order:\n    def total(self):\n        def discount():\n"
                                                      "            pass\n        return 1\n"},
                              {"app/views.py", "x = 1\n"},
                              {"README.md", "# not code\n"}});
    EXPECT_EQ(element_ids(result),
              (std::vector<std::string>{"src:shop-api", "src:shop-api/app", "src:shop-api/app/models",
                                        "src:shop-api/main.py", "src:shop-api/main.py#f", "src:shop-api/main.py#f~2",
                                        "src:shop-api/app/models/order.py", "src:shop-api/app/models/order.py#Order",
                                        "src:shop-api/app/models/order.py#Order.total",
                                        "src:shop-api/app/models/order.py#Order.total.discount",
                                        "src:shop-api/app/views.py", "src:shop-api/app/views.py#x"}));
    const auto& package = element(result, "src:shop-api");
    EXPECT_EQ(package.description, "Source code: 3 files.");
    EXPECT_EQ(package.technology, "Python");
    EXPECT_EQ(package.parent, std::nullopt);
    EXPECT_EQ(element(result, "src:shop-api/app/models").name, "models");
    EXPECT_EQ(element(result, "src:shop-api/app/models").parent, "src:shop-api/app");
    EXPECT_EQ(element(result, "src:shop-api/main.py").parent, "src:shop-api");
    EXPECT_EQ(element(result, "src:shop-api/app/models/order.py").parent, "src:shop-api/app/models");
    EXPECT_EQ(element(result, "src:shop-api/app/models/order.py#Order.total.discount").parent,
              "src:shop-api/app/models/order.py#Order.total");
    const auto& total = element(result, "src:shop-api/app/models/order.py#Order.total");
    EXPECT_EQ(total.technology, "Python method");
    EXPECT_EQ(total.properties.at("code.line"), "2");
    EXPECT_EQ(total.properties.at("code.end_line"), "5");
    EXPECT_EQ(total.properties.at("code.kind"), "method");
    EXPECT_EQ(element(result, "src:shop-api/main.py").properties.at("code.lines"), "5");
    EXPECT_FALSE(element(result, "src:shop-api/main.py").properties.contains("code.namespace"));

    EXPECT_EQ(result.stats.files, 3u);
    EXPECT_EQ(result.stats.classes, 1u);
    EXPECT_EQ(result.stats.functions, 4u);
    EXPECT_EQ(result.stats.variables, 1u);
    EXPECT_EQ(result.import.source, "code");
    EXPECT_EQ(result.import.scope_ids, (std::vector<std::string>{"src:shop-api"}));

    ASSERT_EQ(result.import.views.size(), 1u);
    const auto& view = result.import.views.front();
    EXPECT_EQ(view.id, "code-map:shop-api");
    EXPECT_EQ(view.name, "Code map \u00b7 Shop API");
    EXPECT_EQ(view.viewpoint, vocabulary::Viewpoint::code_structure);
    EXPECT_EQ(view.element_ids,
              (std::vector<std::string>{"src:shop-api", "src:shop-api/app", "src:shop-api/app/models",
                                        "src:shop-api/main.py", "src:shop-api/app/models/order.py",
                                        "src:shop-api/app/views.py"}));
}

TEST(CodeMap, AnEmptyScanStillHasItsPackageAndView) {
    std::vector<std::string> progress;
    const auto result = scan({}, "Shop API", &progress);
    EXPECT_EQ(element_ids(result), (std::vector<std::string>{"src:shop-api"}));
    EXPECT_EQ(result.import.elements.front().description, "Source code: 0 files.");
    EXPECT_EQ(result.import.views.front().element_ids, (std::vector<std::string>{"src:shop-api"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Finding where shared variables are read and written\u2026",
                                                  "Linking calls, imports and inheritance\u2026"}));
}

TEST(CodeMap, ProgressEveryTwoHundredInputFilesAndModulesOnlyUpTo400) {
    struct Case {
        std::size_t files;
        std::vector<std::string> parsed;
    };
    for (const Case& c : {Case{200, {}}, Case{201, {"Parsed 200 of 201 files\u2026"}},
                          Case{401, {"Parsed 200 of 401 files\u2026", "Parsed 400 of 401 files\u2026"}}}) {
        std::vector<SourceFile> files;
        for (std::size_t i = 0; i < c.files; ++i) files.push_back({fmt::format("m{}.py", i), "a = 1\n"});
        // An unsupported file at position 200 still counts.
        if (c.files > 200) files[200].path = "notes.txt";
        std::vector<std::string> progress;
        const auto result = scan(files, "Big", &progress);
        progress.resize(progress.size() - 2);
        EXPECT_EQ(progress, c.parsed) << c.files;
        const std::size_t parsed = c.files > 200 ? c.files - 1 : c.files;
        EXPECT_EQ(result.import.views.front().element_ids.size(), parsed <= 400 ? parsed + 1 : 1) << c.files;
    }
}

// Every first call sits below a "pass": a call right after a line ending in ":" reads as a member
// call of "?" (the receiver rule of the walk).
TEST(CodeMap, CallsImportsAndInheritanceLinkedByName) {
    const auto result = scan({
        {"a.py", "import b\n\ndef run():\n    pass\n    b.total()\n    b.total()\n    b.total()\n    helper()\n"
                 "    unknown()\n    Order()\n\ndef run2():\n    pass\n    b.total()\n    b.total()\n"},
        {"b.py", "class Base:\n    pass\n\nclass Order(Base):\n    pass\n\ndef total():\n    pass\n"},
        {"c.py", "def helper():\n    pass\n\ndef go():\n    pass\n    helper()\n    helper()\n"},
    });
    const std::string a = "src:shop-api/a.py", b = "src:shop-api/b.py", c = "src:shop-api/c.py";
    EXPECT_EQ(relationships(result),
              (std::vector<std::string>{
                  kind(RelKind::uses) + " " + a + "#run -> " + b + "#Order",
                  kind(RelKind::calls) + " " + a + "#run -> " + b + "#total {3}",
                  kind(RelKind::calls) + " " + a + "#run -> " + c + "#helper",
                  kind(RelKind::calls) + " " + a + "#run2 -> " + b + "#total {2}",
                  kind(RelKind::calls) + " " + c + "#go -> " + c + "#helper {2}",
                  kind(RelKind::depends_on) + " " + a + " -> " + b + " [imports]",
                  kind(RelKind::extends) + " " + b + "#Order -> " + b + "#Base",
                  // Calls into b.py stand beside its import; the calls into c.py are summed up.
                  kind(RelKind::calls) + " " + a + " -> " + c + " [1 call] {1} derived",
              }));
    EXPECT_EQ(result.stats.imports, 1u);
    EXPECT_EQ(result.stats.calls, 8u);
    EXPECT_EQ(result.stats.unresolved_calls, 1u);
}

// Two files handed in under one path are one module id: a call between them joins no two files,
// and calls into either are summed as calls into that one module.
TEST(CodeMap, FilesSharingAPathAreOneModuleForTheCallsBetweenFiles) {
    const auto result = scan({
        {"lib/a.py", "def f():\n    pass\n    g()\n"},
        {"lib/a.py", "def g():\n    pass\n"},
        {"b.py", "def h():\n    pass\n    g()\n    f()\n"},
    });
    const std::string a = "src:shop-api/lib/a.py", b = "src:shop-api/b.py";
    EXPECT_EQ(relationships(result), (std::vector<std::string>{
                                         kind(RelKind::calls) + " " + b + "#h -> " + a + "#f",
                                         kind(RelKind::calls) + " " + b + "#h -> " + a + "#g",
                                         kind(RelKind::calls) + " " + a + "#f -> " + a + "#g",
                                         kind(RelKind::calls) + " " + b + " -> " + a + " [2 calls] {2} derived",
                                     }));
}

// A Lua local is seen in its own file alone, whichever file reads its name first.
TEST(CodeMap, ALuaLocalIsReadOnlyInItsOwnFile) {
    const auto result = scan({
        {"b.lua", "function show()\n  print(count)\nend\n"},
        {"a.lua", "local count = 0\nfunction bump()\n  print(count)\nend\n"},
        {"c.lua", "function again()\n  print(count)\nend\n"},
    });
    const std::string a = "src:shop-api/a.lua";
    EXPECT_EQ(relationships(result),
              (std::vector<std::string>{kind(RelKind::reads) + " " + a + "#bump -> " + a + "#count"}));
}

TEST(CodeMap, TooManyCandidatesStayUnresolvedAndTwoEqualNamesBothLink) {
    const auto result = scan({
        {"a.py", "def run():\n    pass\ndef run():\n    pass\ndef run():\n    pass\ndef run():\n    pass\n"
                 "def go():\n    pass\n    run()\n    total()\n"},
        {"b.py", "def total():\n    pass\n"},
        {"c.py", "def total():\n    pass\n"},
        {"d.py", "def twice():\n    pass\ndef twice():\n    pass\ndef go():\n    pass\n    twice()\n"},
    });
    EXPECT_EQ(result.stats.calls, 1u);
    EXPECT_EQ(result.stats.unresolved_calls, 2u);
    EXPECT_EQ(std::ranges::count_if(result.import.relationships,
                                    [](const auto& r) { return r.source == "src:shop-api/d.py#go"; }),
              2);
}

TEST(CodeMap, MachineLearningRoleAndModelsOnFunctions) {
    const auto result = scan({{"train.py", "MODEL_NAME = \"churn\"\n\ndef fit_it(model, X, y):\n    model.fit(X, y)\n\n"
                                           "def register():\n    mlflow.register_model(uri, \"prod.churn\")\n\n"
                                           "def features_only():\n    feature = 1\n"}});
    EXPECT_EQ(element(result, "src:shop-api/train.py#fit_it").properties.at("ml.role"), "train");
    const auto& registered = element(result, "src:shop-api/train.py#register");
    EXPECT_EQ(registered.properties.at("ml.role"), "train");
    EXPECT_EQ(registered.properties.at("ml.models"), "prod.churn");
    const auto& features = element(result, "src:shop-api/train.py#features_only");
    EXPECT_FALSE(features.properties.contains("ml.role"));
    EXPECT_FALSE(features.properties.contains("ml.models"));
}

} // namespace
} // namespace quav::core::code

namespace quav::core::code {
namespace {

// A generated one-line file just under the collection limit, full of model assignments: every
// pattern over it is bounded, so the scan completes and marks what it can.
TEST(CodeMap, AHalfMegabyteOneLineModelFileCompletes) {
    std::string line = "def f(): ";
    while (line.size() < 500 * 1024) line += "model='m' if model= ";
    const auto result = scan({{"gen.py", line}});
    EXPECT_EQ(result.stats.files, 1u);
}

} // namespace
} // namespace quav::core::code

namespace quav::core::code {
namespace {

// Holds the calling thread to one of the cores it may use while it lives: what the scan shares out
// among the cores it may use (linking, the model's ids, elements and lines) then runs as one share.
class OnOneCore {
public:
    OnOneCore() {
        CPU_ZERO(&allowed_);
        held_ = ::sched_getaffinity(0, sizeof allowed_, &allowed_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed_)) continue;
            CPU_SET(cpu, &one);
            break;
        }
        held_ = held_ && ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCore() {
        if (held_) ::sched_setaffinity(0, sizeof allowed_, &allowed_);
    }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;
    [[nodiscard]] bool held() const { return held_; }

private:
    cpu_set_t allowed_;
    bool held_ = false;
};

// The files are shared out among threads as each finishes one, so their order of parsing changes
// from run to run, and the model's ids, elements and lines are made a share of the files or lines
// on each core; the code map, its warnings and its counts must not change. Each source, the samples
// of every language, the installed Python library, a training project large enough that its
// machine-learning marks are shared out in several runs, and a chain of modules whose classes
// extend the one before, whose names repeat in each file and whose calls cross files, is scanned
// on one core and on every core.
TEST(CodeMap, TheSameOnEveryCoreAsOnOneThread) {
    struct Case {
        std::string name;
        std::vector<SourceFile> files;
        // Functions the ML pass marks with a role, where the case is made to have them.
        std::optional<std::size_t> roles;
    };
    std::vector<Case> cases;
    for (const SampleRepository& sample : sample_repositories()) {
        Case c{std::string(sample.id), {}};
        for (const SampleFile& file : sample.files) c.files.push_back({std::string(file.path), std::string(file.text)});
        cases.push_back(std::move(c));
    }
    const std::filesystem::path library = "/usr/lib/python3.11";
    ASSERT_TRUE(std::filesystem::is_directory(library)) << "no " << library;
    Case python{"python library", {}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".py" || entry.file_size() > 512 * 1024) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        python.files.push_back({std::filesystem::relative(entry.path(), library).generic_string(),
                                std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::ranges::sort(python.files, {}, &SourceFile::path);
    // Every 200 files a progress line: several of them, told in order from the caller's thread.
    python.files.resize(std::min<std::size_t>(python.files.size(), 601));
    ASSERT_EQ(python.files.size(), 601u);
    cases.push_back(std::move(python));
    // Three functions a file, two of them training or scoring: 1,200 functions and their modules
    // and variables, past two thousand elements.
    Case training{"training project", {}, 800};
    for (int k = 0; k < 400; ++k)
        training.files.push_back(
            {fmt::format("jobs/job_{}.py", k),
             fmt::format("MODEL_{0} = \"prod.churn_{0}\"\n\ndef train_{0}(X, y):\n    model = Forest()\n    model.fit(X, y)\n"
                         "    mlflow.register_model(uri, \"prod.churn_{0}\")\n\ndef score_{0}(model, X):\n"
                         "    return model.predict(X)\n\ndef load_{0}(path):\n    return open(path).read()\n",
                         k)});
    cases.push_back(std::move(training));
    Case chain{"chain of modules", {}};
    for (int k = 1; k <= 300; ++k)
        chain.files.push_back(
            {fmt::format("part_{}/module_{}.py", k % 7, k),
             fmt::format("import part_{0}.module_{1}\n\nclass Step{1}(Step{2}):\n    def run(self):\n"
                         "        return next_{2}() + helper()\n\ndef helper():\n    return count\n\ndef helper():\n"
                         "    return count\n\ndef next_{1}():\n    return helper() + next_{2}()\n\ncount = {1}\n",
                         (k - 1) % 7, k, k - 1)});
    cases.push_back(std::move(chain));
    for (const Case& c : cases) {
        std::vector<std::string> progress_one, progress_every;
        const auto one = [&] {
            const OnOneCore held;
            EXPECT_TRUE(held.held());
            return scan_sources(c.name, c.files, [&](const std::string& t) { progress_one.push_back(t); },
                                ScanThreads::one);
        }();
        const auto every = scan_sources(c.name, c.files, [&](const std::string& t) { progress_every.push_back(t); });
        EXPECT_EQ(base::json::to_text(every.import, base::json::Layout::compact), base::json::to_text(one.import, base::json::Layout::compact))
            << c.name;
        EXPECT_EQ(every.stats.warnings, one.stats.warnings) << c.name;
        EXPECT_EQ(every.stats.languages, one.stats.languages) << c.name;
        EXPECT_EQ(progress_every, progress_one) << c.name;
        if (c.roles) {
            const auto roles = std::ranges::count_if(every.import.elements, [](const model::Element& element) {
                return element.properties.contains("ml.role");
            });
            EXPECT_EQ(static_cast<std::size_t>(roles), *c.roles) << c.name;
        }
    }
}

} // namespace
} // namespace quav::core::code
