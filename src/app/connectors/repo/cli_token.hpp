// Tokens of the sign-in choices: a typed token, or the one the Azure or GitHub command-line
// tool holds for the signed-in user.
#pragma once

#include "core/model/core_error.hpp"
#include "core/repo/remote_repository.hpp"

#include <expected>
#include <optional>
#include <string>

namespace quav::app::connectors::repo {

// None for `git` and for a blank typed token.
[[nodiscard]] core::model::CoreResult<std::optional<std::string>> git_token_from_cli(const core::repo::Auth& auth);

} // namespace quav::app::connectors::repo
