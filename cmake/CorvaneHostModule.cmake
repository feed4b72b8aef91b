# corvane_host_module(<name> [OWN_PRECOMPILED] [PUBLIC <targets...>] [PRIVATE <targets...>])
# Builds host/<name>/*.cpp except main.cpp into the static library corvane_host_<name>, with
# moc run over its Qt classes and the host's precompiled headers (its own with OWN_PRECOMPILED,
# see corvane_precompile_headers). It links Qt and QCoro (CORVANE_QT_LIBS) and the modules and
# libraries listed, which the layering test checks as it does corvane_module's. A folder
# without sources yet becomes an interface library.
function(corvane_host_module name)
  cmake_parse_arguments(ARG "OWN_PRECOMPILED" "" "" ${ARGN})
  set(precompiled host)
  if(ARG_OWN_PRECOMPILED)
    list(APPEND precompiled OWN)
  endif()
  corvane_module(host_${name} FOLDER host/${name} PRECOMPILED ${precompiled} ${ARG_UNPARSED_ARGUMENTS})
  get_target_property(type corvane_host_${name} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_target_properties(corvane_host_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(corvane_host_${name} PUBLIC ${CORVANE_QT_LIBS})
  else()
    target_link_libraries(corvane_host_${name} INTERFACE ${CORVANE_QT_LIBS})
  endif()
endfunction()

# corvane_host_test_suite(<name> <dir> DEPENDS <targets...> [GUI | DESKTOP] [LOCK <resource>]
#                         [OWN_PRECOMPILED])
# Builds tests/<dir>/*.cpp (recursively) into one GoogleTest program labelled "host", with the
# host tests' precompiled headers (its own with OWN_PRECOMPILED), the host test support and a
# main that runs the tests inside a Qt application (a widget application on the offscreen
# platform for GUI; for DESKTOP, on the test X server when the test services run and offscreen
# otherwise; else a core application). Each test of a DESKTOP program takes a display of the
# test services' pool for itself (see DesktopTestMain.cpp); the tests of programs that name the
# same LOCK never run at the same time.
function(corvane_host_test_suite name dir)
  cmake_parse_arguments(ARG "GUI;DESKTOP;OWN_PRECOMPILED" "LOCK" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  if(ARG_DESKTOP)
    set(test_main corvane_host_desktop_test_main)
  elseif(ARG_GUI)
    set(test_main corvane_host_gui_test_main)
  else()
    set(test_main corvane_host_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} ${test_main} corvane_host_test_support
    GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE CORVANE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(ARG_OWN_PRECOMPILED)
    corvane_precompile_headers(${name} host_tests OWN)
  else()
    corvane_precompile_headers(${name} host_tests)
  endif()
  set(properties LABELS host)
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  corvane_add_gtest_program(${name} ${properties})
endfunction()
