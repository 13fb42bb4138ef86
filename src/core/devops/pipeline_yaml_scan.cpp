/*
 * Parses a pipeline's YAML with yaml-cpp and walks the tree, picking names out of mappings at
 * whatever depth they stand. scan_pipeline_yaml loads the text and hands one findings object to
 * Walk, whose `node` recurses and whose `mapping` inspects a single mapping. Reaching a limit
 * keeps what was found so far and notes the reason, whereas an exception discards it all and
 * returns the reason alone.
 */
#include "core/devops/pipeline_yaml_scan.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <optional>

namespace quav::core::devops {
namespace {

// The root is depth 0, so depths 0 to 127 are read. Lists count as levels just as mappings do.
constexpr std::size_t kMostDepth = 128;

constexpr std::array<std::string_view, 7> kConnectionInputs{
    "azureSubscription",     "connectedServiceName",        "azureResourceManagerConnection",
    "ConnectedServiceNameARM", "serviceConnection",         "kubernetesServiceConnection",
    "dockerRegistryServiceConnection"};

// Folds the case of ASCII letters only; a key that is itself a list or mapping never matches.
bool same_key(const YAML::Node& key, std::string_view name) {
    if (!key.IsScalar()) return false;
    const std::string& text = key.Scalar();
    if (text.size() != name.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lower(name[i])) return false;
    return true;
}

// The value of the first entry whose key matches, or none.
std::optional<YAML::Node> first_value(const YAML::Node& mapping, std::string_view name) {
    // With `group: a` and `Group: b` in one mapping, only "a" is seen.
    for (const auto& entry : mapping)
        if (same_key(entry.first, name)) return entry.second;
    return std::nullopt;
}

// A number is a scalar too, so `group: 12` gives "12"; a key with nothing after it is null and
// gives none.
std::optional<std::string> string_value(const std::optional<YAML::Node>& node) {
    if (!node || !node->IsScalar()) return std::nullopt;
    return node->Scalar();
}

std::string trimmed(std::string_view text) { return std::string(base::trim_white_space(text)); }

class Walk {
public:
    explicit Walk(std::size_t budget) : budget_(budget) {}

    void node(const YAML::Node& at, std::size_t depth, PipelineYamlFindings& findings) {
        // Aliases share nodes; a few lines can name the same subtree millions of times.
        if (budget_ == 0) {
            if (findings.not_read.empty())
                findings.not_read = "its aliases repeat more nodes than are walked: what lies past them was not read";
            return;
        }
        // `not_read` keeps the first reason met, whichever limit that was.
        if (depth >= kMostDepth) {
            if (findings.not_read.empty())
                findings.not_read = fmt::format("nested deeper than {} levels: what lies deeper was not read", kMostDepth);
            return;
        }
        // The budget counts visits, not distinct nodes: a subtree reached through three aliases is
        // paid for three times.
        --budget_;
        if (at.IsSequence()) {
            for (const auto& item : at) node(item, depth + 1, findings);
            return;
        }
        if (!at.IsMap()) return;
        mapping(at, findings);
        for (const auto& entry : at) node(entry.second, depth + 1, findings);
    }

private:
    static void mapping(const YAML::Node& at, PipelineYamlFindings& findings) {
        if (auto group = string_value(first_value(at, "group"))) findings.group_names.insert(trimmed(*group));
        // Counted once per mapping, whatever the value is.
        if (first_value(at, "template")) ++findings.template_refs;
        // A missing task becomes empty text and fails the vault test, but the connection inputs
        // below are still read.
        const std::string task = string_value(first_value(at, "task")).value_or("");
        const auto inputs = first_value(at, "inputs");
        if (!inputs || !inputs->IsMap()) return;
        // The "@" ends the task name, so any version matches but a longer name does not.
        if (base::ascii_lower(task).starts_with("azurekeyvault@")) {
            if (auto vault = string_value(first_value(*inputs, "keyvaultname"))) {
                // No filter means "*", which key_vault_task_filters turns into an empty list, the
                // sign for every secret.
                const std::string filter = string_value(first_value(*inputs, "secretsfilter")).value_or("*");
                findings.key_vault_tasks.push_back(
                    {.vault = trimmed(*vault), .secret_filters = key_vault_task_filters(filter)});
            }
        }
        for (const std::string_view name : kConnectionInputs)
            if (auto connection = string_value(first_value(*inputs, name)))
                findings.connection_names.insert(trimmed(*connection));
    }

    std::size_t budget_;
};

} // namespace

std::vector<std::string> key_vault_task_filters(std::string_view filter) {
    std::vector<std::string> names;
    while (true) {
        // On the last piece `comma` is npos and substr takes the rest. "a,,*" yields "a", an empty
        // piece and "*", and only "a" is kept.
        const auto comma = filter.find(',');
        const std::string_view piece = base::trim_white_space(filter.substr(0, comma));
        if (!piece.empty() && piece != "*") names.emplace_back(piece);
        if (comma == std::string_view::npos) return names;
        filter.remove_prefix(comma + 1);
    }
}

PipelineYamlFindings scan_pipeline_yaml(std::string_view text) {
    PipelineYamlFindings findings;
    YAML::Node document;
    const auto refused = [](std::string why) {
        PipelineYamlFindings none;
        none.not_read = "not valid YAML: " + std::move(why);
        return none;
    };
    try {
        document = YAML::Load(std::string(text));
        // A text of 100 bytes may visit 10,400 nodes; the fixed part leaves room for short files.
        Walk walk(text.size() * 4 + 10000);
        // DeepRecursion derives from YAML::Exception, so its handler has to stand first or it
        // would never run.
        walk.node(document, 0, findings);
    } catch (const YAML::DeepRecursion&) {
        // yaml-cpp words its depth guard "bad file", which sends the reader looking for damage.
        return refused("recursion limit exceeded");
    } catch (const YAML::Exception& fault) {
        std::string why = fault.what();
        // Drops the library's 10-character prefix, so the reason starts with the error itself.
        if (why.starts_with("yaml-cpp: ")) why.erase(0, 10);
        return refused(std::move(why));
    } catch (const std::exception& fault) {
        return refused(fault.what());
    }
    return findings;
}

} // namespace quav::core::devops
