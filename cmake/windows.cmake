# The Windows build, included by the top-level CMakeLists.txt when cross-compiling with
# cmake/mingw-w64-x86_64.cmake: the libraries of src/ with the Win32 platform, dof.exe
# (a windowed program, no console), imgconv.exe, and the tests that run under Wine: those
# of tests/unit/foundation and tests/unit/scene as they are, and tests/windows. GoogleTest is built from the sources of Debian's googletest package with the
# cross compiler.
# M_PI and its kin, which glibc gives by default and Windows' math.h only when asked; and
# mingw's own C99 printf family in place of the system's msvcrt one, which knows neither
# %zu nor %lld and formats floating point its own way (the console, demo.log and every
# message then read as on Linux).
add_compile_definitions(_USE_MATH_DEFINES __USE_MINGW_ANSI_STDIO=1)

set(DOF_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${DOF_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own warnings are not ours to mend.
foreach(t gtest gtest_main gmock gmock_main)
  target_compile_options(${t} PRIVATE -w)
endforeach()
# GoogleTest 1.12 names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself.

include(${PROJECT_SOURCE_DIR}/cmake/dof_targets.cmake)

add_subdirectory(${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
set_target_properties(dof PROPERTIES WIN32_EXECUTABLE ON)

add_executable(imgconv ${PROJECT_SOURCE_DIR}/tools/imgconv/imgconv.cpp)
target_link_libraries(imgconv PRIVATE image)
set_target_properties(imgconv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

foreach(dir foundation scene)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/unit/${dir} ${CMAKE_BINARY_DIR}/tests/unit/${dir})
endforeach()
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
