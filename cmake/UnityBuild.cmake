# Unity builds: a library's sources are compiled in batches of up to 16 files, one translation unit a
# batch. Nearly every file includes nlohmann/json and Asio, many GLib, GTK and WebKit: parsing them
# and instantiating their templates once a batch instead of once a file takes the libraries' compile
# time to less than half. (The tests gain little: their time goes into each test's own code.)
# -DTROVENA_UNITY_BUILD=OFF compiles file by file, which rebuilds one edited file faster.
option(TROVENA_UNITY_BUILD "Compile the libraries in batches of files" ON)

function(trovena_unity_build target)
  if(NOT TROVENA_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # Inside a batch GCC takes each file for a header, and warns that a coroutine frame holding a type
  # of the file's anonymous namespace could differ between translation units: it cannot here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
