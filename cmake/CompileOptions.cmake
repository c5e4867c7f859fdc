# Options shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror=return-type)

if(WIN32)
  # One .exe that needs no DLL beside it.
  target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

if(FILECLIENT_SANITIZE)
  string(REPLACE ";" "," _san "${FILECLIENT_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_san})
  include(${CMAKE_CURRENT_LIST_DIR}/SanitizerEnvironment.cmake)
endif()
