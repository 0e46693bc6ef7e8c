# Building for the web with Debian's emscripten (package emscripten):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake. `make web` does this in build-web/.
#
# Debian's emscripten keeps its cache of system libraries (libc, libc++, the GL and HTML5
# glue) read-only and frozen. The build folder gets its own configuration instead, with the
# cache in <build>/emscripten/cache, filled on the first link (a minute or two), so a fresh
# machine and an ordinary user can build. The compilers are small wrappers that point the
# real tools at that configuration; node must find Debian's acorn (node-acorn), which a
# node from elsewhere does not look for.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(EMSCRIPTEN TRUE)

# Try-compile projects run this file again in a folder of their own: they reuse the tools
# of the main build.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DOF_WEB_TOOL_DIR)
if(NOT DOF_WEB_TOOL_DIR)
  set(DOF_WEB_TOOL_DIR ${CMAKE_BINARY_DIR}/emscripten)
endif()
set(DOF_WEB_TOOL_DIR ${DOF_WEB_TOOL_DIR} CACHE INTERNAL "emscripten wrappers and cache")

find_program(DOF_EMCC emcc REQUIRED)
find_program(DOF_NODE NAMES nodejs node REQUIRED)
if(NOT EXISTS ${DOF_WEB_TOOL_DIR}/config)
  # The tools' own names in their folder (Debian's are links to one wrapper that looks at
  # the name it was called by); the default configuration beside the real emcc.
  get_filename_component(_dof_em_bin ${DOF_EMCC} DIRECTORY)
  get_filename_component(_dof_em_root ${DOF_EMCC} REALPATH)
  get_filename_component(_dof_em_root ${_dof_em_root} DIRECTORY)
  set(_dof_config "")
  if(EXISTS ${_dof_em_root}/.emscripten)
    file(READ ${_dof_em_root}/.emscripten _dof_config)
  endif()
  file(MAKE_DIRECTORY ${DOF_WEB_TOOL_DIR}/cache)
  file(WRITE ${DOF_WEB_TOOL_DIR}/config "${_dof_config}
# This build's own settings (cmake/emscripten.cmake).
NODE_JS = '${DOF_NODE}'
CACHE = '${DOF_WEB_TOOL_DIR}/cache'
FROZEN_CACHE = False
")
  foreach(tool emcc em++ emar emranlib)
    file(WRITE ${DOF_WEB_TOOL_DIR}/${tool} "#!/bin/sh
EM_CONFIG='${DOF_WEB_TOOL_DIR}/config' NODE_PATH=\"/usr/share/nodejs\${NODE_PATH:+:\$NODE_PATH}\" exec '${_dof_em_bin}/${tool}' \"\$@\"
")
    file(CHMOD ${DOF_WEB_TOOL_DIR}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endif()

set(CMAKE_C_COMPILER ${DOF_WEB_TOOL_DIR}/emcc)
set(CMAKE_CXX_COMPILER ${DOF_WEB_TOOL_DIR}/em++)
set(CMAKE_AR ${DOF_WEB_TOOL_DIR}/emar CACHE FILEPATH "")
set(CMAKE_RANLIB ${DOF_WEB_TOOL_DIR}/emranlib CACHE FILEPATH "")
set(CMAKE_EXECUTABLE_SUFFIX .js)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
