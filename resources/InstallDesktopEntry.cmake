# Run by `cmake --install`: writes the desktop entry with the full path of
# the installed program and installs it into <datadir>/applications.
# Expects TELLMO_DESKTOP_TEMPLATE, TELLMO_DESKTOP_WORK, TELLMO_INSTALL_BINDIR
# and TELLMO_INSTALL_DATADIR.

if(IS_ABSOLUTE "${TELLMO_INSTALL_BINDIR}")
  set(program "${TELLMO_INSTALL_BINDIR}/tellmo")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${TELLMO_INSTALL_BINDIR}/tellmo")
endif()
if(IS_ABSOLUTE "${TELLMO_INSTALL_DATADIR}")
  set(applications "${TELLMO_INSTALL_DATADIR}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${TELLMO_INSTALL_DATADIR}/applications")
endif()

# Exec holds the path in double quotes: inside them \ " ` $ take a backslash
# and % is doubled; the whole value is then a desktop-entry string, whose
# backslashes are doubled once more.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\\" "\\\\" tryexec "${program}")

file(READ "${TELLMO_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@TELLMO_EXEC@" "\"${quoted}\"" entry "${entry}")
string(REPLACE "@TELLMO_TRYEXEC@" "${tryexec}" entry "${entry}")
# One work folder per destination, so that installs into several prefixes
# at once (the tests do) never hand each other their entries.
string(MD5 destination_key "$ENV{DESTDIR}${applications}")
set(work "${TELLMO_DESKTOP_WORK}/${destination_key}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/tellmo.desktop" "${entry}")
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${work}/tellmo.desktop")
