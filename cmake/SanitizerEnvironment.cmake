# Sanitizer run-time options for every test of a sanitizer build, however CTest is started:
# CTest reads the file written here before it runs any test, and the tests inherit its
# environment. Options already set in the environment win.
#
# Any report fails its test: the first report ends the program, leaks are reported, and the exit
# status of a report is 23 (66 for ThreadSanitizer), so that a report in a death test's child never
# passes for the exit(1) that the test expects.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake @ONLY CONTENT [=[
# Written by cmake/SanitizerEnvironment.cmake.
if(NOT DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "halt_on_error=1:detect_leaks=1:exitcode=23:check_initialization_order=1:strict_init_order=1")
endif()
if(NOT DEFINED ENV{UBSAN_OPTIONS})
  set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1:exitcode=23")
endif()
if(NOT DEFINED ENV{TSAN_OPTIONS})
  set(ENV{TSAN_OPTIONS} "halt_on_error=1:second_deadlock_stack=1:exitcode=66")
endif()
]=])
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake)
