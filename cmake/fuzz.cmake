# libFuzzer targets, one per fuzz/*_fuzz.cpp file, named fuzz-<name>.
# Configure with clang and the sanitizers:
#   CXX=clang++ cmake -S . -B build/fuzz -DQUORL_FUZZ=ON -DQUORL_SANITIZE=ON -DQUORL_TESTS=OFF
option(QUORL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUORL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORL_FUZZ needs clang (libFuzzer)")
  endif()
  if(NOT QUORL_SANITIZE)
    message(FATAL_ERROR "QUORL_FUZZ needs QUORL_SANITIZE=ON")
  endif()
  # Coverage feedback from the code under test, not only the target itself.
  target_compile_options(quorlcore PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(quorlheadless PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(quorlsweep PRIVATE -fsanitize=fuzzer-no-link)
  # The fuzz build leaves out UndefinedBehaviorSanitizer's pointer-overflow
  # check (the sanitizer test build keeps it): every index into a table or
  # a string becomes two compared values, which libFuzzer then traces as
  # comparisons of the input, costing the readers' targets a fifth of their
  # speed. AddressSanitizer still stops every access out of bounds.
  foreach(target quorlcore quorlcommandline quorlheadless quorlsweep)
    target_compile_options(${target} PRIVATE -fno-sanitize=pointer-overflow)
  endforeach()
  # Drawing, stepping, random numbers and making genomes run in loops that
  # every input passes through; traced comparisons there cost the readers'
  # targets most of their time and guide nothing. Their edges still count.
  file(GLOB QUORL_FUZZ_UNTRACED CONFIGURE_DEPENDS core/*.cpp display/*.cpp behaviour/*.cpp evolution/*.cpp
       platform/*.cpp)
  set_source_files_properties(${QUORL_FUZZ_UNTRACED} TARGET_DIRECTORY quorlcore
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The checker of the world and the harness's own checks are no code under
  # test: their branches are no coverage to steer by.
  set_source_files_properties(tests/invariants.cpp fuzz/fuzzworld.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer)
  file(GLOB QUORL_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*_fuzz.cpp)
  foreach(src ${QUORL_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${name})
    add_executable(fuzz-${name} ${src} fuzz/fuzzworld.cpp tests/invariants.cpp)
    target_include_directories(fuzz-${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(fuzz-${name} PRIVATE -fsanitize=fuzzer -fno-sanitize=pointer-overflow)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz-${name} PRIVATE quorlsweep)
  endforeach()
endif()
