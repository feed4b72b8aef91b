# corvane_module(<name> [FOLDER <folder>] [PRECOMPILED <group> [OWN]] [PUBLIC <targets...>]
#                [PRIVATE <targets...>])
# Builds the sources of <folder> (default core/<name>), its internal/ folder included, into the
# static library corvane_<name>, with the precompiled headers of <group> if one is given (see
# corvane_precompile_headers); a main.cpp is a program's, not the library's. PUBLIC lists the
# modules and libraries that the folder's public headers include, PRIVATE those that only its
# sources and internal headers include; the layering test checks both lists against the
# includes. A folder without sources yet becomes an interface library, so later folders can
# already depend on it.
function(corvane_module name)
  cmake_parse_arguments(ARG "" "FOLDER" "PRECOMPILED;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvane_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}; list links under PUBLIC and PRIVATE")
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER core/${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(corvane_${name} STATIC ${sources})
    target_include_directories(corvane_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(corvane_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    if(ARG_PRECOMPILED)
      corvane_precompile_headers(corvane_${name} ${ARG_PRECOMPILED})
    endif()
  else()
    add_library(corvane_${name} INTERFACE)
    target_include_directories(corvane_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(corvane_${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
  list(JOIN ARG_PUBLIC "," public)
  list(JOIN ARG_PRIVATE "," private)
  set_property(GLOBAL APPEND PROPERTY CORVANE_MODULE_TABLE "${ARG_FOLDER}|corvane_${name}|${public}|${private}")
endfunction()

# corvane_headers_of(<target> <library target>)
# An interface target with the include folders and flags of a library that the program opens
# itself when it first needs it (core/model/SharedLibrary.h), and not the library: the program
# loader then neither loads nor relocates it, nor the libraries it needs, at every start.
function(corvane_headers_of target library)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} INTERFACE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_OPTIONS>)
endfunction()

# Writes every module's folder, target and links, one line each, to corvane_modules.txt in the
# build folder, where the layering test reads them. Runs once the whole project is configured.
function(corvane_write_module_table)
  get_property(table GLOBAL PROPERTY CORVANE_MODULE_TABLE)
  list(JOIN table "\n" text)
  file(WRITE "${PROJECT_BINARY_DIR}/corvane_modules.txt" "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL corvane_write_module_table)

# corvane_test_suite(<name> <dir> LABEL <label> DEPENDS <targets...>)
# Builds tests/<dir>/*.cpp (recursively) into one GoogleTest program whose tests carry <label>,
# with the core tests' precompiled headers.
# Tests run under the C locale with UTF-8, as on servers and in CI, whatever the developer's.
function(corvane_test_suite name dir)
  cmake_parse_arguments(ARG "" "LABEL" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE CORVANE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  corvane_precompile_headers(${name} core_tests)
  # LC_ALL outranks LANG and every LC_ variable.
  corvane_add_gtest_program(${name} LABELS "${ARG_LABEL}" ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8")
endfunction()

# corvane_add_gtest_program(<program> <property> <value> ...)
# Registers the tests of a GoogleTest program with CTest, each with the properties given (one
# value per property: gtest_discover_tests would pass a list's items on as separate arguments).
# With CORVANE_TEST_PER_PROGRAM the whole program is one test, under its own name, with a time
# limit for all its tests together. Each run leaves GoogleTest's report in test-reports/ of the
# build folder, a file of its own (<program>.xml, or <program>/<test>.xml for each test: tests of
# one program run side by side), from which scripts/test gives the skipped tests and why.
function(corvane_add_gtest_program name)
  set(reports "${CMAKE_BINARY_DIR}/test-reports")
  if(CORVANE_TEST_PER_PROGRAM)
    add_test(NAME ${name} COMMAND ${name} "--gtest_output=xml:${reports}/${name}.xml")
    set_tests_properties(${name} PROPERTIES ${ARGN} TIMEOUT 3600)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 XML_OUTPUT_DIR "${reports}/${name}" PROPERTIES ${ARGN})
  endif()
endfunction()
