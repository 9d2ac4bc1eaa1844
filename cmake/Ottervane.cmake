# Shared build rules: warnings, sanitizers and the helpers that every folder
# uses to declare its library, tests, benchmarks and fuzzers.

if(WIN32)
  set(OV_PLATFORM win32)
else()
  set(OV_PLATFORM posix)
endif()

set(OV_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 at -O3 reports a literal joined to a std::string as an overlapping
  # memcpy of ~2^63 bytes (a known false positive of its -Wrestrict); the
  # check is off for that compiler alone.
  list(APPEND OV_WARNINGS -Wno-restrict)
endif()

if(OV_SANITIZE STREQUAL "address")
  set(OV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(OV_SANITIZE STREQUAL "thread")
  set(OV_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
else()
  set(OV_SAN_FLAGS "")
endif()
if(OV_BUILD_FUZZ)
  # Coverage instrumentation for every library the fuzzers link.
  set(OV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
endif()
if(OV_SAN_FLAGS)
  add_compile_options(${OV_SAN_FLAGS})
  add_link_options(${OV_SAN_FLAGS})
endif()

if(WIN32)
  # No libstdc++/libgcc/winpthread DLL beside the programs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# Layering.  A target sees the headers of its own folder and of the
# libraries it links (DEPS, and theirs in turn), nothing else: an include of
# another folder's header fails to compile until the library of that folder
# is declared, so every use of a layer is written in a CMakeLists.txt.
#
# Headers are included from the top of the tree ("engine/task.h"), so each
# folder that holds a target is staged as build/<preset>/include/<key>/<folder>/,
# a directory of symbolic links to the folder's headers and to its subfolders
# (platform/posix/ ...) except those that hold targets of their own (app/win32/
# is not part of app/).  That staged include/<key>/ is the target's include
# path, public for libraries.  The links point into the sources, so an edited
# header needs no step; a new header in a folder re-runs the configuration
# (the folders are read with CONFIGURE_DEPENDS).  The links are made on the
# build machine, which is Linux for the native and the mingw builds alike.
#
# A target's folder is the folder of its first source, or FOLDER dir.
set_property(GLOBAL PROPERTY OV_FOLDERS "")

function(_ov_folder out first_source)
  cmake_path(ABSOLUTE_PATH first_source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  cmake_path(GET first_source PARENT_PATH dir)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(_ov_stage_path out folder)
  string(REPLACE "/" "." key ${folder})
  set(${out} ${CMAKE_BINARY_DIR}/include/${key} PARENT_SCOPE)
endfunction()

# _ov_own_headers(TARGET PUBLIC|PRIVATE|INTERFACE FOLDER-or-empty SOURCES...)
function(_ov_own_headers name scope folder)
  if(NOT folder)
    _ov_folder(folder ${ARGN})
  endif()
  if(folder STREQUAL "" OR folder MATCHES "^\\.\\.")
    message(FATAL_ERROR "${name}: its folder must lie inside the source tree (got '${folder}')")
  endif()
  set_property(GLOBAL APPEND PROPERTY OV_FOLDERS ${folder})
  _ov_stage_path(stage ${folder})
  target_include_directories(${name} ${scope} ${stage})
  get_property(deferred GLOBAL PROPERTY OV_STAGING_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY OV_STAGING_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ov_stage_folders)
  endif()
endfunction()

# Run once every folder is known (at the end of the top CMakeLists.txt).
function(_ov_stage_folders)
  get_property(folders GLOBAL PROPERTY OV_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    _ov_stage_path(stage ${folder})
    set(dest ${stage}/${folder})
    file(MAKE_DIRECTORY ${dest})
    # Only links are ever removed, never what they point to.
    file(GLOB old LIST_DIRECTORIES true ${dest}/*)
    foreach(entry IN LISTS old)
      if(IS_SYMLINK ${entry})
        file(REMOVE ${entry})
      endif()
    endforeach()
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder}
         ${CMAKE_SOURCE_DIR}/${folder}/*)
    foreach(entry IN LISTS entries)
      set(src ${CMAKE_SOURCE_DIR}/${folder}/${entry})
      if(IS_DIRECTORY ${src})
        if("${folder}/${entry}" IN_LIST folders)
          continue()
        endif()
      elseif(NOT entry MATCHES "\\.h$")
        continue()
      endif()
      file(CREATE_LINK ${src} ${dest}/${entry} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

# ov_library(NAME SOURCES... [DEPS libs...] [FOLDER dir])
# A static library of our own code, built with warnings as errors.  DEPS are
# the libraries whose headers it includes (or whose code it calls).
function(ov_library name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  _ov_own_headers(${name} PUBLIC "${A_FOLDER}" ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# ov_headers(NAME FOLDER dir [DEPS libs...]): the headers of a folder without
# code of our own to compile (the resource ids of the program).
function(ov_headers name)
  cmake_parse_arguments(A "" "FOLDER" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  _ov_own_headers(${name} INTERFACE "${A_FOLDER}")
  if(A_DEPS)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ov_executable(NAME SOURCES... [DEPS libs...] [FOLDER dir])
function(ov_executable name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _ov_own_headers(${name} PRIVATE "${A_FOLDER}" ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

# ov_test(NAME SOURCES... [DEPS libs...] [LABELS labels...] [TIMEOUT s] [NATIVE_ONLY] [WINDOWS_ONLY])
# One GoogleTest executable.  Natively each test case is its own CTest test;
# under Wine a process start is costly, so the whole executable is one test.
function(ov_test name)
  cmake_parse_arguments(A "NATIVE_ONLY;WINDOWS_ONLY" "TIMEOUT" "SOURCES;DEPS;LABELS;PROPERTIES" ${ARGN})
  if(A_NATIVE_ONLY AND WIN32)
    return()
  endif()
  if(A_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  _ov_own_headers(${name} PRIVATE "" ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}" ${A_PROPERTIES})
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}" ${A_PROPERTIES})
  endif()
endfunction()

# ov_bench(NAME SOURCES... [DEPS libs...]) — a Google Benchmark executable.
function(ov_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  _ov_own_headers(${name} PRIVATE "" ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ov_fuzzer(NAME SOURCES... [DEPS libs...] [SEEDS dir] [SECONDS n])
# A libFuzzer target (clang), run as a CTest test for a bounded time over a
# working corpus in the build folder and the seeds kept in the repository.
function(ov_fuzzer name)
  cmake_parse_arguments(A "" "SEEDS;SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 30)
  endif()
  add_executable(${name} ${A_SOURCES})
  _ov_own_headers(${name} PRIVATE "" ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  set(dirs ${corpus})
  if(A_SEEDS)
    list(APPEND dirs ${A_SEEDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=2048
           -print_final_stats=1 ${dirs})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

if(CMAKE_CROSSCOMPILING AND WIN32)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
endif()
