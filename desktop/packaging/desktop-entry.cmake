# Run at install time (install(CODE) includes it): writes the desktop entry into the prefix being
# installed to, with Exec naming the installed executable by its absolute path. GIO launchers drop an
# entry whose program they cannot find, and a user's prefix (~/.local/bin) is often not on PATH.
# The prefix is known only now: `cmake --install --prefix` and CPack choose it after configuring.
# Set by the caller: TROVENA_ENTRY_TEMPLATE, TROVENA_ENTRY_NAME, TROVENA_ENTRY_WORK_DIR,
# TROVENA_INSTALL_BINDIR, TROVENA_INSTALL_DATADIR and the template's @…@ variables.

if(IS_ABSOLUTE "${TROVENA_INSTALL_BINDIR}")
  set(bindir "${TROVENA_INSTALL_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${TROVENA_INSTALL_BINDIR}")
endif()
set(executable "${bindir}/${TROVENA_SHORT_NAME}")
if(executable MATCHES "[\r\n]")
  message(FATAL_ERROR "the install path ${executable} holds a line break, which a desktop entry cannot name")
endif()

# Exec's quoting: a path with a reserved character is one quoted argument, with \ " ` $ escaped, and
# the key file's own escaping doubles each backslash again; % is the field-code character.
set(TROVENA_ENTRY_EXEC "${executable}")
if(executable MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" TROVENA_ENTRY_EXEC "${TROVENA_ENTRY_EXEC}")
  string(REPLACE "\"" "\\\\\"" TROVENA_ENTRY_EXEC "${TROVENA_ENTRY_EXEC}")
  string(REPLACE "`" "\\\\`" TROVENA_ENTRY_EXEC "${TROVENA_ENTRY_EXEC}")
  string(REPLACE "$" "\\\\$" TROVENA_ENTRY_EXEC "${TROVENA_ENTRY_EXEC}")
  set(TROVENA_ENTRY_EXEC "\"${TROVENA_ENTRY_EXEC}\"")
endif()
string(REPLACE "%" "%%" TROVENA_ENTRY_EXEC "${TROVENA_ENTRY_EXEC}")

# One work folder per destination, so that installs into two prefixes at once never share a file.
string(SHA1 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${TROVENA_ENTRY_WORK_DIR}/${destination}/${TROVENA_ENTRY_NAME}")
configure_file("${TROVENA_ENTRY_TEMPLATE}" "${entry}" @ONLY)
set(datadir "${TROVENA_INSTALL_DATADIR}")
if(NOT IS_ABSOLUTE "${datadir}")
  set(datadir "${CMAKE_INSTALL_PREFIX}/${datadir}")
endif()
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")
