# wallctl.exe under the emulator, on the simulated wall in virtual time: the
# jobs whose files and questions take a Windows form, the pictures (decoded by
# png_probe.exe) and the calibration run.
#   cmake -DWALLCTL=<wallctl.exe> -DPNG_PROBE=<png_probe.exe> -DEMULATOR=<runner>
#         -DWORK=<scratch folder> -DEXAMPLES=<tools/wallctl/examples> -P windows_jobs.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/images" "${WORK}/pictures")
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
  set(printed "${out}" PARENT_SCOPE)
endfunction()

# A picture decodes to width x height, and its title rows (from the margin to
# below the first line of the title) hold drawn text.
function(expect_picture file width height)
  execute_process(COMMAND ${EMULATOR} ${PNG_PROBE} "${file}" 20 45
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^([0-9]+) ([0-9]+) ([0-9]+)")
    message(FATAL_ERROR "${file} does not decode as PNG: ${out}${err}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL width OR NOT CMAKE_MATCH_2 EQUAL height)
    message(FATAL_ERROR "${file}: ${CMAKE_MATCH_1} x ${CMAKE_MATCH_2} px, expected ${width} x ${height}")
  endif()
  if(CMAKE_MATCH_3 LESS 50)
    message(FATAL_ERROR "${file}: no text in the title rows (${CMAKE_MATCH_3} pixels off the background)")
  endif()
endfunction()

# A picture's height as decoded.
function(picture_height file out_var)
  execute_process(COMMAND ${EMULATOR} ${PNG_PROBE} "${file}" 0 0 WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE out)
  string(REGEX MATCH "^[0-9]+ ([0-9]+)" _ "${out}")
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The file holds exactly `text` (ALL), starts with it (START) or holds it
# somewhere (CONTAINS).
function(expect_bytes file how text)
  file(READ "${WORK}/${file}" actual HEX)
  string(HEX "${text}" wanted)
  if(how STREQUAL "CONTAINS")
    string(FIND "${actual}" "${wanted}" at)
    if(at EQUAL -1 OR NOT at MATCHES "[02468]$")
      message(FATAL_ERROR "${file} does not hold ${text}")
    endif()
    return()
  endif()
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

# The wall picture of the default wall (96 cabinets, 12 a row) at a backslash
# path: 20 px margins, 80 px cabinets 10 px apart, a 30 px title, 16 px labels
# over 120 px cabinets, a 20 px legend.
set(wall_width 1110)
wallctl(0 picture wall --output "pictures\\wall.png")
expect_picture(pictures/wall.png ${wall_width} 1248)

# The gamma plot: three 300 px panels with 50 px of axis each.
wallctl(0 image plot "images\\demo.bin" --png "pictures\\gamma.png" --svg "pictures\\gamma.svg")
expect_picture(pictures/gamma.png 1130 425)
file(READ "${WORK}/pictures/gamma.svg" svg)
if(NOT svg MATCHES "<svg" OR NOT svg MATCHES "width=\"1130pt\"")
  message(FATAL_ERROR "gamma.svg is no SVG of the plot's size")
endif()

# Measure: the CSV of every module's four patterns, with CR LF line ends.
wallctl(0 measure --output before.csv)
expect_bytes(before.csv START "cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue\r\n0,0,white,")
file(STRINGS "${WORK}/before.csv" rows)
list(LENGTH rows row_count)
if(NOT row_count EQUAL 9217)
  message(FATAL_ERROR "before.csv: ${row_count} rows; expected 1 + 96 x 24 x 4")
endif()

# Calibrate from that file: the dated backup in the Windows form, the heatmaps
# with their titles drawn, and the HTML report in its dated folder and in
# latest, holding all eight.
wallctl(0 backup)
file(READ "${WORK}/FlashDataFiles/FlashDataFiles.txt" gains_before)
wallctl(0 --yes --json calibrate --measurements before.csv --report "report")
string(JSON kept GET "${printed}" backup)
if(NOT kept MATCHES "^\\.\\\\before-calibration-[0-9-]+\\.txt$")
  message(FATAL_ERROR "the kept backup is named ${kept}")
endif()
string(JSON heatmap_count LENGTH "${printed}" files heatmaps)
if(NOT heatmap_count EQUAL 8)
  message(FATAL_ERROR "calibrate wrote ${heatmap_count} heatmaps:\n${printed}")
endif()
# The heatmaps: the wall picture's width and 44 px of row numbers.
math(EXPR heatmap_width "${wall_width} + 44")
math(EXPR last "${heatmap_count} - 1")
foreach(index RANGE ${last})
  string(JSON heatmap GET "${printed}" files heatmaps ${index})
  picture_height("${heatmap}" heatmap_height)
  expect_picture("${heatmap}" ${heatmap_width} "${heatmap_height}")
endforeach()
string(JSON html GET "${printed}" files html)
if(NOT html MATCHES "^report\\\\[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9]+\\\\report\\.html$")
  message(FATAL_ERROR "the HTML report is named ${html}")
endif()
string(JSON latest GET "${printed}" files latest)
if(NOT latest STREQUAL "report\\latest\\report.html")
  message(FATAL_ERROR "the latest HTML report is named ${latest}")
endif()
file(READ "${WORK}/report/latest/report.html" page)
string(REGEX MATCHALL "src=\"data:image/png" embedded "${page}")
list(LENGTH embedded embedded_count)
if(NOT embedded_count EQUAL 8)
  message(FATAL_ERROR "${html} holds ${embedded_count} heatmaps, expected 8")
endif()
expect_bytes(report/latest/modules.csv START "cabinet,module,column,row,")
expect_bytes(report/latest/modules.csv CONTAINS ",after_source\r\n0,0,")
wallctl(0 backup)
file(READ "${WORK}/FlashDataFiles/FlashDataFiles.txt" gains_after)
if(gains_after STREQUAL gains_before)
  message(FATAL_ERROR "calibrate left every gain as it was")
endif()

# Restoring the kept backup gives the wall its gains from before back.
wallctl(0 --yes restore --from "${kept}")
wallctl(0 backup)
file(READ "${WORK}/FlashDataFiles/FlashDataFiles.txt" gains_restored)
if(NOT gains_restored STREQUAL gains_before)
  message(FATAL_ERROR "the restore of ${kept} did not give back the gains from before")
endif()

# The calibration record beside a wall's state file, with CR LF line ends and
# Windows paths; the newest dated backup beside it restored; verify's exit 5
# for a wall out of the recorded target; a pattern shown and ended.
file(MAKE_DIRECTORY "${WORK}/hall")
wallctl(0 --wall hall\\east.txt sim reset --cabinets 2)
file(WRITE "${WORK}/hall/east.calibrations.txt"
  "wallctl calibration record 1\r\ndate=2027-01-02 15:04:05\ttargetX=0.3127\ttargetY=0.329\ttargetLuminance=800\t"
  "luminanceTolerance=2\tdeltaUvTolerance=0.004\tmeasurementFile=C:\\walls\\m.csv\tmeasurementDigest=ab\t"
  "backup=hall\\before-calibration-2027-01-02-150405.txt\tpagesWritten=48\tcompleted=yes\r\n")
wallctl(0 --wall hall\\east.txt --json history)
string(JSON record GET "${printed}" record)
string(JSON measured GET "${printed}" calibrations 0 measurementFile)
if(NOT record STREQUAL "hall\\east.calibrations.txt" OR NOT measured STREQUAL "C:\\walls\\m.csv")
  message(FATAL_ERROR "history of hall\\east.txt:\n${printed}")
endif()
wallctl(0 --wall hall\\east.txt backup --output hall\\before-calibration-2027-01-02-150405.txt)
wallctl(0 --wall hall\\east.txt --yes --json restore --from latest)
string(JSON restored GET "${printed}" file)
if(NOT restored STREQUAL "hall\\before-calibration-2027-01-02-150405.txt")
  message(FATAL_ERROR "restore --from latest took ${restored}")
endif()
wallctl(0 --wall hall\\east.txt measure --noise 0 --output hall\\now.csv)
wallctl(5 --wall hall\\east.txt verify --measurements hall\\now.csv)
if(NOT said MATCHES "measured out of tolerance: verified 2 cabinets from hall\\\\now.csv")
  message(FATAL_ERROR "verify of a wall brighter than its target:\n${said}")
endif()
wallctl(0 --wall hall\\east.txt --json pattern green)
string(JSON generator GET "${printed}" generator)
if(NOT generator)
  message(FATAL_ERROR "pattern green:\n${printed}")
endif()
wallctl(0 --wall hall\\east.txt pattern off)
