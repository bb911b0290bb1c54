# Every outside library, as one imported target each, so only the folders that may use a
# library link it (the toolkit for GL/FreeImage/OpenAL/OpenCV, the camera parts for OpenNI).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLUT REQUIRED)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Command-line options and the settings file (header-only).
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CLI11_INCLUDE_DIR})

find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

# OpenNI 1.x headers are not warning-clean and mark xnInit deprecated with an attribute.
find_library(OPENNI_LIBRARY OpenNI REQUIRED)
find_path(OPENNI_INCLUDE_DIR XnOpenNI.h PATH_SUFFIXES ni REQUIRED)
add_library(OpenNI::OpenNI UNKNOWN IMPORTED)
set_target_properties(OpenNI::OpenNI PROPERTIES
  IMPORTED_LOCATION ${OPENNI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${OPENNI_INCLUDE_DIR}
  INTERFACE_COMPILE_OPTIONS "-Wno-attribute-warning;-Wno-unknown-pragmas")

# Only the core, imgproc and video modules are installed (no CMake package file with them).
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc video)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  add_library(OpenCV::${module} UNKNOWN IMPORTED)
  set_target_properties(OpenCV::${module} PROPERTIES
    IMPORTED_LOCATION ${OPENCV_${module}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR})
endforeach()
set_property(TARGET OpenCV::imgproc PROPERTY INTERFACE_LINK_LIBRARIES OpenCV::core)
set_property(TARGET OpenCV::video PROPERTY INTERFACE_LINK_LIBRARIES OpenCV::imgproc)

# OpenNI's packed metadata structs hand out misaligned pointers inside its own C++ wrapper
# headers; UBSan's alignment check would flag every file that includes them.
if(SNOWSCENE_SANITIZE MATCHES "undefined")
  set_property(TARGET OpenNI::OpenNI APPEND PROPERTY INTERFACE_COMPILE_OPTIONS -fno-sanitize=alignment)
endif()

# OpenNI 2: the library the module's bridge calls, and the driver interface of our room's driver.
find_library(OPENNI2_LIBRARY OpenNI2 REQUIRED)
find_path(OPENNI2_INCLUDE_DIR OpenNI.h PATH_SUFFIXES openni2 REQUIRED)
add_library(OpenNI2::OpenNI2 UNKNOWN IMPORTED)
set_target_properties(OpenNI2::OpenNI2 PROPERTIES
  IMPORTED_LOCATION ${OPENNI2_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${OPENNI2_INCLUDE_DIR})
# Only the headers, for a driver: libOpenNI2 loads drivers and calls them.
add_library(OpenNI2::Headers INTERFACE IMPORTED)
set_target_properties(OpenNI2::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${OPENNI2_INCLUDE_DIR})
