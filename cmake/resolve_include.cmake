# quav_resolve_include(source_dir file included out): the file a quoted include names, as a path
# from source_dir, found where the compiler looks: beside the including file first, then from
# the top of source_dir. `out` is "climbs" for an include that climbs with `..` or starts at /
# (which no check could place in a room without resolving what the path passes through), and
# empty for a file outside source_dir (system headers, the tests' support, generated files).
function(quav_resolve_include source_dir file included out)
  if(included MATCHES "(^|/)\\.\\.(/|$)" OR included MATCHES "^/")
    set(${out} "climbs" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  set(named "")
  foreach(root IN ITEMS "${folder}" "${source_dir}")
    if(EXISTS "${root}/${included}" AND NOT IS_DIRECTORY "${root}/${included}")
      file(RELATIVE_PATH named "${source_dir}" "${root}/${included}")
      break()
    endif()
  endforeach()
  if(named MATCHES "^\\.\\./")
    set(named "")
  endif()
  set(${out} "${named}" PARENT_SCOPE)
endfunction()
