# lumi_layer(NAME [DEPS lib ...] [PUBLIC_DEPS lib ...])
# One static library per folder, built from every .cpp in it (subfolders too).
function(lumi_layer name)
  cmake_parse_arguments(L "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(L_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPS})
  endif()
  if(L_DEPS)
    target_link_libraries(${name} PRIVATE ${L_DEPS})
  endif()
endfunction()

# lumi_test_binary(NAME DEPS lib ...)
# One GoogleTest binary per layer, built from every .cpp in the current folder.
function(lumi_test_binary name)
  cmake_parse_arguments(T "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} lumi_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMI_TEST_OUTPUT="${LUMI_TEST_OUTPUT}"
    LUMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMI_BIN_DIR="${LUMI_BIN_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}")
endfunction()
