# Cross-compiling for 64-bit Windows from Debian with mingw-w64 (packages
# g++-mingw-w64-x86-64-posix and mingw-w64-x86-64-dev): the POSIX threading
# flavour of the compiler, whose C++ runtime has std::thread and std::mutex.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/build-windows does that and packs the zip.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVIX_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KORVIX_MINGW_TRIPLET}-gcc-posix ${KORVIX_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVIX_MINGW_TRIPLET}-g++-posix ${KORVIX_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KORVIX_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${KORVIX_MINGW_TRIPLET}-objdump)

# Libraries and CMake packages of the target come from the mingw sysroot;
# header-only packages (CLI11, nlohmann-json) from Debian's own folders,
# which hold no binaries that could be linked by mistake.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVIX_MINGW_TRIPLET} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests built for Windows run through wine.
find_program(KORVIX_WINE NAMES wine64 wine)
if(KORVIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVIX_WINE})
endif()
