# The web build, included by the top-level CMakeLists.txt when building with
# cmake/emscripten.cmake: the libraries of src/ with the web platform (src/platform/web) and
# the GL ES layer of the render library, and dof as dof.js and dof.wasm in <build>/dist
# beside the page (web/index.html) and the data tree, packed into dof.data. The data tree
# is the one the Linux build makes (DOF_WEB_DATA, by default build/demo): the tools stay
# native.
set(DOF_WEB_DATA ${PROJECT_SOURCE_DIR}/build/demo CACHE PATH "The data tree made by the Linux build")
set(DOF_WEB_DIST ${CMAKE_BINARY_DIR}/dist)

add_compile_options(-O2)
# The image writer's one header comes from the build machine (Debian's libstb-dev), which a
# generic target system does not search.
find_path(STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include PATH_SUFFIXES stb
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_subdirectory(${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)

# The main loop stays the desktop's own loop: asyncify lets swapBuffers wait for the
# browser's next animation frame in the middle of it.
target_link_options(dof PRIVATE
  -O2
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','allocateUTF8','HEAP32']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_dofWebToggleFullscreen']"
  "SHELL:--preload-file ${DOF_WEB_DATA}@/demo"
  # The Linux program lives in the data tree's working folder; the page has its own.
  "SHELL:--exclude-file ${DOF_WEB_DATA}/Dof/dof"
  "SHELL:--preload-file ${DOF_WEB_DATA}/Flights/flight.path@/demo/Dof/flight.path"
)
set_target_properties(dof PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DOF_WEB_DIST} SUFFIX .js)
# dof.data is packed at the link: a changed data file (the Linux build made it again) links
# again.
file(GLOB_RECURSE _dof_web_data_files CONFIGURE_DEPENDS ${DOF_WEB_DATA}/*)
list(REMOVE_ITEM _dof_web_data_files ${DOF_WEB_DATA}/Dof/dof)
set_property(TARGET dof APPEND PROPERTY LINK_DEPENDS ${_dof_web_data_files})
add_custom_target(web_page
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html
          ${DOF_WEB_DIST}/index.html)
add_dependencies(dof web_page)

# The platform contract against the web backend (make test-web runs it in headless
# Chromium): GoogleTest built from the sources of Debian's googletest package, as for the
# Windows build, without threads.
set(DOF_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${DOF_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()
add_executable(web_platform_contract EXCLUDE_FROM_ALL
  ${PROJECT_SOURCE_DIR}/tests/unit/platform/platform_contract.cpp
  ${PROJECT_SOURCE_DIR}/tests/web/web_platform_contract.cpp)
target_include_directories(web_platform_contract PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/platform)
target_link_libraries(web_platform_contract PRIVATE platform GTest::gtest GTest::gtest_main)
target_link_options(web_platform_contract PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sASYNCIFY -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(web_platform_contract PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/contract SUFFIX .js)
add_custom_command(TARGET web_platform_contract POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/tests/web/contract.html
          ${CMAKE_BINARY_DIR}/contract/contract.html)
