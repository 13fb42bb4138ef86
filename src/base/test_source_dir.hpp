#pragma once

// The source tree a test program reads its fixtures and helper scripts from. The build writes
// the one definition into each test program, rather than passing the folder as a compile
// definition to every test file, so that a clone in another folder compiles to the same objects
// and the compiler cache serves them.
const char* quav_test_source_dir();

#define QUAV_SOURCE_DIR (::quav_test_source_dir())
