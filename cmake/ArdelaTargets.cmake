# Helpers that give every target of ours the same warnings and layout.

function(ardela_warnings target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
                                           -Wimplicit-fallthrough -Wshadow -Werror)
endfunction()

# AUTOMOC for a target whose sources are globbed. Under Ninja, CMake 3.25 reruns moc only when a
# file that moc already read or a list file of the directory changes, so a header that a re-glob
# adds got no moc run on an incremental build. The target's file list, rewritten only when it
# changes and included as a list file, makes such a change rerun moc.
#
# moc reads only the target's own sources, none that another target makes, so its run need not
# wait for the libraries the target links (AUTOGEN_ORIGIN_DEPENDS): the windows' units start
# compiling beside the engines', and their tests' beside theirs.
function(ardela_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF)
  get_target_property(files ${target} SOURCES)
  set(listFile "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.cmake")
  file(CONFIGURE OUTPUT "${listFile}" CONTENT "# The files of ${target}: ${files}\n" @ONLY)
  include("${listFile}")
endfunction()

# The engine folders of src/ from the bottom up: each links and includes only itself and the
# folders before it.
set(ARDELA_ENGINE_FOLDERS foundation data session accounting members reports exchange support server)

# An engine folder includes neither Qt nor a folder of src/ above it (a later engine folder, ui,
# app): the configure step fails and names every such include. An include resolves as the
# compiler resolves it: beside the file first (always so for ./ and ../), then from src/.
function(ardela_check_engine_includes folder)
  list(FIND ARDELA_ENGINE_FOLDERS "${folder}" rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${folder} is not an engine folder: ${ARDELA_ENGINE_FOLDERS}")
  endif()
  list(SUBLIST ARDELA_ENGINE_FOLDERS 0 ${rank} allowed)
  list(APPEND allowed "${folder}")
  list(JOIN allowed ", " allowedText)
  list(JOIN ARDELA_ENGINE_FOLDERS " < " order)
  set(root "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${f}")
    get_filename_component(here "${f}" DIRECTORY)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" written "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(included MATCHES "^Q" AND written MATCHES "^<")
        message(SEND_ERROR "${shown} includes ${written}: an engine folder never includes Qt.")
        continue()
      endif()
      if(written MATCHES "^\"" AND (included MATCHES "^\\." OR EXISTS "${here}/${included}"))
        get_filename_component(resolved "${here}/${included}" ABSOLUTE)
      else()
        get_filename_component(resolved "${root}/${included}" ABSOLUTE)
      endif()
      file(RELATIVE_PATH inside "${root}" "${resolved}")
      if(inside MATCHES "^\\.\\./" OR NOT inside MATCHES "^([^/]+)/")
        continue()
      endif()
      set(top "${CMAKE_MATCH_1}")
      if(top IN_LIST allowed)
        continue()
      endif()
      if(top IN_LIST ARDELA_ENGINE_FOLDERS OR IS_DIRECTORY "${root}/${top}")
        message(SEND_ERROR "${shown} includes ${written}, a folder above ${folder}: ${folder} may include "
                           "only ${allowedText} (engine folders from the bottom up: ${order}).")
      endif()
    endforeach()
  endforeach()
endfunction()

# Inside an engine folder, the sub-folders in their order from the bottom up: a file of a
# sub-folder includes only its own sub-folder and those before it, so that the sub-folders build
# on each other without a cycle. The configure step fails on an include that goes up, and on a
# sub-folder that the order does not name. Files directly in the folder are outside the order.
function(ardela_check_subfolder_order folder)
  set(order ${ARGN})
  list(JOIN order " < " orderText)
  set(root "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB children RELATIVE "${root}/${folder}" "${root}/${folder}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${root}/${folder}/${child}" AND NOT child IN_LIST order)
      message(SEND_ERROR "${folder}/${child} is not in the order of the sub-folders of ${folder}: ${orderText}.")
    endif()
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${root}/${folder}/*/*.h" "${root}/${folder}/*/*.cpp")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH inside "${root}/${folder}" "${f}")
    string(REGEX MATCH "^[^/]+" sub "${inside}")
    list(FIND order "${sub}" rank)
    file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${f}")
    get_filename_component(here "${f}" DIRECTORY)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([^\"]+)\"" written "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(included MATCHES "^\\." OR EXISTS "${here}/${included}")
        get_filename_component(resolved "${here}/${included}" ABSOLUTE)
      else()
        get_filename_component(resolved "${root}/${included}" ABSOLUTE)
      endif()
      file(RELATIVE_PATH target "${root}/${folder}" "${resolved}")
      if(NOT target MATCHES "^([^/.][^/]*)/")
        continue()
      endif()
      set(other "${CMAKE_MATCH_1}")
      list(FIND order "${other}" otherRank)
      if(otherRank GREATER rank)
        message(SEND_ERROR "${shown} includes ${written}, a sub-folder above ${folder}/${sub}: the sub-folders "
                           "of ${folder} from the bottom up are ${orderText}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# One static library per engine folder, built from every source of the folder. A folder
# without sources yet gives an interface library so that the link order stays declared.
# COMPONENTS names sub-folders that build as libraries of their own (ardela_component_library),
# left out of the folder's library. SUBFOLDERS gives the order of the sub-folders, checked by
# ardela_check_subfolder_order.
function(ardela_engine_library name folder)
  cmake_parse_arguments(ARG "" "" "LINKS;COMPONENTS;SUBFOLDERS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  ardela_check_engine_includes("${folder}")
  if(ARG_SUBFOLDERS)
    ardela_check_subfolder_order("${folder}" ${ARG_SUBFOLDERS})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(component IN LISTS ARG_COMPONENTS)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${component}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    ardela_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# A component of an engine folder that serves other programs than `ardela` (the server's key
# store, its registry of connected users): a static library of its own from the sub-folder, which
# nothing links into the program. Its includes obey the rule of its engine folder.
function(ardela_component_library name folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  ardela_warnings(${name})
endfunction()
