# Helpers shared by every module, test suite, benchmark and tool.
#
# Each module folder builds one static library named after the folder. Classes
# register themselves with the class registry through static records, which a
# linker drops from a static library when nothing references their object
# file; so every module is linked into executables as a whole archive.
# Modules therefore must not depend on each other in a cycle.

set_property(GLOBAL PROPERTY ENGINE_MODULES "")
set(ENGINE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# _engine_closure(<out> modules...): the modules and everything they depend on.
function(_engine_closure out)
  set(result "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending module)
    if(NOT module IN_LIST result)
      list(APPEND result ${module})
      get_property(deps GLOBAL PROPERTY ENGINE_MODULE_DEPS_${module})
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# _engine_top_modules(<out> modules...): drops every module that another one of
# the list already depends on. A whole archive named before a module that
# depends on it would otherwise appear twice on the link line.
function(_engine_top_modules out)
  set(tops "")
  foreach(module IN LISTS ARGN)
    set(covered FALSE)
    foreach(other IN LISTS ARGN)
      if(NOT other STREQUAL module)
        get_property(deps GLOBAL PROPERTY ENGINE_MODULE_DEPS_${other})
        _engine_closure(reach ${deps})
        if(module IN_LIST reach)
          set(covered TRUE)
        endif()
      endif()
    endforeach()
    if(NOT covered AND NOT module IN_LIST tops)
      list(APPEND tops ${module})
    endif()
  endforeach()
  set(${out} ${tops} PARENT_SCOPE)
endfunction()

# engine_module(<name> [EXTRA_SOURCES files...] [EXCLUDE files...]
#               [DEPS modules...] [LIBS libs...])
# Builds every .cpp of the calling folder (less EXCLUDE, plus EXTRA_SOURCES)
# into <name>.
function(engine_module name)
  cmake_parse_arguments(M "" "" "EXTRA_SOURCES;EXCLUDE;DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources} ${M_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY ENGINE_MODULE_DEPS_${name} ${M_DEPS})
  _engine_top_modules(M_DEPS ${M_DEPS})
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  if(M_LIBS)
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ENGINE_MODULES ${name})
endfunction()

# engine_link(<target> modules...): links whole modules into an executable.
function(engine_link target)
  _engine_top_modules(modules ${ARGN})
  foreach(dep IN LISTS modules)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
endfunction()

# engine_test(<module> [TARGET name] [DEPS modules...] [LIBS libs...]
#             [SERIAL sources...] [SOURCES files...] [ENVIRONMENT vars...]
#             [LABELS labels...] [COST seconds])
# One GoogleTest binary per module from every .cpp of tests/<module>/, labelled
# with the module name so `ctest -L <module>` runs just that module. SERIAL
# sources go to a second binary whose tests run alone: they share something
# global with every other test, such as the display server's pointer.
# SOURCES (names in the calling folder) replace the folder's .cpp files, for a
# folder that builds several binaries. ENVIRONMENT (NAME=value entries) is set
# for every test registered, and LABELS are added to the module's label.
# COST (about the seconds one test takes) lets CTest start the binary's tests
# before the short ones when it has no times of an earlier run (a fresh
# clone), so that no long test starts last and runs alone.
# engine_discover_tests(<target> [<test property> <value>...])
# Adds the GoogleTest cases of <target> to CTest once it is built: one test a
# case, or, with ENGINE_TESTS_BY_SUITE (the sanitizer build of the test
# command), one test a suite whose cases run in one process. A process of a
# sanitizer build costs a few tenths of a second of processor time to start
# and to check for leaks at its end, more than most cases themselves; the
# cases of a suite still run, and report, each on its own (the test's output
# names them). Executables whose cases each build a whole game pass BY_CASE
# to engine_test: their cases are long enough to run side by side.
function(engine_discover_tests target)
  set(properties ${ARGN})
  if(NOT ENGINE_TESTS_BY_SUITE)
    set(discovered_properties)
    if(properties)
      set(discovered_properties PROPERTIES ${properties})
    endif()
    gtest_discover_tests(${target}
      TEST_LIST ${target}_TESTS
      ${discovered_properties}
      DISCOVERY_TIMEOUT 60)
    return()
  endif()
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D TARGET=${target}
            -D OUTPUT=${suites_file} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${ENGINE_CMAKE_DIR}/EngineSuiteTests.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(assignments "")
  if(properties)
    set(assignments "set_tests_properties(\${${target}_TESTS} PROPERTIES ${properties})\n")
  endif()
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "  ${assignments}"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(engine_test module)
  cmake_parse_arguments(T "BY_CASE" "TARGET;COST" "DEPS;LIBS;SERIAL;SOURCES;ENVIRONMENT;LABELS" ${ARGN})
  if(T_SOURCES)
    set(sources)
    foreach(file IN LISTS T_SOURCES)
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(target test_${module})
  if(T_TARGET)
    set(target ${T_TARGET})
  endif()
  if(T_BY_CASE)
    set(ENGINE_TESTS_BY_SUITE OFF)
  endif()
  set(serial_sources)
  foreach(file IN LISTS T_SERIAL)
    list(APPEND serial_sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(serial_sources)
    list(REMOVE_ITEM sources ${serial_sources})
  endif()
  _engine_test_binary(${target} "${sources}" "${T_DEPS}" "${T_LIBS}" "${module};${T_LABELS}"
    "${T_ENVIRONMENT}" "" "${T_COST}")
  if(serial_sources)
    _engine_test_binary(${target}_serial "${serial_sources}" "${T_DEPS}" "${T_LIBS}" "${module};${T_LABELS}"
      "${T_ENVIRONMENT}" "RUN_SERIAL;TRUE" "${T_COST}")
  endif()
endfunction()

# The labels and the environment are lists, which the discovered tests'
# PROPERTIES cannot carry (they arrive flattened): a script of our own, run by
# CTest after the discovered tests are added, sets them on every test of the
# binary.
# An eighth argument is the tests' COST.
function(_engine_test_binary target sources deps libs labels environment properties)
  set(cost "")
  if(ARGC GREATER 7)
    set(cost "${ARGV7}")
  endif()
  add_executable(${target} ${sources})
  engine_link(${target} ${deps})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${libs})
  # The source folder and the tests' data folder, for the programs whose
  # files name them.
  foreach(source IN LISTS sources)
    file(STRINGS ${source} uses REGEX "ENGINE_SOURCE_DIR|ENGINE_TEST_DATA_DIR")
    if(uses)
      engine_build_paths(${target}
        ENGINE_SOURCE_DIR "${CMAKE_SOURCE_DIR}"
        ENGINE_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/data")
      break()
    endif()
  endforeach()
  engine_discover_tests(${target} ${properties})
  list(REMOVE_ITEM labels "")
  set(assignments "LABELS [==[${labels}]==]")
  if(environment)
    string(APPEND assignments " ENVIRONMENT [==[${environment}]==]")
  endif()
  if(cost)
    string(APPEND assignments " COST ${cost}")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${script} "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ${assignments})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# engine_test_suite_cost(<target> <seconds> <suite>...)
# The COST of the named GoogleTest suites of <target> (a suite's tests, or the
# one test of the suite with ENGINE_TESTS_BY_SUITE), for the few suites far
# longer than the rest of their binary: those that start whole game runs as
# processes. Without it a fresh clone's CTest starts them late, in the order
# they are declared, and the run ends with them alone on an idle machine.
function(engine_test_suite_cost target seconds)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_costs.cmake)
  set(suites "")
  foreach(suite IN LISTS ARGN)
    string(APPEND suites " [==[${suite}.]==]")
  endforeach()
  file(WRITE ${script}
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  foreach(prefix IN ITEMS${suites})\n"
    "    string(FIND \"\${test}\" \"\${prefix}\" at)\n"
    "    if(at EQUAL 0)\n"
    "      set_tests_properties(\"\${test}\" PROPERTIES COST ${seconds})\n"
    "    endif()\n"
    "  endforeach()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# engine_build_paths(<target> <NAME> <path> [<NAME> <path> ...])
# Paths of this build (folders, programs; generator expressions allowed) for
# a test or benchmark program to read: NAME is defined on its files as a call
# that returns the path (`BuildPaths::Get("NAME")`, tests/support/BuildPaths.h),
# and the paths themselves go to one small file written for the program. On
# every file's command line they would make each clone's compile of it
# different from every other's, and the compiler cache could share none of it.
function(engine_build_paths target)
  get_property(started TARGET ${target} PROPERTY ENGINE_BUILD_PATHS SET)
  if(NOT started)
    set_property(TARGET ${target} PROPERTY ENGINE_BUILD_PATHS "")
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp)
    target_sources(${target} PRIVATE ${file})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    # Written once every path of the folder's CMakeLists is known.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _engine_write_build_paths [[${target}]] [[${file}]])")
  endif()
  set(rest ${ARGN})
  list(LENGTH rest count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "engine_build_paths(${target}): a NAME without its path")
  endif()
  while(count GREATER 1)
    list(POP_FRONT rest name path)
    set_property(TARGET ${target} APPEND PROPERTY ENGINE_BUILD_PATHS "${name}=${path}")
    target_compile_definitions(${target} PRIVATE "${name}=BuildPaths::Get(\"${name}\")")
    list(LENGTH rest count)
  endwhile()
endfunction()

function(_engine_write_build_paths target file)
  get_target_property(paths ${target} ENGINE_BUILD_PATHS)
  set(entries "")
  foreach(entry IN LISTS paths)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${entry}" ${at} -1 path)
    string(APPEND entries "        {\"${name}\", R\"__(${path})__\"},\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT
"// Written by the build: the paths of this build that the program reads.
#include \"BuildPaths.h\"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BuildPaths {

const char* Get(const char* name) {
    static const struct {
        const char* name;
        const char* path;
    } paths[] = {
${entries}    };
    for (const auto& entry : paths)
        if (std::strcmp(entry.name, name) == 0) return entry.path;
    std::fprintf(stderr, \"the build gave no path named %s\\n\", name);
    std::abort();
}

}  // namespace BuildPaths
")
endfunction()
