// The name of the program's own folder inside each of the user's base folders (data, cache).
#pragma once

namespace quav::platform {

inline constexpr const char* kApplicationFolder = "com.zelquor.quavstudio";

} // namespace quav::platform
