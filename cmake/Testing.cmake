if(TROVENA_BUILD_TESTS)
  enable_testing()
endif()

# The exit status of a native test that skipped something and failed nothing (test-support/gtest_main.cpp).
set(TROVENA_TEST_SKIP_RETURN_CODE 77)
# node:test's summary (spec or TAP reporter) when something was skipped and nothing failed: the
# runner itself exits with 0 then.
set(TROVENA_NODE_TEST_SKIPPED "(#|ℹ) fail 0\n(#|ℹ) cancelled 0\n(#|ℹ) skipped [1-9]")

# trovena_add_tests(<dir> LIBS <targets…>): every <dir>/*_test.cpp becomes one test executable and one
# ctest test of the same name. Tests run from the build folder with TROVENA_SOURCE_DIR set.
function(trovena_add_tests dir)
  if(NOT TROVENA_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET trovena_test_main)
    add_library(trovena_test_main STATIC ${CMAKE_SOURCE_DIR}/test-support/gtest_main.cpp)
    target_link_libraries(trovena_test_main PUBLIC GTest::gtest)
    target_compile_definitions(trovena_test_main PRIVATE TROVENA_TEST_SKIP_RETURN_CODE=${TROVENA_TEST_SKIP_RETURN_CODE})
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src IN LISTS _tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock trovena_test_main)
    if(TROVENA_SANITIZE)
      # The code under test is built with both sanitizers in its libraries; the tests' own sources
      # keep AddressSanitizer only, as UBSan's checks made up about a third of their compile time.
      target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
    endif()
    target_compile_definitions(${name} PRIVATE TROVENA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               TROVENA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TROVENA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 600
                                            SKIP_RETURN_CODE ${TROVENA_TEST_SKIP_RETURN_CODE})
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endforeach()
endfunction()

# The suite's own check of how ctest reports skips; called once every test is registered.
function(trovena_add_suite_tests)
  if(NOT TROVENA_BUILD_TESTS OR NOT TARGET printer_cups_test)
    return()
  endif()
  find_program(NODE_EXECUTABLE node REQUIRED)
  add_test(NAME ctest_skips
           COMMAND ${NODE_EXECUTABLE} --test --test-reporter=spec ${CMAKE_SOURCE_DIR}/test-support/ctest-skips.test.mjs)
  get_target_property(native_dir printer_cups_test BINARY_DIR)
  set_tests_properties(ctest_skips PROPERTIES
    ENVIRONMENT "TROVENA_NATIVE_TESTS_DIR=${native_dir};TROVENA_NODE_TEST_SKIPPED=${TROVENA_NODE_TEST_SKIPPED}"
    SKIP_REGULAR_EXPRESSION "${TROVENA_NODE_TEST_SKIPPED}"
    TIMEOUT 300)
endfunction()
