# The tree-sitter runtime and one static library per grammar, built from the C sources that
# scripts/setup unpacks into vendor/tree-sitter/ (never from Debian's 0.20 runtime, which refuses
# eight of the grammars). Each grammar keeps its own include folder, because every grammar ships
# its own copy of tree_sitter/parser.h. They are always built with -O2: an unoptimised parser
# makes a Debug scan of a large tree take minutes.
set(quav_tree_sitter_dir ${PROJECT_SOURCE_DIR}/vendor/tree-sitter)

if(NOT EXISTS ${quav_tree_sitter_dir}/runtime/lib/src/lib.c)
  message(FATAL_ERROR "The tree-sitter sources are missing from ${quav_tree_sitter_dir}: run scripts/setup "
                      "once (it fetches them from the npm registry), then configure again.")
endif()

set(quav_tree_sitter_flags -O2 -w -fPIC)
# Grammars declare their scanner functions with empty parameter lists, which the runtime calls
# through typed pointers: clang's function-type check would stop every Swift or Kotlin parse.
if(CMAKE_C_COMPILER_ID STREQUAL "Clang" AND (QUAV_FUZZ OR QUAV_SANITIZE))
  list(APPEND quav_tree_sitter_flags -fno-sanitize=function)
endif()

add_library(quav_tree_sitter_runtime STATIC ${quav_tree_sitter_dir}/runtime/lib/src/lib.c)
target_include_directories(quav_tree_sitter_runtime
  PUBLIC ${quav_tree_sitter_dir}/runtime/lib/include
  PRIVATE ${quav_tree_sitter_dir}/runtime/lib/src)
target_compile_options(quav_tree_sitter_runtime PRIVATE ${quav_tree_sitter_flags})
target_compile_definitions(quav_tree_sitter_runtime PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
set_target_properties(quav_tree_sitter_runtime PROPERTIES C_STANDARD 11)

# quav_grammar(language source-folder): parser.c and, when there is one, scanner.c.
set(quav_grammar_libraries "")
function(quav_grammar language folder)
  set(source_folder ${quav_tree_sitter_dir}/${folder})
  if(NOT EXISTS ${source_folder}/parser.c)
    message(FATAL_ERROR "The grammar sources of ${language} are missing (${source_folder}): run scripts/setup.")
  endif()
  set(sources ${source_folder}/parser.c)
  if(EXISTS ${source_folder}/scanner.c)
    list(APPEND sources ${source_folder}/scanner.c)
  endif()
  add_library(quav_grammar_${language} STATIC ${sources})
  target_include_directories(quav_grammar_${language} PRIVATE ${source_folder})
  target_compile_options(quav_grammar_${language} PRIVATE ${quav_tree_sitter_flags})
  set_target_properties(quav_grammar_${language} PROPERTIES C_STANDARD 11)
  set(quav_grammar_libraries ${quav_grammar_libraries} quav_grammar_${language} PARENT_SCOPE)
endfunction()

quav_grammar(python python/src)
quav_grammar(javascript javascript/src)
quav_grammar(typescript typescript/typescript/src)
quav_grammar(tsx typescript/tsx/src)
quav_grammar(c_sharp c_sharp/src)
quav_grammar(java java/src)
quav_grammar(go go/src)
quav_grammar(rust rust/src)
quav_grammar(lua lua/src)
quav_grammar(luau luau/src)
quav_grammar(c c/src)
quav_grammar(cpp cpp/src)
quav_grammar(php php/php/src)
quav_grammar(ruby ruby/src)
quav_grammar(kotlin kotlin/src)
quav_grammar(scala scala/src)
quav_grammar(swift swift/src)
quav_grammar(r r/src)

# One target to link: the runtime's headers come with it, the grammars only as code.
add_library(quav_tree_sitter INTERFACE)
target_link_libraries(quav_tree_sitter INTERFACE quav_tree_sitter_runtime ${quav_grammar_libraries})

# The grammars' own tags and locals queries, compiled into the program as texts so the scan
# needs no files at run time. Written at configure time, and again whenever setup unpacks a
# different version.
set(quav_query_texts "// Generated from vendor/tree-sitter by cmake/tree_sitter.cmake.\n")
foreach(entry python/tags javascript/tags typescript/tags java/tags go/tags rust/tags lua/tags c/tags
              cpp/tags php/tags ruby/tags ruby/locals r/tags)
  string(REPLACE "/" "_" symbol ${entry})
  set(file ${quav_tree_sitter_dir}/${entry}.scm)
  string(REPLACE "/tags" "/queries/tags" file ${file})
  string(REPLACE "/locals" "/queries/locals" file ${file})
  file(READ ${file} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  string(APPEND quav_query_texts "constexpr std::string_view k_${symbol}_query = R\"scm(${text})scm\";\n")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/code/grammar_queries.inc CONTENT "${quav_query_texts}" @ONLY)
target_include_directories(quav_tree_sitter INTERFACE ${PROJECT_BINARY_DIR}/generated)
