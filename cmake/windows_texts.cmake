# Writes the texts that go into the Windows ZIP beside trellim.exe, each with
# CR LF line ends: the licence, the README for Windows users, the licence of
# the list of known cartridges, and the manual page rendered as plain text. Run with cmake -P, given GROFF (the groff
# program), SOURCE (the source folder) and OUT (the folder to write).

function(write_for_windows text file)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}/${file}" "${text}")
endfunction()

file(READ "${SOURCE}/LICENSE" license)
write_for_windows("${license}" LICENSE.txt)
file(READ "${SOURCE}/packaging/windows/README.txt" readme)
write_for_windows("${readme}" README.txt)
file(READ "${SOURCE}/packaging/known-cartridges-licence.txt" list_licence)
write_for_windows("${list_licence}" known-cartridges-licence.txt)

# Plain ASCII without the overstriking that terminals turn into bold, in one
# continuous page without hyphenation.
execute_process(
  COMMAND "${GROFF}" -man -Tascii -P-cbou -rLL=78n -rHY=0 -rcR=1 "${SOURCE}/docs/trellim.1"
  OUTPUT_VARIABLE manual
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render the manual page: ${errors}")
endif()
write_for_windows("${manual}" trellim-manual.txt)
