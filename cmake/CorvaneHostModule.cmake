# corvane_host_module(<name> DEPENDS <targets...>)
# Builds host/<name>/*.cpp into the static library corvane_host_<name>, with moc run over its
# Qt classes. A folder without sources yet becomes an interface library.
function(corvane_host_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/host/${name}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(corvane_host_${name} STATIC ${sources})
    set_target_properties(corvane_host_${name} PROPERTIES AUTOMOC ON)
    target_include_directories(corvane_host_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(corvane_host_${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(corvane_host_${name} INTERFACE)
    target_include_directories(corvane_host_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(corvane_host_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# corvane_host_test_suite(<name> <dir> DEPENDS <targets...> [GUI | DESKTOP])
# Builds tests/<dir>/*.cpp (recursively) into one GoogleTest program labelled "host", with the
# host test support and a main that runs the tests inside a Qt application (a widget
# application on the offscreen platform for GUI; for DESKTOP, on the test X server when the
# test services run and offscreen otherwise; else a core application). The tests of DESKTOP
# programs never run at the same time as each other.
function(corvane_host_test_suite name dir)
  cmake_parse_arguments(ARG "GUI;DESKTOP" "" "DEPENDS" ${ARGN})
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
  # Tests on the shared test display (keyboard focus, clipboard, selections) take turns.
  set(properties LABELS host)
  if(ARG_DESKTOP)
    list(APPEND properties RESOURCE_LOCK test_display)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
