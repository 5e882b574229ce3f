# Helpers that give every target of ours the same warnings and layout.

function(ardela_warnings target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Engine folders must stay free of Qt: a Qt include there fails the configure step.
function(ardela_check_no_qt folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(hits)
      message(FATAL_ERROR "Qt is included in an engine folder: ${f}")
    endif()
  endforeach()
endfunction()

# One static library per engine folder, built from every source of the folder. A folder
# without sources yet gives an interface library so that the link order stays declared.
function(ardela_engine_library name folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  ardela_check_no_qt("${dir}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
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
