// The words for a file that Open cannot read as a model. The document reader names what broke
// and where ("expected value at line 1 column 2"), which tells a user who picked a picture, another
// program's JSON or a file cut short nothing about what they chose or what to do: the refusal says
// what the file is, where it broke when it is a model at all, and what to open instead.
#pragma once

#include "core/model/core_error.hpp"

#include <string>
#include <string_view>

namespace quav::app::commands {

// `head`: the file's first bytes (a few hundred are enough), as read or as a browser decoded them;
// `error`: what the document reader answered. Errors other than the reader's own pass unchanged.
[[nodiscard]] std::string model_file_refusal(std::string_view head, const core::model::CoreError& error);

} // namespace quav::app::commands
