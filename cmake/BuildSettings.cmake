# One source of truth for the build settings: build-settings.env at the repository root gives the
# defaults; a -D value or an environment variable of the same name overrides them.
file(STRINGS ${CMAKE_SOURCE_DIR}/build-settings.env _settings_lines REGEX "^[A-Z_]+=")
set(TROVENA_BUILD_SETTING_NAMES "")
foreach(line IN LISTS _settings_lines)
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ ${line})
  set(_name ${CMAKE_MATCH_1})
  set(_value ${CMAKE_MATCH_2})
  if(DEFINED ENV{${_name}})
    set(_value $ENV{${_name}})
  endif()
  set(${_name} "${_value}" CACHE STRING "Build setting ${_name}")
  list(APPEND TROVENA_BUILD_SETTING_NAMES ${_name})
endforeach()

# Every native target sees the settings as a generated header.
set(_header "#pragma once\n// Generated from build-settings.env by CMake.\n")
foreach(_name IN LISTS TROVENA_BUILD_SETTING_NAMES)
  string(APPEND _header "#define TROVENA_SETTING_${_name} \"${${_name}}\"\n")
endforeach()
string(APPEND _header "#define TROVENA_VERSION \"${PROJECT_VERSION}\"\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/build_settings.h CONTENT "${_header}")

# The same values, as environment for the web UI build.
set(TROVENA_WEB_BUILD_ENV "")
foreach(_name IN LISTS TROVENA_BUILD_SETTING_NAMES)
  list(APPEND TROVENA_WEB_BUILD_ENV "${_name}=${${_name}}")
endforeach()
