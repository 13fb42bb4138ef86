#include "core/repo/repo_auth.hpp"

namespace quav::core::repo {

namespace json = base::json;

const json::RecordDesc& json_record(const Auth::Token*) {
    static const auto desc =
        json::make_quiet_record("Token", {json::field<&Auth::Token::token>("token", json::Need::required)});
    return desc;
}

const json::UnionDesc& json_union(const Auth*) {
    static const auto desc =
        json::make_union("Auth", "method",
                         {{"git", "Git", nullptr},
                          {"token", "Token", &json_record(static_cast<const Auth::Token*>(nullptr))},
                          {"azure_cli", "AzureCli", nullptr},
                          {"github_cli", "GithubCli", nullptr}},
                         true);
    return desc;
}

Auth Auth::copy() const {
    if (const auto* typed = std::get_if<Token>(&variant)) return Auth{Token{typed->token.copy()}};
    Auth out;
    switch (method()) {
    case AuthMethod::git: out.variant = Git{}; break;
    case AuthMethod::token: break;
    case AuthMethod::azure_cli: out.variant = AzureCli{}; break;
    case AuthMethod::github_cli: out.variant = GithubCli{}; break;
    }
    return out;
}

Auth Auth::of(AuthMethod method, std::string token) {
    Auth out;
    switch (method) {
    case AuthMethod::git: break;
    case AuthMethod::token: out.variant = Token{base::Secret(std::move(token))}; break;
    case AuthMethod::azure_cli: out.variant = AzureCli{}; break;
    case AuthMethod::github_cli: out.variant = GithubCli{}; break;
    }
    base::wipe(token);
    return out;
}

json::Result<Auth> deserialize_repo_auth(const json::Value& value, json::TagForm form) {
    return json::read_union<Auth>(value, form);
}

} // namespace quav::core::repo
