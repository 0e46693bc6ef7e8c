# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (packages mingw-w64 and
# g++-mingw-w64-x86-64-posix): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake.
# The posix flavour of the compiler is the one with std::thread. The runtime is linked
# statically, so the programs need no DLL beside them that Windows lacks. Test programs
# run under Wine (scripts/with-wine) as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DOF_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOF_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOF_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DOF_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DOF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(_dof_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_dof_source}/scripts/with-wine)
