/*
 * Finds model names and a machine-learning role in source text with regular expressions and plain
 * substring searches. model_variables reads a whole file into a map of the kind
 * find_ml_models_in_code takes, so a variable set in one place can lead to its model name in code
 * that only uses the variable. The role table serves both ml_code_role and has_ml_marker. That
 * table and the compiled patterns are function-local statics, built on first use and constant
 * afterwards.
 */
#include "core/code/ml_marks.hpp"

#include "base/regex.hpp"
#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace quav::core::code {
namespace {

using base::Regex;
using base::RegexMatch;

struct Role {
    std::string_view name;
    std::vector<std::string_view> markers;
};

// Row order decides ties: ml_code_role returns the first row with a hit, so code with both ".fit("
// and ".predict(" is "train". Markers must be in lower case, because they are searched for in
// lower-cased text.
const std::array<Role, 4>& roles() {
    static const std::array<Role, 4> table{{
        {"train",
         {"log_model(", "register_model(", ".fit(", ".train(", "trainer(", "autolog(", "xgb.train", "lgb.train",
          "fit_transform("}},
        {"evaluate",
         {"mlflow.evaluate", "log_metric", "accuracy_score", "roc_auc", "f1_score", "mean_squared_error",
          "mean_absolute_error", "r2_score", "classification_report", "confusion_matrix", ".score("}},
        {"score",
         {".predict(", "predict_proba(", "score_batch(", "spark_udf(", "load_model(", "serving-endpoints",
          ".invocations"}},
        {"features",
         {"featurelookup", "create_training_set", "featureengineeringclient", "featurestoreclient", "write_table(",
          "create_table(", "featurefunction"}},
    }};
    return table;
}

constexpr std::array<std::string_view, 6> kMarkerWords{"mlflow", "model", "fit(", "predict", "feature", "train"};

// The one capture group is the name, at most three parts joined by dots: a quoted "a.b.c" fits,
// while a quoted "a.b.c.d" fails where the closing quote is required.
constexpr std::string_view kName = R"re(([A-Za-z_][\w\-]*(?:\.[\w\-]+){0,2}))re";

Regex compiled(std::string_view pattern) {
    // Constant patterns: a failure here is a programming error, and the tests compile them all.
    return Regex::must_compile(pattern);
}

// The pattern must hold "{}": without it find gives npos and replace throws std::out_of_range.
std::string with_name(std::string_view pattern) {
    std::string out(pattern);
    out.replace(out.find("{}"), 2, kName);
    return out;
}

struct Patterns {
    // Group 1 is the variable and group 2 the quoted name. The sign may be ":" followed by "str
    // =", so "baseModel: str = 'ranker'" is read like a plain assignment.
    Regex assignment = compiled(
        R"re((?im)^\s*(?:(?:const|let|var|val|final|static)\s+)?(?:[\w<>\[\]]+\s+)?(\w*model\w*)\s*[:=]\s*(?:str\s*=\s*)?["']([A-Za-z_][\w\-]*(?:\.[\w\-]+){0,2})["'])re");
    // The lookbehind refuses a keyword inside a longer word or after a dot, such as "run_name=".
    // It consumes no text, so group 0 begins with the keyword itself, which find_ml_models_in_code
    // relies on.
    Regex named = compiled(with_name(R"re((?i)(?<![\w.])(?:registered_model_name|model_name|name)\s*=\s*["']{}["'])re"));
    std::array<Regex, 3> others{
        compiled(with_name(R"re(models:/{}(?:[/@][\w\-]+)?)re")),
        compiled(with_name(R"re(register_model\s*\(\s*[^,]+,\s*["']{}["'])re")),
        compiled(with_name(
            R"re((?:get_model_version|get_registered_model|set_registered_model_alias|get_model_version_by_alias|search_model_versions|transition_model_version_stage|get_latest_versions)\s*\(\s*(?:name\s*=\s*)?["']{}["'])re")),
    };
};

const Patterns& patterns() {
    static const Patterns compiled_patterns;
    return compiled_patterns;
}

bool is_word_character_at(std::string_view text, std::size_t at) {
    const auto decoded = base::decode_char(text, at);
    return decoded.code == U'_' || (decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code));
}

// Needs at > 0, or at - 1 wraps. UTF-8 continuation bytes have the form 10xxxxxx, so the loop
// walks back to the lead byte: for a two-byte letter, from at - 1 to at - 2.
bool word_character_before(std::string_view text, std::size_t at) {
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return is_word_character_at(text, start);
}

// The name occurs with no letter, digit or "_" on either side.
bool contains_word(std::string_view text, std::string_view word) {
    if (word.empty()) return false;
    // A hit inside a longer word does not end the search: "MODEL_NAME" in "MODEL_NAME_2" is
    // refused for the "_" after it, and the search resumes one byte later.
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool free_before = at == 0 || !word_character_before(text, at);
        const bool free_after = end == text.size() || !is_word_character_at(text, end);
        if (free_before && free_after) return true;
    }
    return false;
}

} // namespace

std::map<std::string, std::string> model_variables(std::string_view file_text) {
    std::map<std::string, std::string> out;
    patterns().assignment.for_each_match(file_text, [&](const RegexMatch& match) {
        // A later assignment to the same variable replaces the earlier one.
        if (match.group(1) && match.group(2)) out[std::string(*match.group(1))] = std::string(*match.group(2));
    });
    return out;
}

std::vector<std::string> find_ml_models_in_code(std::string_view code,
                                                const std::map<std::string, std::string>& assignments) {
    std::set<std::string> names;
    const Patterns& compiled_patterns = patterns();
    bool mentions_registry = false;
    bool registry_checked = false;
    compiled_patterns.named.for_each_match(code, [&](const RegexMatch& match) {
        const auto name = match.group(1);
        if (!name) return;
        const std::string lowered = base::to_lower(*match.group(0));
        // Only the bare keyword "name" needs a sign of a registry in the code; "model_name" and
        // "registered_model_name" go straight in. The flags make the two searches run at most once
        // per call.
        if (lowered.starts_with("name")) {
            if (!registry_checked) {
                mentions_registry = code.find("mlflow") != std::string_view::npos ||
                                    code.find("register") != std::string_view::npos;
                registry_checked = true;
            }
            if (!mentions_registry) return;
        }
        names.emplace(*name);
    });
    for (const auto& pattern : compiled_patterns.others) {
        pattern.for_each_match(code, [&](const RegexMatch& match) {
            if (auto name = match.group(1)) names.emplace(*name);
        });
    }
    for (const auto& [variable, model] : assignments) {
        if (contains_word(code, variable)) names.insert(model);
    }
    // A variable or keyword that names the generic word "model" names no model of the registry.
    names.erase("");
    names.erase("model");
    return {names.begin(), names.end()};
}

std::optional<std::string_view> ml_code_role(std::string_view code) {
    const std::string lowered = base::to_lower(code);
    for (const auto& role : roles()) {
        for (const auto marker : role.markers) {
            if (lowered.find(marker) != std::string::npos) return role.name;
        }
    }
    return std::nullopt;
}

// Lower-casing is left to the caller. Hits are substrings, so "profit(" passes through the word
// "fit(".
bool has_ml_marker(std::string_view lowered_code) {
    for (const auto word : kMarkerWords) {
        if (lowered_code.find(word) != std::string_view::npos) return true;
    }
    for (const auto& role : roles()) {
        for (const auto marker : role.markers) {
            if (lowered_code.find(marker) != std::string_view::npos) return true;
        }
    }
    return false;
}

} // namespace quav::core::code
