# Runs the client once and compares its standard output and exit status with what is expected.
# -DCLIENT=<program> [-DEMULATOR=<wine runner>] [-DARGS=<a;b>] -DEXPECTED=<file> -DSTATUS=<code>
execute_process(
  COMMAND ${EMULATOR} ${CLIENT} ${ARGS}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual.out "${out}")
  message(FATAL_ERROR "standard output differs from ${EXPECTED}; it is in ${CMAKE_CURRENT_BINARY_DIR}/actual.out")
endif()
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
