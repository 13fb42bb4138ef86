/*
 * Splits a content-security policy at its semicolons into directives, extends the script-src one
 * and joins the list again. Directives and sources keep their order, while runs of blanks shrink
 * to one space and empty directives vanish.
 */
#include "platform/page_policy.hpp"

#include <algorithm>
#include <vector>

namespace quav::platform {

namespace {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at]))
            ++at;
        if (at > start)
            out.emplace_back(text.substr(start, at - start));
    }
    return out;
}

} // namespace

std::string page_policy(std::string_view policy, std::span<const std::string_view> hashes) {
    std::vector<Directive> directives;
    // Without a further semicolon, end is the policy's size and start passes it, which ends the
    // loop. An empty policy takes one pass that adds nothing.
    for (std::size_t start = 0; start <= policy.size();) {
        const std::size_t end = std::min(policy.find(';', start), policy.size());
        std::vector<std::string> parts = words(policy.substr(start, end - start));
        if (!parts.empty())
            directives.push_back({parts.front(), {parts.begin() + 1, parts.end()}});
        start = end + 1;
    }
    auto script = std::ranges::find(directives, std::string("script-src"), &Directive::name);
    // Inserting can move the whole list in memory, so script takes the iterator that insert
    // returns.
    if (script == directives.end())
        script = directives.insert(directives.end(), Directive{"script-src", {}});
    // A policy that already names 'self' does not get it twice; the hashes are appended as given.
    if (std::ranges::find(script->sources, std::string("'self'")) == script->sources.end())
        script->sources.emplace_back("'self'");
    for (const std::string_view hash : hashes)
        script->sources.emplace_back(hash);

    std::string out;
    for (const Directive& directive : directives) {
        if (!out.empty())
            out += "; ";
        out += directive.name;
        for (const std::string& source : directive.sources)
            out += " " + source;
    }
    return out;
}

} // namespace quav::platform
