# Run by ctest before the tests (from a test program's include file): lists the tests of program EXE and
# writes OUT, which adds one ctest test per group of tests that run in one process: the tests of one suite,
# up to GROUP of them together, and alone each test that cmake/test_costs.cmake names as long by its own
# name (a sweep, say), so that those run side by side. A test program starts slowly under a sanitizer, and
# most tests are short.
# LABEL labels the tests; WORKDIR is where they run.
execute_process(COMMAND "${EXE}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc
  TIMEOUT 120 WORKING_DIRECTORY "${WORKDIR}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/test_costs.cmake)

# Sets COST to the cost of the test NAME from the table, 0 when it is not there.
macro(_cost name)
  trelvane_test_lookup(cost "${name}" TRELVANE_TEST_COSTS)
endmacro()

set(script "")
set(suite "")
set(group "")
set(count 0)
set(part 0)

# Adds the group gathered so far as one ctest test.
macro(_flush)
  if(count GREATER 0)
    if(part EQUAL 0)
      set(name "${suite}")
    else()
      set(name "${suite}#${part}")
    endif()
    _cost("${name}")
    string(APPEND script "add_test([=[${name}]=] [==[${EXE}]==] [==[--gtest_filter=${group}]==])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES LABELS ${LABEL} WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " COST ${cost} TIMEOUT ${TRELVANE_TEST_TIMEOUT})\n")
    math(EXPR part "${part} + 1")
    set(group "")
    set(count 0)
  endif()
endmacro()

# The comments (a parameter's value, a type) go first: they may hold characters a CMake list treats apart.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)$")
    set(test "${CMAKE_MATCH_1}")
    # Disabled by its name or its suite's (a parameterized suite whose instantiation's name is disabled).
    if(test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${suite}.${test}")
    _cost("${name}")
    if(cost GREATER 0)
      # Alone, by its full name; a skipped test is reported as skipped.
      trelvane_test_lookup(processors "${name}" TRELVANE_TEST_PROCESSORS)
      set(more "")
      if(processors GREATER 1)
        set(more " PROCESSORS ${processors}")
      endif()
      string(APPEND script "add_test([=[${name}]=] [==[${EXE}]==] [==[--gtest_filter=${name}]==])\n"
        "set_tests_properties([=[${name}]=] PROPERTIES LABELS ${LABEL} WORKING_DIRECTORY [==[${WORKDIR}]==]"
        " COST ${cost}${more} TIMEOUT ${TRELVANE_TEST_TIMEOUT} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
      continue()
    endif()
    if(count GREATER_EQUAL GROUP)
      _flush()
    endif()
    if(count GREATER 0)
      string(APPEND group ":")
    endif()
    string(APPEND group "${suite}.${test}")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(next "${CMAKE_MATCH_1}") # before the flush, whose patterns match anew
    _flush()
    set(suite "${next}")
    set(part 0)
  endif()
endforeach()
_flush()
file(WRITE "${OUT}" "${script}")
