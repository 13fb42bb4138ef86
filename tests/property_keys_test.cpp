// The property keys the pages name (ui/js/property-keys.js) against the back end's
// (core/model/property_keys.hpp): a key that one side spells differently, or knows and the other
// does not, is a document that the canvas and the back end read differently.
#include "core/model/property_keys.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

using quav::core::model::property_keys;

std::string page_list_path() {
    if (const char* tree = std::getenv("QUAV_SOURCE_DIR")) return std::string(tree) + "/ui/js/property-keys.js";
    return "ui/js/property-keys.js";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// One entry as the list writes it, `name: 'key',`; none for any other line.
std::optional<std::pair<std::string, std::string>> entry(std::string_view line) {
    const auto colon = line.find(": '");
    if (colon == std::string_view::npos || colon == 0 || !line.ends_with("',")) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    }
    const std::string_view key = line.substr(colon + 3, line.size() - colon - 5);
    if (key.find('\'') != std::string_view::npos || key.find('\\') != std::string_view::npos) return std::nullopt;
    return std::pair{std::string(name), std::string(key)};
}

// The entries of the frozen object, name to key. Every line inside it must be an entry, a
// comment or blank, so that an entry written in some other form fails here instead of being
// passed over.
std::map<std::string, std::string> page_keys(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot open " << path << " (outside ctest, run from the source tree or set QUAV_SOURCE_DIR)";
        return {};
    }
    std::map<std::string, std::string> keys;
    bool inside = false;
    bool closed = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = trimmed(line);
        if (!inside) {
            inside = text == "const PROPERTY_KEYS = Object.freeze({";
            continue;
        }
        if (text == "});") {
            closed = true;
            break;
        }
        if (text.empty() || text.starts_with("//")) continue;
        auto read = entry(text);
        if (!read) {
            ADD_FAILURE() << "not an entry of the form `name: 'key',`: " << text;
            continue;
        }
        EXPECT_TRUE(keys.insert(*read).second) << "named twice in the pages' list: " << read->first;
    }
    EXPECT_TRUE(inside) << path << " no longer declares `const PROPERTY_KEYS = Object.freeze({`";
    EXPECT_TRUE(closed) << path << " does not close its object with `});`";
    return keys;
}

TEST(PropertyKeys, ThePagesNameEveryKeyAsTheBackEndDoes) {
    const auto pages = page_keys(page_list_path());
    std::map<std::string, std::string> back_end;
    for (const auto& [name, key] : property_keys()) back_end.emplace(name, key);
    for (const auto& [name, key] : back_end) {
        const auto found = pages.find(name);
        if (found == pages.end()) {
            ADD_FAILURE() << "the pages do not name " << name << " ('" << key << "')";
        } else {
            EXPECT_EQ(found->second, key) << name;
        }
    }
    for (const auto& [name, key] : pages) {
        EXPECT_TRUE(back_end.contains(name)) << "only the pages name " << name << " ('" << key << "')";
    }
}

TEST(PropertyKeys, EachKeyHasOneNameAndOnlyPrefixesEndInADot) {
    std::set<std::string_view> names;
    std::set<std::string_view> keys;
    for (const auto& [name, key] : property_keys()) {
        EXPECT_TRUE(names.insert(name).second) << "two keys named " << name;
        EXPECT_TRUE(keys.insert(key).second) << "two names for " << key;
        EXPECT_EQ(name.ends_with("Prefix"), key.ends_with('.')) << name << " = '" << key << "'";
    }
}

} // namespace
