# One source of truth for the build settings: build-settings.env at the repository root gives the
# defaults (build-settings.test.env replaces some in a build with the tests); a -D value or an
# environment variable of the same name overrides them.
function(_trovena_read_settings file prefix)
  file(STRINGS ${file} _lines REGEX "^[A-Z_]+=")
  set(_names "")
  foreach(line IN LISTS _lines)
    string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ ${line})
    set(${prefix}${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    list(APPEND _names ${CMAKE_MATCH_1})
  endforeach()
  set(${prefix}NAMES ${_names} PARENT_SCOPE)
endfunction()

_trovena_read_settings(${CMAKE_SOURCE_DIR}/build-settings.env _release_)
_trovena_read_settings(${CMAKE_SOURCE_DIR}/build-settings.test.env _test_)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/build-settings.env ${CMAKE_SOURCE_DIR}/build-settings.test.env)

set(TROVENA_BUILD_SETTING_NAMES ${_release_NAMES})
set(TROVENA_WEB_BUILD_ENV "")
foreach(_name IN LISTS TROVENA_BUILD_SETTING_NAMES)
  set(_default "${_release_${_name}}")
  if(TROVENA_BUILD_TESTS AND DEFINED _test_${_name})
    set(_default "${_test_${_name}}")
  endif()
  # A cached value that is the default it was given last time follows the default; one set by hand
  # (-D, or the cache editor) stays. A cache written before defaults were recorded holds the release
  # default, under this file's help text.
  set(_explicit FALSE)
  if(DEFINED CACHE{${_name}})
    if(DEFINED _TROVENA_DEFAULT_${_name})
      if(NOT "$CACHE{${_name}}" STREQUAL "${_TROVENA_DEFAULT_${_name}}")
        set(_explicit TRUE)
      endif()
    else()
      get_property(_help CACHE ${_name} PROPERTY HELPSTRING)
      if(NOT _help STREQUAL "Build setting ${_name}" OR NOT "$CACHE{${_name}}" STREQUAL "${_release_${_name}}")
        set(_explicit TRUE)
      endif()
    endif()
  endif()
  if(DEFINED ENV{${_name}})
    set(${_name} "$ENV{${_name}}" CACHE STRING "Build setting ${_name}" FORCE)
    set(_explicit TRUE)
  elseif(_explicit)
    # Kept as given; the help text says what it is.
    set_property(CACHE ${_name} PROPERTY HELPSTRING "Build setting ${_name}")
    set_property(CACHE ${_name} PROPERTY TYPE STRING)
  else()
    set(${_name} "${_default}" CACHE STRING "Build setting ${_name}" FORCE)
  endif()
  set(_TROVENA_DEFAULT_${_name} "${_default}" CACHE INTERNAL "The default build setting ${_name} was given")
  set(${_name} "$CACHE{${_name}}")
  # The web bundle: the value set by hand, else build-settings.env's.
  if(_explicit)
    list(APPEND TROVENA_WEB_BUILD_ENV "${_name}=${${_name}}")
  else()
    list(APPEND TROVENA_WEB_BUILD_ENV "${_name}=${_release_${_name}}")
  endif()
endforeach()

# Every native target sees the settings as a generated header.
set(_header "#pragma once\n// Generated from build-settings.env by CMake.\n")
foreach(_name IN LISTS TROVENA_BUILD_SETTING_NAMES)
  string(APPEND _header "#define TROVENA_SETTING_${_name} \"${${_name}}\"\n")
endforeach()
string(APPEND _header "#define TROVENA_VERSION \"${PROJECT_VERSION}\"\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/build_settings.h CONTENT "${_header}")
