# Shared build settings and the helper functions every folder uses.
include_guard(GLOBAL)

# ---- warnings: one interface target carries them
add_library(lumo_warnings INTERFACE)
target_compile_options(lumo_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wno-missing-field-initializers
  $<$<BOOL:${LUMO_WERROR}>:-Werror>)

# ---- target flags
if(WIN32)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # 32-bit hosts call with 4-byte stack alignment.
    add_compile_options(-mstackrealign)
  endif()
  # libstdc++, libgcc and winpthread linked in: copying the file is the whole installation.
  add_link_options(-static)
  # No link time in the PE header, so that one commit links to the same bytes.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The release build (./lumo dist): the source and build folders' paths stay out of the binaries.
option(LUMO_RELEASE "Build for a release: no source or build path, no symbol table" OFF)
if(LUMO_RELEASE)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
  # Shipped without symbol tables (the exports stay).
  add_link_options(-s)
endif()

# Our position-independent code: nothing is ever interposed on our own functions (the
# deliverables export only their entry points), so the compiler may inline and call them
# directly as it would in a program; clang does so already. Only our libraries and
# deliverables: the fixture plug-ins stand for other people's builds.
set(LUMO_OWN_CODE_FLAGS "")
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(LUMO_OWN_CODE_FLAGS -fno-semantic-interposition)
endif()

if(LUMO_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMO_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(LUMO_SANITIZER STREQUAL "fuzzer")
  # Everything is instrumented for libFuzzer; only the *_fuzzer programs link its driver.
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMO_SANITIZER STREQUAL "realtime")
  # A LUMO_REALTIME function that calls one not marked so does not build.
  add_compile_options(-fsanitize=realtime -Werror=function-effects)
  add_link_options(-fsanitize=realtime)
endif()

# ---- wine as the emulator for Windows test programs
if(WIN32)
  set(LUMO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(LUMO_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${LUMO_WINEPREFIX} ${LUMO_WINEARCH})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_WINE_RUN})
endif()

# ---- GoogleTest, built from Debian's source for each toolchain (only for a build with tests)
if(LUMO_TESTS AND NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# ---- libpng: Debian's package natively, Debian's source cross-built for mingw
if(WIN32)
  include(ExternalProject)
  set(LUMO_PNG_PREFIX ${CMAKE_BINARY_DIR}/libpng)
  ExternalProject_Add(libpng_cross
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/third_party/libpng-src
    BINARY_DIR ${CMAKE_BINARY_DIR}/libpng-build
    INSTALL_DIR ${LUMO_PNG_PREFIX}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_FLAGS=$<IF:$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},i686>,-mstackrealign,>
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
      -DPNG_HARDWARE_OPTIMIZATIONS=OFF
    BUILD_BYPRODUCTS ${LUMO_PNG_PREFIX}/lib/libpng16.a
    UPDATE_COMMAND "" LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON)
  file(MAKE_DIRECTORY ${LUMO_PNG_PREFIX}/include)
  add_library(lumo_png STATIC IMPORTED GLOBAL)
  set_target_properties(lumo_png PROPERTIES
    IMPORTED_LOCATION ${LUMO_PNG_PREFIX}/lib/libpng16.a
    INTERFACE_INCLUDE_DIRECTORIES ${LUMO_PNG_PREFIX}/include
    INTERFACE_LINK_LIBRARIES /usr/${LUMO_MINGW_TRIPLE}/lib/libz.a)
  add_dependencies(lumo_png libpng_cross)
else()
  find_package(PNG REQUIRED)
  add_library(lumo_png INTERFACE)
  target_link_libraries(lumo_png INTERFACE PNG::PNG)
endif()

# Headers that the configure step writes (framework/version.h) live in the build's generated/
# folder, which every target sees beside the source tree.
set(LUMO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# lumo_library(NAME SOURCES... [LIBS ...]): one subsystem as a static library.
function(lumo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${LUMO_GENERATED_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE lumo_warnings)
  target_compile_options(${name} PRIVATE ${LUMO_OWN_CODE_FLAGS})
endfunction()

# lumo_plugin(NAME SOURCES... [LIBS ...] [EXPORTS entry|main|both|none] [OUTPUT_NAME n]):
# a VST 2.x library exporting exactly its entry points.
function(lumo_plugin name)
  cmake_parse_arguments(A "" "EXPORTS;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT A_EXPORTS)
    set(A_EXPORTS both)
  endif()
  add_library(${name} MODULE ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${LUMO_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} lumo_warnings)
  target_compile_options(${name} PRIVATE ${LUMO_OWN_CODE_FLAGS})
  if(WIN32)
    if(NOT A_EXPORTS STREQUAL "none")
      target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/exports-${A_EXPORTS}.def)
    endif()
  else()
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports-${A_EXPORTS}.map)
    if(LUMO_SANITIZER STREQUAL "")
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()

# lumo_test(NAME SOURCES... [LIBS ...] [LABELS ...] [GUI] [TIMEOUT s]): one GoogleTest
# executable as one CTest test. Windows tests run under wine; GUI tests on a virtual display.
function(lumo_test name)
  if(NOT LUMO_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${LUMO_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gtest_main gmock lumo_warnings)
  if(NOT WIN32)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS} pthread)
  endif()
  if(WIN32)
    if(A_GUI)
      add_test(NAME ${name} COMMAND ${LUMO_WINE_RUN} --gui $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${LUMO_WINE_RUN} $<TARGET_FILE:${name}>)
    endif()
  else()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}"
    WORKING_DIRECTORY ${LUMO_BIN_DIR})
endfunction()
