# The version header, generated from project(... VERSION ...).  Targets that
# show the version link ov_version and include "packaging/version.h".
configure_file(${CMAKE_SOURCE_DIR}/packaging/version.h.in
  ${CMAKE_BINARY_DIR}/generated/packaging/version.h @ONLY)
add_library(ov_version INTERFACE)
target_include_directories(ov_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
