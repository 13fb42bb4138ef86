# cmake -DLAYER=platform -DALLOWED=base,platform,core/json -DFOLDERS=app,base,core,platform
#       -DSOURCE_DIR=<tree>/src -DSTAMP=<file> -P check_layer.cmake
# Fails, naming each file and what it includes, when a file under SOURCE_DIR/LAYER includes
# from a folder of FOLDERS (the layers under src/) that ALLOWED does not list, or climbs out of
# its folder with `..`; writes STAMP when every include points the right way. An include is
# judged by the file it names, found as the compiler finds it (beside the including file, then
# from SOURCE_DIR). Includes of anything else (system and library headers) are not its business.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/resolve_include.cmake")

string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" folders "${FOLDERS}")
file(REMOVE "${STAMP}")

file(GLOB_RECURSE files "${SOURCE_DIR}/${LAYER}/*.cpp" "${SOURCE_DIR}/${LAYER}/*.hpp" "${SOURCE_DIR}/${LAYER}/*.h"
     "${SOURCE_DIR}/${LAYER}/*.inc")
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
    file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${file}")
    quav_resolve_include("${SOURCE_DIR}" "${file}" "${included}" named)
    if(named STREQUAL "climbs")
      string(APPEND wrong "\n  ${shown} includes ${included}: name the file from src/, never through ..")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" first "${named}")
    if(NOT first IN_LIST folders)
      continue()
    endif()
    set(fits FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${named}" "${prefix}/" at)
      if(at EQUAL 0)
        set(fits TRUE)
        break()
      endif()
    endforeach()
    if(NOT fits)
      string(APPEND wrong "\n  ${shown} includes ${included}")
    endif()
  endforeach()
endforeach()

if(wrong)
  string(REPLACE ";" "/, " listed "${allowed}")
  message(FATAL_ERROR "src/${LAYER} may include only from ${listed}/ (cmake/layers.cmake):${wrong}")
endif()
file(TOUCH "${STAMP}")
