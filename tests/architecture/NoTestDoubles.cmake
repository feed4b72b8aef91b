# Fails when the program BINARY defines a symbol of a simulated test double (a type named
# Simulated…), which only the test support library (tests/host/support/simulated/) holds.
#   cmake -DNM=<nm> -DBINARY=<program> -P NoTestDoubles.cmake
execute_process(COMMAND "${NM}" --demangle --defined-only --format=just-symbols "${BINARY}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${BINARY}")
endif()
string(REGEX MATCHALL "corvane::Simulated[A-Za-z0-9_]*" doubles "${symbols}")
if(doubles)
  list(REMOVE_DUPLICATES doubles)
  list(JOIN doubles " " names)
  message(NOTICE "test doubles in ${BINARY}: ${names}")
  message(FATAL_ERROR "the program holds test doubles")
endif()
message(STATUS "${BINARY} holds no test double")
