# lumi_layer(NAME [DEPS lib ...] [PUBLIC_DEPS lib ...] [EXCLUDE subfolder ...])
# One static library per folder, built from every .cpp in it (subfolders too,
# except those named after EXCLUDE: libraries of their own).
function(lumi_layer name)
  cmake_parse_arguments(L "" "" "DEPS;PUBLIC_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    # A layer with nothing built yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_DEPS} ${L_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(L_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPS})
  endif()
  if(L_DEPS)
    target_link_libraries(${name} PRIVATE ${L_DEPS})
  endif()
endfunction()

# lumi_test_binary(NAME DEPS lib ... [SUBDIRS dir ...] [LOCK name])
# One GoogleTest binary per layer, built from every .cpp in the current folder
# and in the named sub-folders. Binaries labelled interop register each test
# with CTest; the others run as four shards. Binaries with the same LOCK
# never run at once (tests that start the whole program share its settings
# folder and INI file).
function(lumi_test_binary name)
  cmake_parse_arguments(T "" "LOCK" "DEPS;LABELS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS T_SUBDIRS)
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} lumi_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMI_TEST_OUTPUT="${LUMI_TEST_OUTPUT}"
    LUMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMI_BIN_DIR="${LUMI_BIN_DIR}")
  # Tests keep the settings, scratch files and home of the programs they
  # run inside the build folder.
  set(home "${CMAKE_BINARY_DIR}/test-home")
  file(MAKE_DIRECTORY ${home})
  set(user_folders "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache")
  if("interop" IN_LIST T_LABELS)
    # Tests that drive outside programs or a display: one process each.
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${user_folders}")
    return()
  endif()
  # Everything else runs in a few processes, each taking a share of the
  # binary's tests: starting a sanitized process per test costs far more than
  # the tests themselves. Run one test by hand with --gtest_filter.
  set(shards 4)
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.${i} COMMAND ${name} --gtest_brief=1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};${user_folders}"
      LABELS "${T_LABELS}")
    if(T_LOCK)
      set_tests_properties(${name}.${i} PROPERTIES RESOURCE_LOCK ${T_LOCK})
    endif()
  endforeach()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(lumi_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# lumi_bench(NAME SOURCES file ... DEPS lib ...): one Google Benchmark program.
function(lumi_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE LUMI_BIN_DIR="${LUMI_BIN_DIR}" LUMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# Fuzz builds under clang: every library carries libFuzzer's coverage hooks,
# so that the fuzzer sees what the code under test does, and the code may
# skip the checks no fuzzer can pass (checksums) under the usual macro.
set(LUMI_LIBFUZZER OFF)
if(LUMI_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(LUMI_LIBFUZZER ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# lumi_fuzz_target(NAME SOURCES file ... DEPS lib ... [SEEDS dir]):
# a libFuzzer target under clang with LUMI_FUZZ, otherwise a plain program that
# feeds each file named on its command line (or every file of a folder) to the
# target; with SEEDS its seed corpus runs as a test. Every target and its
# seeds are listed in fuzz-targets.txt of the build folder (for
# devtools/fuzz-all) and built by the target `fuzz_targets`.
function(lumi_fuzz_target name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(LUMI_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/devtools/fuzz/StandaloneFuzzDriver.cpp)
  endif()
  if(F_SEEDS AND LUMI_TESTS)
    add_test(NAME ${name}_seeds COMMAND ${name} ${F_SEEDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMI_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY LUMI_FUZZ_LIST "${name}\t${F_SEEDS}\n")
endfunction()

# After every fuzz target is known: the list file and the target that builds them all.
function(lumi_fuzz_finish)
  get_property(targets GLOBAL PROPERTY LUMI_FUZZ_TARGETS)
  get_property(list GLOBAL PROPERTY LUMI_FUZZ_LIST)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${list}")
  add_custom_target(fuzz_targets)
  if(targets)
    add_dependencies(fuzz_targets ${targets})
  endif()
endfunction()

# lumi_plugin_module(NAME SOURCE file PROPERTIES file.kqr EXTENSION ext
#                    OUTPUT_DIRECTORY dir):
# a plug-in module: a shared object NAME.ext exporting its entry, whose
# resources (property lists, old-style information) kqrc compiles from the
# .kqr into the section ".kqres" of the linked file, where the host reads
# them without loading the code (the section is never mapped).
function(lumi_plugin_module name)
  cmake_parse_arguments(P "" "SOURCE;PROPERTIES;EXTENSION;OUTPUT_DIRECTORY" "" ${ARGN})
  add_library(${name} MODULE ${P_SOURCE})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".${P_EXTENSION}" LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden LINK_DEPENDS ${P_PROPERTIES})
  set(resources ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND $<TARGET_FILE:kqrc> -o ${resources} ${P_PROPERTIES}
    COMMAND ${CMAKE_OBJCOPY} --add-section .kqres=${resources} --set-section-flags .kqres=noload,readonly
            $<TARGET_FILE:${name}>
    VERBATIM)
  add_dependencies(${name} kqrc)
endfunction()
