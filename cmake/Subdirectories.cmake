# Adds every direct child folder of `parent` that has its own CMakeLists.txt, in name order,
# so each area (tests/toolkit, bench/particles, ...) keeps its build rules to itself.
# Every test of a folder carries the folder as a ctest label (tests/camera, ...), so a run can
# pick areas by folder: ctest -L '^tests/(vcam|vroom)$'.
function(add_subdirectories_with_lists parent)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
      file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${child}")
      set_property(DIRECTORY "${child}" APPEND PROPERTY LABELS "${folder}")
    endif()
  endforeach()
endfunction()
