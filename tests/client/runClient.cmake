# Runs the client once and compares its standard output and exit status with what is expected.
# -DCLIENT=<program> [-DEMULATOR=<wine runner>] [-DARGS=<a;b>] [-DBANNER=<file>] -DEXPECTED=<file>
# -DSTATUS=<code>: standard output must be the bytes of BANNER, when given, then those of EXPECTED.
execute_process(
  COMMAND ${EMULATOR} ${CLIENT} ${ARGS}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE status)
set(expected "")
if(BANNER)
  file(READ ${BANNER} expected)
endif()
file(READ ${EXPECTED} rest)
string(APPEND expected "${rest}")
if(NOT out STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual.out "${out}")
  message(FATAL_ERROR "standard output differs from ${BANNER} ${EXPECTED}; it is in "
                      "${CMAKE_CURRENT_BINARY_DIR}/actual.out")
endif()
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
