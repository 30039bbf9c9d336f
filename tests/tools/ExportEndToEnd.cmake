# One export through the command-line host, checked with slvdump:
#   cmake -DSLVHOST=... -DSLVDUMP=... -DDRAWING=... -DWORK=dir [-DUPDATE_HIDDEN_LAYER=name]
#         -DEXPECT="points=12;faces=7;..." [-DALERT=text] -P ExportEndToEnd.cmake
# Exports DRAWING as a new scene into WORK. With UPDATE_HIDDEN_LAYER, the
# drawing as the export left it, with that layer hidden, is exported again as
# an update of the scene. Then compares slvdump --summary with EXPECT. With
# ALERT, the export must show exactly one alert, and it must hold that text.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(scene "${WORK}/scene.slv")

function(run_export what)
  execute_process(COMMAND "${SLVHOST}" call ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: slvhost failed (${status}):\n${out}\n${err}")
  endif()
  if(NOT out STREQUAL "0\n")
    message(FATAL_ERROR "${what}: the export answered \"${out}\", expected 0\n${err}")
  endif()
  # Semicolons in a text would split the list.
  string(REPLACE ";" "," flat "${err}")
  string(REGEX MATCHALL "alert:[^\n]*" alerts "${flat}")
  list(LENGTH alerts shown)
  if(ALERT)
    if(NOT shown EQUAL 1 OR NOT alerts MATCHES "${ALERT}")
      message(FATAL_ERROR "${what}: expected one alert with \"${ALERT}\", the export showed ${shown}:\n${err}")
    endif()
  elseif(shown GREATER 0)
    message(FATAL_ERROR "${what}: the export showed an alert:\n${err}")
  endif()
endfunction()

run_export("new file" "${DRAWING}" SLV_Export_8 true false true false 8 --save-as "${WORK}/scene"
           --save-drawing "${WORK}/after.drawing.json")
if(NOT EXISTS "${scene}")
  message(FATAL_ERROR "new file: no scene at ${scene} (the chosen name gets the extension .slv)")
endif()
if(UPDATE_HIDDEN_LAYER)
  file(READ "${WORK}/after.drawing.json" drawing)
  string(REPLACE "\"name\": \"${UPDATE_HIDDEN_LAYER}\","
                 "\"name\": \"${UPDATE_HIDDEN_LAYER}\", \"visibility\": -1," changed "${drawing}")
  if(changed STREQUAL drawing)
    message(FATAL_ERROR "the saved drawing has no object named ${UPDATE_HIDDEN_LAYER}")
  endif()
  file(WRITE "${WORK}/changed.drawing.json" "${changed}")
  run_export("update" "${WORK}/changed.drawing.json" SLV_Export_8 false false false false 8 --open "${scene}")
endif()

execute_process(COMMAND "${SLVDUMP}" --summary "${scene}"
                RESULT_VARIABLE status OUTPUT_VARIABLE summary ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "slvdump failed (${status}): ${err}")
endif()
if(err MATCHES "warning")
  message(FATAL_ERROR "slvdump warned about the scene:\n${err}")
endif()

set(failures "")
foreach(pair IN LISTS EXPECT)
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 key)
  list(GET kv 1 expected)
  if(summary MATCHES "(^|\n)${key}: ([^\n]*)")
    set(got "${CMAKE_MATCH_2}")
  else()
    set(got "(missing)")
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${key}: ${got}, expected ${expected}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the scene differs from what was expected:\n${failures}slvdump --summary:\n${summary}")
endif()
message(STATUS "${summary}")
