// The source languages as the code room names them. They stand among the closed word lists,
// below this room, where the endpoint scanners read them too; the code room's files keep
// naming them as its own.
#pragma once

#include "core/vocabulary/source_language.hpp"

namespace quav::core::code {

using vocabulary::all_languages;
using vocabulary::kLanguageCount;
using vocabulary::Language;
using vocabulary::language_display_name;
using vocabulary::language_from_extension;
using vocabulary::language_key;
using vocabulary::language_slot;

} // namespace quav::core::code
