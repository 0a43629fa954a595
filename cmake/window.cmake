# The windowed program: the SDL2 backend, quorl, and the backend's tests.
find_package(SDL2 REQUIRED)

file(GLOB QUORL_SDL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/sdl/*.cpp)
add_library(quorlsdl STATIC ${QUORL_SDL_SOURCES})
target_link_libraries(quorlsdl PUBLIC quorlcore SDL2::SDL2)

add_executable(quorl ${CMAKE_CURRENT_SOURCE_DIR}/app/quorl.cpp)
target_link_libraries(quorl PRIVATE quorlsdl quorlcommandline)
install(TARGETS quorl RUNTIME DESTINATION ${QUORL_INSTALL_BINDIR})

# The window's cycle, polling and quiet, in turns on one world.
if(QUORL_BENCH)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(quorl-window-bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/window_bench.cpp)
    target_link_libraries(quorl-window-bench PRIVATE quorlsdl benchmark::benchmark)
  endif()
endif()

if(QUORL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB QUORL_WINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/*.cpp)
  add_executable(quorl-window-tests ${QUORL_WINDOW_TEST_SOURCES})
  target_link_libraries(quorl-window-tests PRIVATE quorlsdl GTest::gtest GTest::gtest_main)
  gtest_discover_tests(quorl-window-tests DISCOVERY_TIMEOUT 60)

  # The real window under a virtual X server, driven as a user drives it:
  # one test per script in tests/e2e (lib.sh is their shared part). Each
  # starts its own X server, so they run one at a time.
  find_package(X11 REQUIRED)
  if(NOT X11_Xfixes_FOUND)
    message(FATAL_ERROR "The window tests need the XFIXES library (libxfixes-dev)")
  endif()
  add_executable(quorl-e2e ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/e2etool.cpp)
  target_link_libraries(quorl-e2e PRIVATE quorlcore X11::X11 X11::Xfixes)
  file(GLOB QUORL_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.sh)
  list(REMOVE_ITEM QUORL_E2E_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/lib.sh)
  foreach(script ${QUORL_E2E_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name}
      COMMAND bash ${script} $<TARGET_FILE:quorl> $<TARGET_FILE:quorl-headless> ${CMAKE_CURRENT_SOURCE_DIR}
        $<TARGET_FILE:quorl-e2e>)
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
  endforeach()
endif()
