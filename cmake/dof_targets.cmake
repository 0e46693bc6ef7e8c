# Helpers that every folder uses to declare its tests, fuzz targets and benchmarks,
# so the labels, time limits and umbrella targets stay the same everywhere.
#
#   dof_unit_test(NAME SOURCES a.cpp ... LIBS lib ...)       label "unit", no display
#   dof_gl_test(NAME SOURCES ... LIBS ...)                   label "gl", own virtual X server
#   dof_fuzz_target(NAME SOURCES ... LIBS ... [RUNS n])   label "fuzz", DOF_FUZZ builds only;
#       seeds in tests/fuzz/corpus/NAME (scripts/fuzz-all uses the same folders)
#   dof_benchmark(NAME SOURCES ... LIBS ...)                 built, never run by ctest
#
# Umbrella targets: unit_tests, fuzz_targets, benchmarks.

if(NOT TARGET GTest::gtest) # the Windows build makes its own from the sources
  find_package(GTest REQUIRED)
endif()
find_package(Threads REQUIRED)

set(DOF_WITH_XVFB ${PROJECT_SOURCE_DIR}/scripts/with-xvfb)

add_custom_target(unit_tests)
add_custom_target(fuzz_targets)
add_custom_target(benchmarks)

function(dof_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
  add_dependencies(unit_tests ${name})
endfunction()

function(dof_gl_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(DOF_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${DOF_WITH_XVFB} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS gl TIMEOUT 900)
endfunction()

function(dof_fuzz_target name)
  cmake_parse_arguments(T "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT DOF_FUZZ)
    return()
  endif()
  if(NOT T_RUNS)
    set(T_RUNS 20000)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
  # A fixed number of runs over a scratch copy of the seed corpus: the committed
  # seeds are never modified by a test run.
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-fuzz ${name} $<TARGET_FILE:${name}> ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name} -runs=${T_RUNS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

function(dof_benchmark name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(DOF_FUZZ OR DOF_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()
