# vlmr_library(NAME [DEPS lib...]): the library vlmr_NAME from every .cpp file of the calling folder.
function(vlmr_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no source files")
  endif()
  add_library(vlmr_${name} STATIC ${sources})
  target_include_directories(vlmr_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(vlmr_${name} PUBLIC ${ARG_DEPS})
endfunction()

# vlmr_test(NAME [LIBS lib...]): the test program test_NAME from every .cpp file of the calling folder,
# registered test by test with CTest.
function(vlmr_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no test files")
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} vlmr_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VLMR_SOURCE_DIR=${CMAKE_SOURCE_DIR};VLMR_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
