# Tests against real OpenNI with our module, in a private module registry, so that tests never
# depend on or change the system's /var/lib/ni.
#
#   include(${PROJECT_SOURCE_DIR}/openni/OpenNITesting.cmake)   # already done by openni/
#
#   snowscene_openni_registry(<name> [MODULES <file or target>...])
#       A ctest fixture <name> that makes build/openni-registry/<name> holding our module,
#       OpenNI's mock, codec and recorder modules (needed for recordings), and the extra modules.
#       The default registry `openni_registry` is made on first use.
#   snowscene_openni2_layout(<name> [DRIVERS <file or target>...])
#       A ctest fixture <name> that makes build/openni2-layout/<name>, a private copy of
#       libOpenNI2's folder layout whose drivers are OpenNI 2's file driver and the given ones
#       (make-test-openni2). The default layout `openni2_plain` (no driver that lists a device) is
#       made on first use.
#   Each is made once: a second call with the same name does nothing.
#   snowscene_add_openni_tests(<gtest target> PREFIX <prefix> LABELS <label>...
#                              [REGISTRY <name>] [OPENNI2 <layout>] [TIMEOUT <seconds>]
#                              [RESOURCE_LOCK <lock>] [ENVIRONMENT <NAME=value>...])
#       Registers the target's GoogleTest cases under the folder's prefix and labels (through
#       snowscene_discover_tests of tests/CMakeLists.txt); each runs with OPEN_NI_INSTALL_PATH
#       set to the registry and LD_LIBRARY_PATH to the OpenNI 2 layout (openni2_plain unless
#       given: the system's OpenNI 2 drivers never take part), requires both fixtures and fails after TIMEOUT seconds (300 unless
#       given; five times that and at least 900 in a sanitizer build, where the virtual room
#       renders many times slower): a hung wait must fail the run, not stall it. The target depends on our module.
#
# Call both from a folder under tests/ (ctest must be enabled there).

include(GoogleTest)

foreach(module nimMockNodes nimCodecs nimRecorder)
  find_library(OPENNI_${module}_MODULE ${module} PATHS /usr/lib REQUIRED)
endforeach()

# A ctest fixture <name> that runs <script> <folder>/<name> with the given files (a target
# stands for its file), listed in the global property <made>; nothing when it is listed there.
function(snowscene_folder_fixture name script folder made)
  get_property(names GLOBAL PROPERTY ${made})
  if(name IN_LIST names)
    return()  # another folder made it (each folder that uses it says how it is made)
  endif()
  set(files "")
  foreach(file IN LISTS ARGN)
    if(TARGET ${file})
      list(APPEND files $<TARGET_FILE:${file}>)
    else()
      list(APPEND files ${file})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} ${folder}/${name} ${files})
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${name})
  set_property(GLOBAL APPEND PROPERTY ${made} ${name})
endfunction()

function(snowscene_openni_registry name)
  cmake_parse_arguments(ARG "" "" "MODULES" ${ARGN})
  snowscene_folder_fixture(${name} make-test-registry ${CMAKE_BINARY_DIR}/openni-registry SNOWSCENE_OPENNI_REGISTRIES
                           SnowsceneOpenNI ${OPENNI_nimMockNodes_MODULE} ${OPENNI_nimCodecs_MODULE}
                           ${OPENNI_nimRecorder_MODULE} ${ARG_MODULES})
endfunction()

# The folder's tests need the registry <name>: made here unless another folder made it.
function(snowscene_use_openni_registry name)
  snowscene_openni_registry(${name})
endfunction()

function(snowscene_openni2_layout name)
  cmake_parse_arguments(ARG "" "" "DRIVERS" ${ARGN})
  snowscene_folder_fixture(${name} make-test-openni2 ${CMAKE_BINARY_DIR}/openni2-layout SNOWSCENE_OPENNI2_LAYOUTS
                           ${ARG_DRIVERS})
endfunction()

function(snowscene_add_openni_tests target)
  cmake_parse_arguments(ARG "" "REGISTRY;OPENNI2;PREFIX;TIMEOUT;RESOURCE_LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_REGISTRY)
    set(ARG_REGISTRY openni_registry)
  endif()
  if(NOT ARG_OPENNI2)
    set(ARG_OPENNI2 openni2_plain)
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
  snowscene_openni_registry(${ARG_REGISTRY})
  snowscene_openni2_layout(${ARG_OPENNI2})
  add_dependencies(${target} SnowsceneOpenNI)
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  snowscene_discover_tests(${target} PREFIX "${ARG_PREFIX}" LABELS ${ARG_LABELS}
    ENVIRONMENT "OPEN_NI_INSTALL_PATH=${CMAKE_BINARY_DIR}/openni-registry/${ARG_REGISTRY}"
                "LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/openni2-layout/${ARG_OPENNI2}" ${ARG_ENVIRONMENT}
    FIXTURES ${ARG_REGISTRY} ${ARG_OPENNI2}
    PROPERTIES ${properties})
endfunction()
