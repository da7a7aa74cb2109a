# Helpers that give every folder the same shape: one static library made of
# the folder's *.cpp files, and one test program made of its tests/*.cpp.

# olm_library(NAME [DEPS lib...]) -- the library of the calling folder.
function(olm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# olm_tests(NAME [CLOCK] [DEPS lib...]) -- GoogleTest program of the calling
# folder's tests/ directory, registered with ctest test by test so that
# ctest -j runs them in parallel. CLOCK labels its tests "clock": they start
# real programs that read the wall clock, and scripts/run-tests runs them
# again with the clock at hard moments.
function(olm_tests name)
  cmake_parse_arguments(ARG "CLOCK" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(ARG_CLOCK)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${OLM_TEST_TIMEOUT} LABELS clock)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${OLM_TEST_TIMEOUT})
  endif()
endfunction()
