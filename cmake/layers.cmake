# Dependencies point one way: base <- core <- app, and base <- platform <- app. Each layer below
# lists the folders under src/ its files may include from; an include of any other folder under
# src/ fails the build before the layer compiles, so a wrong-way dependency never lands. This
# is the one place to edit when a room moves between layers.
set(quav_layer_base base)
set(quav_layer_core base core)
set(quav_layer_platform base platform)

# Gives each layer's library (quav_<layer>) a check that reruns whenever a file of the layer
# changes, and that the library's compiles wait for.
function(quav_check_layers)
  file(GLOB layer_folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
  set(folders "")
  foreach(folder IN LISTS layer_folders)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      list(APPEND folders ${folder})
    endif()
  endforeach()
  foreach(layer base core platform)
    if(NOT TARGET quav_${layer})
      continue()
    endif()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp ${PROJECT_SOURCE_DIR}/src/${layer}/*.hpp
      ${PROJECT_SOURCE_DIR}/src/${layer}/*.h ${PROJECT_SOURCE_DIR}/src/${layer}/*.inc)
    set(stamp ${PROJECT_BINARY_DIR}/layers/${layer}.checked)
    string(JOIN "," allowed ${quav_layer_${layer}})
    string(JOIN "," known ${folders})
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DALLOWED=${allowed} -DFOLDERS=${known}
              -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
      COMMENT "Checking what src/${layer} includes"
      VERBATIM)
    add_custom_target(quav_${layer}_layer DEPENDS ${stamp})
    add_dependencies(quav_${layer} quav_${layer}_layer)
  endforeach()
endfunction()
