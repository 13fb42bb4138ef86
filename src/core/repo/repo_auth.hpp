// Reading the repository sign-in record. It carries a token, so a refusal describes a wrong
// value by its kind alone and never quotes an unknown method back.
#pragma once

#include "base/json/tagged.hpp"
#include "core/repo/remote_repository.hpp"

namespace quav::core::repo {

// The record under "auth" of the repository listing (the method must be a name) or of the
// remote scan, whose keys are set aside before they are read, so its method may also be the
// way's number.
[[nodiscard]] base::json::Result<Auth> deserialize_repo_auth(const base::json::Value& value,
                                                             base::json::TagForm form = base::json::TagForm::name_only);

} // namespace quav::core::repo
