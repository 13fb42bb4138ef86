// The core's one failure value, named here where the core has always named it; it is kept in
// base (base/core_error.hpp, which says what each kind means) so that the platform layer returns
// it too.
#pragma once

#include "base/core_error.hpp"
#include "base/json/error.hpp"

namespace quav::core::model {

using base::CoreError;
using base::CoreResult;
using base::debug_core_error;
using base::fmt_core_error;

} // namespace quav::core::model
