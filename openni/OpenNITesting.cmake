# Tests against real OpenNI with our module, in a private module registry, so that tests never
# depend on or change the system's /var/lib/ni.
#
#   include(${PROJECT_SOURCE_DIR}/openni/OpenNITesting.cmake)   # already done by openni/
#
#   snowscene_openni_registry(<name> [MODULES <file or target>...])
#       A ctest fixture <name> that makes build/openni-registry/<name> holding our module,
#       OpenNI's mock, codec and recorder modules (needed for recordings), and the extra modules.
#       The default registry `openni_registry` is made on first use.
#   snowscene_add_openni_tests(<gtest target> [REGISTRY <name>])
#       Registers the target's GoogleTest cases (gtest_discover_tests); each runs with
#       OPEN_NI_INSTALL_PATH set to the registry and requires its fixture.
#
# Call both from a folder under tests/ (ctest must be enabled there).

include(GoogleTest)

foreach(module nimMockNodes nimCodecs nimRecorder)
  find_library(OPENNI_${module}_MODULE ${module} PATHS /usr/lib REQUIRED)
endforeach()

function(snowscene_openni_registry name)
  cmake_parse_arguments(ARG "" "" "MODULES" ${ARGN})
  set(modules $<TARGET_FILE:SnowsceneOpenNI> ${OPENNI_nimMockNodes_MODULE} ${OPENNI_nimCodecs_MODULE}
              ${OPENNI_nimRecorder_MODULE})
  foreach(module IN LISTS ARG_MODULES)
    if(TARGET ${module})
      list(APPEND modules $<TARGET_FILE:${module}>)
    else()
      list(APPEND modules ${module})
    endif()
  endforeach()
  add_test(NAME ${name}
           COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make-test-registry ${CMAKE_BINARY_DIR}/openni-registry/${name} ${modules})
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${name})
  set_property(GLOBAL APPEND PROPERTY SNOWSCENE_OPENNI_REGISTRIES ${name})
endfunction()

function(snowscene_add_openni_tests target)
  cmake_parse_arguments(ARG "" "REGISTRY" "" ${ARGN})
  if(NOT ARG_REGISTRY)
    set(ARG_REGISTRY openni_registry)
  endif()
  get_property(made GLOBAL PROPERTY SNOWSCENE_OPENNI_REGISTRIES)
  if(NOT ARG_REGISTRY IN_LIST made)
    snowscene_openni_registry(${ARG_REGISTRY})
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "OPEN_NI_INSTALL_PATH=${CMAKE_BINARY_DIR}/openni-registry/${ARG_REGISTRY}"
               FIXTURES_REQUIRED ${ARG_REGISTRY})
endfunction()
