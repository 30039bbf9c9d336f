# Layers: who may include whom (docs/layers.md).
#
# Each folder of code is a layer, and each layer has an include root of its
# own in the build tree, build/layers/<folder>/, holding one link, named as
# the folder, to the folder. A target is given the roots of its own folders
# and gets the others' only by linking their libraries, so "host/Host.h" is
# found only where the host may be used and an include across a boundary
# fails to compile. Include spellings stay the path from the source root.
# The source root itself is never an include directory: it would open every
# layer to everyone (slv_check_include_roots refuses it).
#
#   slv_layers(TARGET <PUBLIC|PRIVATE|INTERFACE> FOLDER...)
#   slv_directory_layers(FOLDER...)    for every target of this directory
#   slv_check_include_roots()          after the last add_subdirectory

function(slv_layer_root folder out)
  if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "layers: no folder ${folder} in ${CMAKE_SOURCE_DIR}")
  endif()
  set(root "${CMAKE_BINARY_DIR}/layers/${folder}")
  set(link "${root}/${folder}")
  set(points_at "")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" points_at)
  endif()
  # made again when the source tree has moved
  if(NOT points_at STREQUAL "${CMAKE_SOURCE_DIR}/${folder}")
    file(REMOVE "${link}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(slv_layers target scope)
  foreach(folder IN LISTS ARGN)
    slv_layer_root(${folder} root)
    target_include_directories(${target} ${scope} "${root}")
  endforeach()
endfunction()

function(slv_directory_layers)
  foreach(folder IN LISTS ARGN)
    slv_layer_root(${folder} root)
    include_directories("${root}")
  endforeach()
endfunction()

function(_slv_targets_of dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _slv_targets_of("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(slv_check_include_roots)
  file(REAL_PATH "${CMAKE_SOURCE_DIR}" source_root)
  _slv_targets_of("${CMAKE_SOURCE_DIR}" targets)
  set(bad)
  foreach(target IN LISTS targets)
    foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${prop})
      foreach(dir IN LISTS dirs)
        if(dir AND NOT dir MATCHES "\\$<" AND IS_DIRECTORY "${dir}")
          file(REAL_PATH "${dir}" real)
          if(real STREQUAL source_root)
            list(APPEND bad ${target})
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(bad)
    list(REMOVE_DUPLICATES bad)
    message(FATAL_ERROR "layers: the source root is an include directory of ${bad}; "
                        "give the target its layers with slv_layers() (cmake/Layers.cmake)")
  endif()
endfunction()
