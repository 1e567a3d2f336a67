# wallctl.exe under the emulator, on the simulated wall in virtual time: the
# jobs whose files and questions take a Windows form.
#   cmake -DWALLCTL=<wallctl.exe> -DEMULATOR=<runner> -DWORK=<scratch folder>
#         -DEXAMPLES=<tools/wallctl/examples> -P windows_jobs.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/images")
file(COPY "${EXAMPLES}/demo-image.json" DESTINATION "${WORK}")

# Runs wallctl with standard input from a device that is no console.
function(wallctl expected)
  execute_process(COMMAND ${EMULATOR} ${WALLCTL} --fast --quiet ${ARGN}
    WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expected}")
    message(FATAL_ERROR "wallctl ${ARGN}: exit ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(said "${out}${err}" PARENT_SCOPE)
endfunction()

# The file holds exactly `text` (ALL) or starts with it (START).
function(expect_bytes file how text)
  file(READ "${WORK}/${file}" actual HEX)
  string(HEX "${text}" wanted)
  if(how STREQUAL "START")
    string(LENGTH "${wanted}" length)
    string(SUBSTRING "${actual}" 0 ${length} actual)
  endif()
  if(NOT actual STREQUAL wanted)
    message(FATAL_ERROR "${file}: hex ${actual}, expected ${wanted} (${text})")
  endif()
endfunction()

# The backup goes to .\FlashDataFiles\FlashDataFiles.txt with CR LF line ends.
wallctl(0 backup)
expect_bytes(FlashDataFiles/FlashDataFiles.txt START "Cabinet ID : 0\r\n0 :   127,  127,  127\r\n")

# With no console to ask, the restore that overwrites the wall is refused.
wallctl(3 restore)
if(NOT said MATCHES "no terminal to ask")
  message(FATAL_ERROR "the restore asked a device that is no console:\n${said}")
endif()
wallctl(0 --yes restore)

# A bin image at a backslash path into the EEPROM, then the dump of it, named
# in EEPROM.ini in the Windows form.
wallctl(0 image build demo-image.json "images\\demo.bin")
wallctl(0 --yes eeprom write "images\\demo.bin")
file(MAKE_DIRECTORY "${WORK}/EEPROM")
file(WRITE "${WORK}/EEPROM/V1.0.bin" "")
wallctl(0 eeprom dump)
expect_bytes(EEPROM.ini ALL ".\\EEPROM\\V1.0.bin\r\n")
