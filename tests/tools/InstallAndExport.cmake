# The installed tree on its own: cmake --install into a prefix, check the
# layout and that every RUNPATH is relative, move the tree elsewhere and
# export from there with ExportEndToEnd.cmake.
#   cmake -DBUILD=dir -DWORK=dir -DDRAWING=... -DEXPECT=... -P InstallAndExport.cmake
cmake_minimum_required(VERSION 3.20)

set(base "${WORK}")
file(REMOVE_RECURSE "${base}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${base}/prefix"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(bundle plugins/SolvaneExport.bundle)
set(programs bin/slvhost bin/slvdump)
set(libraries lib/libslvplatform.so ${bundle}/SolvaneExport.so ${bundle}/Frameworks/libslvkit.so.1)
foreach(file IN LISTS programs libraries ITEMS ${bundle}/Info.json
             "${bundle}/Resources/Solvane_Export_EN/Strings/11000 Error messages.json")
  if(NOT EXISTS "${base}/prefix/${file}")
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
endforeach()

find_program(READELF readelf)
if(READELF)
  foreach(file IN LISTS programs libraries)
    execute_process(COMMAND "${READELF}" -d "${base}/prefix/${file}" OUTPUT_VARIABLE dynamic)
    string(REGEX MATCHALL "(RPATH|RUNPATH)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
    foreach(entry IN LISTS paths)
      string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" dirs "${entry}")
      string(REPLACE ":" ";" dirs "${dirs}")
      foreach(dir IN LISTS dirs)
        if(NOT dir MATCHES "^\\$ORIGIN(/|$)")
          message(FATAL_ERROR "${file}: a search path not relative to $ORIGIN: ${dir}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

# Relative paths must hold wherever the tree lies.
file(RENAME "${base}/prefix" "${base}/moved")
set(SLVHOST "${base}/moved/bin/slvhost")
set(SLVDUMP "${base}/moved/bin/slvdump")
set(WORK "${base}/export")
set(UPDATE_LAYER "")
include("${CMAKE_CURRENT_LIST_DIR}/ExportEndToEnd.cmake")
