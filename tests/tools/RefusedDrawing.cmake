# A drawing slvhost must refuse: exit status 1 and a message on standard error.
#   cmake -DSLVHOST=... -DDRAWING=... -DEXPECT=regex -P RefusedDrawing.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${SLVHOST}" call "${DRAWING}" Check_SLV_Export_8
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "slvhost ended with \"${status}\", expected 1:\n${out}\n${err}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "slvhost's message does not match \"${EXPECT}\":\n${err}")
endif()
