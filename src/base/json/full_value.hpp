// The generic value with all it can do: parse and dump, iterate, build arrays and objects, JSON
// pointers and the exceptions it throws. A file that reads or builds values includes this one;
// value.hpp names the type alone, for headers that only pass it on. The rooms outside base/json
// reach nlohmann's library through here alone, so the one JSON library of the tree is held in
// one place (scripts/room-includes fails on any other include of it).
#pragma once

#include "base/json/value.hpp"

#include <nlohmann/json.hpp>
