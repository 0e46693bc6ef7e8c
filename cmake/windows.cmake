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

# The console companion: a console program beside dof.exe that runs it and hands its
# output and exit status to the command prompt (tools/dof-cli).
add_executable(dof-cli ${PROJECT_SOURCE_DIR}/tools/dof-cli/dof_cli.cpp)
set_target_properties(dof-cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo/Dof)

add_executable(imgconv ${PROJECT_SOURCE_DIR}/tools/imgconv/imgconv.cpp)
target_link_libraries(imgconv PRIVATE image)
set_target_properties(imgconv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Every program gets the icon, drawn from the Linux build's SVG at the sizes Explorer and
# the title bar use (the 256-pixel one stored as PNG, as Windows takes it), the version
# information of the project's one version (project() in CMakeLists.txt) and the manifest.
find_program(DOF_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(DOF_ICOTOOL icotool REQUIRED)
set(_dof_svg ${PROJECT_SOURCE_DIR}/packaging/ombrix-dof.svg)
set(_dof_resources ${CMAKE_BINARY_DIR}/resources)
set(_dof_pngs)
foreach(size 16 32 48 256)
  set(_png ${_dof_resources}/ombrix-${size}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dof_resources}
    COMMAND ${DOF_RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${_dof_svg}
    DEPENDS ${_dof_svg} VERBATIM)
  list(APPEND _dof_pngs ${_png})
endforeach()
set(DOF_ICON ${_dof_resources}/ombrix.ico)
add_custom_command(OUTPUT ${DOF_ICON}
  COMMAND ${DOF_ICOTOOL} -c -o ${DOF_ICON} ${_dof_resources}/ombrix-16.png
          ${_dof_resources}/ombrix-32.png ${_dof_resources}/ombrix-48.png
          --raw=${_dof_resources}/ombrix-256.png
  DEPENDS ${_dof_pngs} VERBATIM)
add_custom_target(windows_icon DEPENDS ${DOF_ICON})

set(DOF_PRODUCT "Ombrix depth-of-field demo")
set(DOF_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(DOF_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(DOF_MANIFEST ${_dof_resources}/programs.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/dof.manifest ${DOF_MANIFEST} @ONLY)
foreach(program dof dof-cli imgconv)
  set(DOF_PROGRAM ${program})
  if(program STREQUAL "dof")
    set(DOF_DESCRIPTION "${DOF_PRODUCT}")
  elseif(program STREQUAL "dof-cli")
    set(DOF_DESCRIPTION "${DOF_PRODUCT}, for the command prompt")
  else()
    set(DOF_DESCRIPTION "Picture file converter of the ${DOF_PRODUCT}")
  endif()
  set(_rc ${_dof_resources}/${program}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${_rc} @ONLY)
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS "${DOF_ICON};${DOF_MANIFEST}")
  target_sources(${program} PRIVATE ${_rc})
  add_dependencies(${program} windows_icon)
endforeach()

foreach(dir foundation scene)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/unit/${dir} ${CMAKE_BINARY_DIR}/tests/unit/${dir})
endforeach()
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
