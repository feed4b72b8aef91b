# Writes the desktop entry while installing, so that it names the installed program:
# CORVANE_ENTRY_TEMPLATE (the entry with @CORVANE_HOST_EXEC@ and @CORVANE_HOST_TRYEXEC@),
# CORVANE_ENTRY_NAME and CORVANE_BINDIR / CORVANE_DATADIR (relative to the prefix) are set
# before this script runs.
#
# Exec is a command line: the program is one quoted argument, in which `"`, `` ` ``, `$` and
# `\` are escaped, and a percent sign is doubled so that it is no field code. TryExec is a
# plain path. Both are strings of the entry, whose backslashes are escaped once more; a
# prefix with spaces or any other character thus still names the program.

set(program "${CMAKE_INSTALL_PREFIX}/${CORVANE_BINDIR}/corvane-host")

string(REPLACE "\\" "\\\\" argument "${program}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" argument "${argument}")
endforeach()
string(REPLACE "\\" "\\\\" exec "\"${argument}\"")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" try_exec "${program}")

file(READ "${CORVANE_ENTRY_TEMPLATE}" entry)
string(REPLACE "@CORVANE_HOST_EXEC@" "${exec}" entry "${entry}")
string(REPLACE "@CORVANE_HOST_TRYEXEC@" "${try_exec}" entry "${entry}")

set(entry_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CORVANE_DATADIR}/applications")
message(STATUS "Installing: ${entry_dir}/${CORVANE_ENTRY_NAME}")
file(MAKE_DIRECTORY "${entry_dir}")
file(WRITE "${entry_dir}/${CORVANE_ENTRY_NAME}" "${entry}")
