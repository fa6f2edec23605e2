if(TROVENA_BUILD_TESTS)
  enable_testing()
endif()

# trovena_add_tests(<dir> LIBS <targets…>): every <dir>/*_test.cpp becomes one test executable and one
# ctest test of the same name. Tests run from the build folder with TROVENA_SOURCE_DIR set.
function(trovena_add_tests dir)
  if(NOT TROVENA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src IN LISTS _tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TROVENA_SANITIZE)
      # The code under test is built with both sanitizers in its libraries; the tests' own sources
      # keep AddressSanitizer only, as UBSan's checks made up about a third of their compile time.
      target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
    endif()
    target_compile_definitions(${name} PRIVATE TROVENA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               TROVENA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TROVENA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 600)
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endforeach()
endfunction()
