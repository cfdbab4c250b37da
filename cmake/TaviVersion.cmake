# TaviVersion.h, generated from the project's VERSION into the build folder, and the interface
# library tavi_version that puts it on a target's include path (#include "TaviVersion.h").

set(TAVI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TaviVersion.h.in ${TAVI_GENERATED_DIR}/TaviVersion.h
  @ONLY)

add_library(tavi_version INTERFACE)
target_include_directories(tavi_version INTERFACE ${TAVI_GENERATED_DIR})
