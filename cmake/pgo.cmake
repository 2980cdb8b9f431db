# Profile-guided optimization of the command line (g++ only), for the builds
# that are shipped and timed: -DKORVIX_PGO=ON.
#
# The same sources are first built again with instrumentation, in
# pgo-training/ under this build; that program assembles a training set
# (cmake/pgo_training.py: the examples, the end-to-end cases and generated
# sources unlike the benchmark workloads), which writes how often each branch
# went which way into pgo-profile/. The core and the command line of this
# build are then compiled with that profile, so that the compiler lays out and
# inlines the paths that real sources take. A change to any source builds the
# training program again and retrains before this build recompiles.
#
# -fprofile-prefix-path makes the profile's file names relative to each
# build's own folder, so that the two builds find the same names.
if(NOT KORVIX_PGO)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "KORVIX_PGO needs g++: clang records profiles another way")
endif()
if(KORVIX_SANITIZE)
  message(FATAL_ERROR "KORVIX_PGO and KORVIX_SANITIZE do not go together")
endif()

include(ExternalProject)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KORVIX_PGO_TRAINING_BUILD ${CMAKE_BINARY_DIR}/pgo-training)
set(KORVIX_PGO_PROFILE_DIR ${CMAKE_BINARY_DIR}/pgo-profile)
set(KORVIX_PGO_TRAINING_PROGRAM ${KORVIX_PGO_TRAINING_BUILD}/src/cli/korvix-asm)
set(KORVIX_PGO_STAMP ${CMAKE_BINARY_DIR}/pgo-profile.stamp)

ExternalProject_Add(korvix_pgo_instrumented
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${KORVIX_PGO_TRAINING_BUILD}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${KORVIX_PGO_PROFILE_DIR} -fprofile-prefix-path=${KORVIX_PGO_TRAINING_BUILD} -fprofile-update=single"
    -DKORVIX_PGO=OFF -DKORVIX_BUILD_UI=OFF -DKORVIX_BUILD_TESTS=OFF -DKORVIX_BUILD_BENCH=OFF -DKORVIX_BUILD_FUZZ=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target korvix-asm
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${KORVIX_PGO_TRAINING_PROGRAM})

# Counts add up from run to run, so every training starts from no profile.
add_custom_command(OUTPUT ${KORVIX_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORVIX_PGO_PROFILE_DIR}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pgo_training.py
          ${KORVIX_PGO_TRAINING_PROGRAM} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/pgo-work
  COMMAND ${CMAKE_COMMAND} -E touch ${KORVIX_PGO_STAMP}
  DEPENDS korvix_pgo_instrumented ${KORVIX_PGO_TRAINING_PROGRAM} ${CMAKE_SOURCE_DIR}/cmake/pgo_training.py
          ${CMAKE_SOURCE_DIR}/bench/generate_workload.py
  COMMENT "Training korvix-asm for profile-guided optimization"
  VERBATIM)
add_custom_target(korvix_pgo_profile DEPENDS ${KORVIX_PGO_STAMP})

# Compiles the target's own sources with the profile, after the training.
# -Wno-missing-profile: a file the training never entered has no profile.
function(korvix_use_profile target)
  target_compile_options(${target} PRIVATE
    -fprofile-use=${KORVIX_PGO_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
    -fprofile-partial-training -Wno-missing-profile)
  add_dependencies(${target} korvix_pgo_profile)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set_property(SOURCE ${sources} DIRECTORY ${folder} APPEND PROPERTY OBJECT_DEPENDS ${KORVIX_PGO_STAMP})
endfunction()

korvix_use_profile(korvix_core)
korvix_use_profile(korvix_cli)
korvix_use_profile(korvix-asm)
