# CLI11 and nlohmann-json are header-only Debian packages whose CMake files
# name /usr/include as their folder, where glibc's headers would shadow
# mingw's. For the Windows build each is reached through a folder of its
# own that holds only its headers.
set(KORVIX_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/windows-header-only)
file(MAKE_DIRECTORY ${KORVIX_HEADER_ONLY_DIR})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/bootstrap installs libcli11-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${KORVIX_HEADER_ONLY_DIR}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KORVIX_HEADER_ONLY_DIR})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KORVIX_HEADER_ONLY_DIR})
