# Dependencies point one way: base <- core <- app, and base <- platform <- app. Each layer below
# lists the folders under src/ its files may include from; an include of any other folder under
# src/ fails the build before the layer compiles, so a wrong-way dependency never lands. This
# is the one place to edit when a room moves between layers.
set(quav_layer_base base)
set(quav_layer_core base core)
set(quav_layer_platform base platform)

# Tiers inside src/core, lowest first. A room (a folder under src/core) may include rooms of its
# own tier and of the tiers below it; an include of a room in a higher tier fails the build
# before quav_core compiles, naming the file, the include and both tiers. Rooms of one tier may
# include each other as long as no cycle closes between them, which scripts/room-includes checks.
# A new room gets its line here before it builds. docs/architecture.md says what each tier is for.
set(quav_core_tiers vocabulary model plumbing engines features sources)
# The closed word lists every record uses.
set(quav_core_tier_vocabulary vocabulary)
# The records and the document.
set(quav_core_tier_model model)
# What every import uses, whatever its source: the connector error, row readers, element and id
# builders, address checks, column keys; and the secret mask, which the exports and the scanners'
# evidence lines share.
set(quav_core_tier_plumbing connectors secrets)
# What works on any model: edits and their history, drafts, the import merge, validation and
# the naming standard, data models and DDL, layout, lineage walks, summaries of changes,
# schedules and the code scanners' endpoint and source scans.
set(quav_core_tier_engines datamodel draft edit layout lineage merge naming scan schedule summary validate)
# What the user asks of a model: assessment, planning, templates, samples, diagram interchange,
# exports and the published site, portfolio and governance views, surveys, code and schema
# readers.
set(quav_core_tier_features assess code derived exports governance interchange ml planner portfolio publish
    sample schema survey templates transforms)
# Mapping of what outside systems return (catalogs, clouds, BI tools, schedulers, warehouses,
# repositories, language-model providers) into the model.
set(quav_core_tier_sources api assist azure databricks dbt devops iac powerbi repo schedulers services
    snowflake sources sqlserver warehouses)

# Known tangles: includes still allowed against the tiers or closing a cycle between rooms
# anywhere under src/, one room pair a line, the including room first. Each names what it is
# waiting for; its line goes once the include is gone (scripts/room-includes fails on a line
# that no longer matches any include). A new wrong-way include is not landed by adding a line.
set(quav_known_tangles
  # None left: every include between rooms under src/ points one way.
)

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
  # Every room's lists (cmake/rooms.cmake), the cycles and where functions are defined: one
  # check over the whole tree, which every layer's library waits for.
  file(GLOB_RECURSE all_files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/src/*.inc)
  set(rooms_stamp ${PROJECT_BINARY_DIR}/layers/rooms.checked)
  add_custom_command(OUTPUT ${rooms_stamp}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/room-includes --check --root ${PROJECT_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${rooms_stamp}
    DEPENDS ${all_files} ${PROJECT_SOURCE_DIR}/scripts/room-includes ${PROJECT_SOURCE_DIR}/cmake/rooms.cmake
            ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
    COMMENT "Checking what every room under src/ uses"
    VERBATIM)
  add_custom_target(quav_rooms DEPENDS ${rooms_stamp})
  foreach(layer base core platform app)
    if(TARGET quav_${layer})
      add_dependencies(quav_${layer} quav_rooms)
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
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake ${PROJECT_SOURCE_DIR}/cmake/resolve_include.cmake
              ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
      COMMENT "Checking what src/${layer} includes"
      VERBATIM)
    add_custom_target(quav_${layer}_layer DEPENDS ${stamp})
    add_dependencies(quav_${layer} quav_${layer}_layer)
    if(layer STREQUAL core)
      set(tier_stamp ${PROJECT_BINARY_DIR}/layers/core_tiers.checked)
      add_custom_command(OUTPUT ${tier_stamp}
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DLAYERS=${PROJECT_SOURCE_DIR}/cmake/layers.cmake
                -DSTAMP=${tier_stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_tiers.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_tiers.cmake ${PROJECT_SOURCE_DIR}/cmake/resolve_include.cmake
                ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
        COMMENT "Checking the tiers inside src/core"
        VERBATIM)
      add_custom_target(quav_core_tiers DEPENDS ${tier_stamp})
      add_dependencies(quav_core quav_core_tiers)
    endif()
  endforeach()
endfunction()
