# Run with `cmake -P` after a test executable is linked: lists its GoogleTest
# cases and writes OUTPUT, a CTest file that adds one test per suite (the
# suite's cases run in one process: --gtest_filter=<suite>.*), named
# "<suite>.* (<target>)", with the suite's number of cases as its COST so that
# the larger suites start first, and `<target>_TESTS` naming them all.
#   EXECUTABLE  the test executable
#   TARGET      its target name
#   OUTPUT      the file to write
#   WORKDIR     where the tests run
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# A suite's line is its name and a dot (typed suites add "  # TypeParam = ...");
# each case follows on a line of its own, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    endif()
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endif()
endforeach()

set(content "")
set(names "")
foreach(suite IN LISTS suites)
  if(cases_${suite} EQUAL 0)
    continue()
  endif()
  set(name "${suite}.* (${TARGET})")
  string(APPEND content
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] COST ${cases_${suite}})\n")
  string(APPEND names " [==[${name}]==]")
endforeach()
string(APPEND content "set(${TARGET}_TESTS${names})\n")
file(WRITE "${OUTPUT}" "${content}")
