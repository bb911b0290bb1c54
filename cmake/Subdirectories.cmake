# Adds every direct child folder of `parent` that has its own CMakeLists.txt, in name order,
# so each area (tests/toolkit, bench/particles, ...) keeps its build rules to itself.
function(add_subdirectories_with_lists parent)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
