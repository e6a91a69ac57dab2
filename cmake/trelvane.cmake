# Helpers that turn each folder into one library and each tests/ folder into test programs.

# trelvane_target(OUT LAYER): the CMake target of a layer; a room inside a folder ("vornt/base") is the
# target vornt_base.
function(trelvane_target out layer)
  string(REPLACE "/" "_" target ${layer})
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# trelvane_present_libs(OUT LIBS...): the targets of LIBS without the project's libraries whose folder does not
# exist yet.
function(trelvane_present_libs out)
  set(kept)
  foreach(lib ${ARGN})
    list(FIND TRELVANE_LAYERS ${lib} at)
    if(at EQUAL -1)
      list(APPEND kept ${lib})
    else()
      trelvane_target(target ${lib})
      if(TARGET ${target})
        list(APPEND kept ${target})
      endif()
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# trelvane_library(NAME DEPS...): every .cpp under NAME/ except its tests/ and the rooms inside it (folders
# that are layers of their own) becomes library NAME; a folder whose files all sit in its rooms becomes an
# interface library that stands for them all. A file NAME/<prog>_main.cpp becomes the program <prog>, linked
# with the library. Nothing is declared while the folder does not exist. NAME may depend only on libraries
# before it in TRELVANE_LAYERS.
function(trelvane_library name)
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${name})
    return()
  endif()
  list(FIND TRELVANE_LAYERS ${name} self)
  if(self EQUAL -1)
    message(FATAL_ERROR "library ${name} has no place in TRELVANE_LAYERS")
  endif()
  foreach(dep ${ARGN})
    list(FIND TRELVANE_LAYERS ${dep} at)
    if(at GREATER_EQUAL self)
      message(FATAL_ERROR "library ${name} may not depend on ${dep}, which is not below it in TRELVANE_LAYERS")
    endif()
  endforeach()
  trelvane_target(lib ${name})
  trelvane_present_libs(deps ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/${name}/(.*/)?tests/")
  list(FILTER srcs EXCLUDE REGEX "/testsupport/test_main\\.cpp$") # the test programs' entry (trelvane_tests)
  foreach(room ${TRELVANE_LAYERS})
    if(room MATCHES "^${name}/")
      list(FILTER srcs EXCLUDE REGEX "/${room}/")
    endif()
  endforeach()
  set(mains ${srcs})
  list(FILTER mains INCLUDE REGEX "_main\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(srcs)
    add_library(${lib} STATIC ${srcs})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${deps})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${deps})
  endif()
  foreach(m ${mains})
    get_filename_component(prog ${m} NAME_WE)
    string(REGEX REPLACE "_main$" "" prog ${prog})
    add_executable(${prog} ${m})
    target_link_libraries(${prog} PRIVATE ${lib})
  endforeach()
endfunction()

# trelvane_test_pch(): one precompiled header of the test framework and the standard headers tests
# use most, built once and reused by every test program (it must see the same flags as they do). GCC's
# only: clang's precompiled header holds the absolute paths of the folder it was built in, so that in a
# fresh clone elsewhere every test file that reads it would miss the compiler cache.
function(trelvane_test_pch)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/test_pch.cpp "// Anchor of the tests' shared precompiled header.\n")
  add_library(test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch.cpp)
  target_link_libraries(test_pch PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(test_pch PRIVATE ${CMAKE_SOURCE_DIR})
  trelvane_test_definitions(test_pch)
  target_precompile_headers(test_pch PRIVATE <testsupport/test_pch.h>)
endfunction()

# Flags every test program shares with the precompiled header, its optimization (TRELVANE_TEST_OPT) among
# them. GCC 12 forgets that the standard headers inside a precompiled header are system headers and then
# reports its known false array-bounds and string-overread findings in std::string's inlined copies; tests
# run under AddressSanitizer in CI instead. Test files compile as files included by their batch, where GCC warns of
# fixtures in an anonymous namespace that a test's class derives from.
function(trelvane_test_definitions target)
  target_compile_options(${target} PRIVATE ${TRELVANE_TEST_OPT})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow
      -Wno-subobject-linkage)
  endif()
endfunction()

# trelvane_test_batches(OUT NAME SRCS...): the test files SRCS in batches of TRELVANE_TEST_BATCH (0: one
# batch), each a file NAME_batch_<n>.cpp of the build that includes its files by their path from the source
# folder: the test framework's headers are then read once per batch, not once per file, and a fresh clone
# elsewhere still compiles the same text, so that the compiler cache hits. A batch file is rewritten only
# when its list changes.
function(trelvane_test_batches out name)
  set(size ${TRELVANE_TEST_BATCH})
  list(LENGTH ARGN count)
  if(size LESS_EQUAL 0)
    set(size ${count})
  endif()
  set(batches)
  set(text "")
  set(at 0)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR at "${at} + 1")
    math(EXPR in "${at} % ${size}")
    if(in EQUAL 0 OR at EQUAL count)
      list(LENGTH batches n)
      set(file ${CMAKE_BINARY_DIR}/test_batches/${name}_batch_${n}.cpp)
      file(WRITE ${file}.new "// Test files compiled together; written by the build.\n${text}")
      configure_file(${file}.new ${file} COPYONLY)
      list(APPEND batches ${file})
      set(text "")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# The shuffle seeds of the unit programs' whole runs (trelvane_add_whole_tests).
set(TRELVANE_WHOLE_SEEDS 1 2 3 5 42)

# trelvane_add_whole_tests(EXE LABEL): program EXE run whole in one process, in its own order and shuffled
# with each of TRELVANE_WHOLE_SEEDS (ctest tests EXE_whole and EXE_whole_seed<N>), so that a test that
# depends on the tests run before it, or leaves state that breaks a later one, fails in CI. Their cost is
# the line "_whole" of cmake/test_costs.cmake, so that they start early.
function(trelvane_add_whole_tests exe label)
  include(${CMAKE_SOURCE_DIR}/cmake/test_costs.cmake)
  trelvane_test_lookup(cost "${exe}_whole" TRELVANE_TEST_COSTS)
  add_test(NAME ${exe}_whole COMMAND ${exe})
  set(names ${exe}_whole)
  foreach(seed ${TRELVANE_WHOLE_SEEDS})
    add_test(NAME ${exe}_whole_seed${seed} COMMAND ${exe} --gtest_shuffle --gtest_random_seed=${seed})
    list(APPEND names ${exe}_whole_seed${seed})
  endforeach()
  set_tests_properties(${names} PROPERTIES LABELS "${label};whole" COST ${cost}
    TIMEOUT ${TRELVANE_TEST_TIMEOUT} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# trelvane_add_tests(EXE LABEL): the tests of program EXE for ctest, listed when ctest starts (and again
# after EXE was rebuilt): grouped, a suite's tests in one process (cmake/test_groups.cmake), or each test
# alone with TRELVANE_TEST_EACH; a unit program also whole (trelvane_add_whole_tests).
function(trelvane_add_tests exe label)
  if(label STREQUAL "unit")
    trelvane_add_whole_tests(${exe} ${label})
  endif()
  if(TRELVANE_TEST_EACH)
    include(${CMAKE_SOURCE_DIR}/cmake/test_costs.cmake)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} TIMEOUT ${TRELVANE_TEST_TIMEOUT}
      DISCOVERY_TIMEOUT 60)
    return()
  endif()
  set(groups ${CMAKE_CURRENT_BINARY_DIR}/${exe}_groups.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${exe}_tests.cmake)
  file(GENERATE OUTPUT ${include} CONTENT "\
set(EXE [==[$<TARGET_FILE:${exe}>]==])
set(OUT [==[${groups}]==])
if(NOT EXISTS \"\${EXE}\")
  # Not built: one test that says so, and the other programs' tests still run.
  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)
  return()
elseif(NOT EXISTS \"\${OUT}\" OR \"\${EXE}\" IS_NEWER_THAN \"\${OUT}\" OR
       [==[${CMAKE_SOURCE_DIR}/cmake/test_costs.cmake]==] IS_NEWER_THAN \"\${OUT}\")
  set(LABEL ${label})
  set(GROUP 16)
  set(WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  include([==[${CMAKE_SOURCE_DIR}/cmake/test_groups.cmake]==])
endif()
include(\"\${OUT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# trelvane_tests(DIR): DIR/tests/*.cpp -> DIR_unit, DIR/tests/integration/*.cpp -> DIR_integration,
# DIR/tests/e2e/*.cpp -> DIR_e2e; each linked with DIR's library (or the cabinet's objects), the libraries
# named in DIR_TESTS_LINK, testsupport, and the entry that runs the tests on a low stack.
function(trelvane_tests dir)
  if(NOT TARGET trelvane_test_main)
    add_library(trelvane_test_main OBJECT ${CMAKE_SOURCE_DIR}/testsupport/test_main.cpp)
    target_link_libraries(trelvane_test_main PRIVATE platform GTest::gtest GTest::gmock)
  endif()
  trelvane_present_libs(extra ${${dir}_TESTS_LINK})
  foreach(kind unit integration e2e)
    if(kind STREQUAL "unit")
      file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
    else()
      file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/${kind}/*.cpp)
    endif()
    if(srcs)
      set(exe ${dir}_${kind})
      trelvane_test_batches(batches ${exe} ${srcs})
      add_executable(${exe} ${batches})
      if(dir STREQUAL "cabinet")
        target_link_libraries(${exe} PRIVATE trelvane_test_main cabinet_core testsupport GTest::gtest GTest::gmock)
        add_dependencies(${exe} cabinet)
        if(TARGET linkbot)
          add_dependencies(${exe} linkbot) # a linked cabinet's peer that joins a race and sends no frame
        endif()
      else()
        target_link_libraries(${exe} PRIVATE trelvane_test_main ${dir} ${extra} testsupport GTest::gtest
          GTest::gmock)
      endif()
      trelvane_test_definitions(${exe})
      if(TARGET test_pch)
        target_precompile_headers(${exe} REUSE_FROM test_pch)
      endif()
      trelvane_add_tests(${exe} ${kind})
    endif()
  endforeach()
endfunction()
