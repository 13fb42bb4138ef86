# cmake -DSOURCE_DIR=<tree>/src -DLAYERS=<tree>/cmake/layers.cmake -DSTAMP=<file> -P check_tiers.cmake
# Fails when a file of a room under SOURCE_DIR/core includes from a room of a higher tier than
# its own (the tiers of LAYERS), naming the file, the include and both tiers, unless LAYERS lists
# the pair among its known tangles; fails too on a room that LAYERS gives no tier, and on an
# include that climbs with `..`. An include is judged by the file it names, found as the
# compiler finds it (cmake/resolve_include.cmake). Writes STAMP
# when every include points down or across. Files at the top of src/core sit in no room.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/resolve_include.cmake")

include("${LAYERS}")
file(REMOVE "${STAMP}")

set(position 0)
foreach(tier IN LISTS quav_core_tiers)
  foreach(room IN LISTS quav_core_tier_${tier})
    set(tier_${room} ${tier})
    set(rank_${room} ${position})
  endforeach()
  math(EXPR position "${position} + 1")
endforeach()

file(GLOB rooms LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/core" "${SOURCE_DIR}/core/*")
set(wrong "")
foreach(room IN LISTS rooms)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/core/${room}")
    continue()
  endif()
  if(NOT DEFINED tier_${room})
    string(APPEND wrong "\n  src/core/${room} has no tier: add it to one of the quav_core_tier_ lists")
    continue()
  endif()
  file(GLOB_RECURSE files "${SOURCE_DIR}/core/${room}/*.cpp" "${SOURCE_DIR}/core/${room}/*.hpp"
       "${SOURCE_DIR}/core/${room}/*.h" "${SOURCE_DIR}/core/${room}/*.inc")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${file}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      quav_resolve_include("${SOURCE_DIR}" "${file}" "${included}" named)
      if(named STREQUAL "climbs")
        string(APPEND wrong "\n  ${shown} includes ${included}: name the file from src/, never through ..")
        continue()
      endif()
      if(NOT named MATCHES "^core/([^/]+)/")
        continue()
      endif()
      set(other "${CMAKE_MATCH_1}")
      if(other STREQUAL room OR NOT DEFINED tier_${other})
        continue()
      endif()
      if(rank_${other} GREATER rank_${room} AND NOT "core/${room} core/${other}" IN_LIST quav_known_tangles)
        string(APPEND wrong "\n  ${shown} (tier ${tier_${room}}) includes ${included} (tier ${tier_${other}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  string(REPLACE ";" ", " order "${quav_core_tiers}")
  message(FATAL_ERROR "a room of src/core may include only rooms of its own tier or lower ones "
                      "(${order}; cmake/layers.cmake):${wrong}")
endif()
file(TOUCH "${STAMP}")
