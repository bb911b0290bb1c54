# Tests against real OpenNI with our module, in a private module registry, so that tests never
# depend on or change the system's /var/lib/ni.
#
#   include(${PROJECT_SOURCE_DIR}/openni/OpenNITesting.cmake)   # already done by openni/
#
#   snowscene_openni_registry(<name> [MODULES <file or target>...])
#       A ctest fixture <name> that makes build/openni-registry/<name> holding our module,
#       OpenNI's mock, codec and recorder modules (needed for recordings), and the extra modules.
#       The default registry `openni_registry` is made on first use.
#   snowscene_add_openni_tests(<gtest target> PREFIX <prefix> LABELS <label>...
#                              [REGISTRY <name>] [TIMEOUT <seconds>] [RESOURCE_LOCK <lock>]
#                              [ENVIRONMENT <NAME=value>...])
#       Registers the target's GoogleTest cases under the folder's prefix and labels (through
#       snowscene_discover_tests of tests/CMakeLists.txt); each runs with OPEN_NI_INSTALL_PATH
#       set to the registry, requires its fixture and fails after TIMEOUT seconds (300 unless
#       given; five times that and at least 900 in a sanitizer build, where the virtual room
#       renders many times slower): a hung wait must fail the run, not stall it. The target depends on our module.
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

# The folder's tests need the registry <name>: made here unless another folder made it.
function(snowscene_use_openni_registry name)
  get_property(made GLOBAL PROPERTY SNOWSCENE_OPENNI_REGISTRIES)
  if(NOT name IN_LIST made)
    snowscene_openni_registry(${name})
  endif()
endfunction()

function(snowscene_add_openni_tests target)
  cmake_parse_arguments(ARG "" "REGISTRY;PREFIX;TIMEOUT;RESOURCE_LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_REGISTRY)
    set(ARG_REGISTRY openni_registry)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(SNOWSCENE_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
    if(ARG_TIMEOUT LESS 900)
      set(ARG_TIMEOUT 900)
    endif()
  endif()
  snowscene_use_openni_registry(${ARG_REGISTRY})
  add_dependencies(${target} SnowsceneOpenNI)
  set(properties FIXTURES_REQUIRED ${ARG_REGISTRY} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  snowscene_discover_tests(${target} PREFIX "${ARG_PREFIX}" LABELS ${ARG_LABELS}
    ENVIRONMENT "OPEN_NI_INSTALL_PATH=${CMAKE_BINARY_DIR}/openni-registry/${ARG_REGISTRY}" ${ARG_ENVIRONMENT}
    PROPERTIES ${properties})
endfunction()
