# quav_unity_batches(target PATTERN regex [BATCH n]): compiles a target's files a few at a time,
# each batch as one generated file that includes them. The files of a test program share most of
# what they include (gtest, the JSON library, the test support headers), and the files of a library
# the model's headers and the JSON templates each of them instantiates: compiled one by one, each
# parsed and optimised all of that again, and batched, a cold build takes about half the time
# (a two-core CI machine spent most of its forty minutes there). CMake's own unity build names the
# files by absolute path, so no other clone could reuse a batch from the compiler cache; these
# batches name them relative to the batch's own folder.
#
# Only files whose path from the top of the tree matches `regex` batch. Files of one folder batch together, so
# adding a file renumbers only its own folder's batches. A file with its own compile options, or
# without the precompiled header, compiles alone, and so does a file listed in quav_unity_alone
# (paths from the top of the tree): one whose own helpers share a name with another file's beside
# it.
include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)

foreach(listed IN LISTS quav_unity_alone)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${listed})
    message(FATAL_ERROR "cmake/unity_alone.cmake names ${listed}, which is not in the tree: move its line with the file")
  endif()
endforeach()

function(quav_unity_batches target)
  cmake_parse_arguments(ARG "" "BATCH;PATTERN" "" ${ARGN})
  if(NOT ARG_BATCH)
    set(ARG_BATCH 8)
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(batch_dir ${binary_dir}/unity_${target})
  set(alone "")
  set(folders "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir})
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(no_pch ${source} TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
    file(RELATIVE_PATH from_top ${PROJECT_SOURCE_DIR} ${source})
    if(NOT from_top MATCHES "${ARG_PATTERN}" OR options OR no_pch OR from_top IN_LIST quav_unity_alone)
      list(APPEND alone ${source})
      continue()
    endif()
    cmake_path(GET source PARENT_PATH folder)
    file(RELATIVE_PATH folder_key ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${folder_key}" folder_key)
    list(APPEND folders ${folder_key})
    list(APPEND files_${folder_key} ${source})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(batches "")
  foreach(folder_key IN LISTS folders)
    list(SORT files_${folder_key})
    set(index 0)
    set(count 0)
    set(content "")
    list(LENGTH files_${folder_key} total)
    foreach(source IN LISTS files_${folder_key})
      file(RELATIVE_PATH relative ${batch_dir} ${source})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR total "${total} - 1")
      if(count EQUAL ARG_BATCH OR total EQUAL 0)
        set(batch ${batch_dir}/${folder_key}_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
        list(APPEND batches ${batch})
        math(EXPR index "${index} + 1")
        set(count 0)
        set(content "")
      endif()
    endforeach()
  endforeach()
  # g++ takes a class that a batched file defines for one from a header, and warns when its
  # members use that file's own anonymous namespace; in the file itself that is as it should be.
  if(batches AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${batches} ${alone})
endfunction()

# The test programs: their *_test.cpp files.
function(quav_unity_tests target)
  quav_unity_batches(${target} PATTERN "_test\\.cpp$" ${ARGN})
endfunction()

# A library: its own source files, not the ones the build generates.
function(quav_unity_library target)
  quav_unity_batches(${target} PATTERN "^src/.*\\.cpp$" ${ARGN})
endfunction()
