# The windowed program: the SDL2 backend, quorl, and the backend's tests.
find_package(SDL2 REQUIRED)

file(GLOB QUORL_SDL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/sdl/*.cpp)
add_library(quorlsdl STATIC ${QUORL_SDL_SOURCES})
target_link_libraries(quorlsdl PUBLIC quorlcore SDL2::SDL2)

add_executable(quorl ${CMAKE_CURRENT_SOURCE_DIR}/app/quorl.cpp)
target_link_libraries(quorl PRIVATE quorlsdl)
install(TARGETS quorl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(QUORL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB QUORL_WINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/*.cpp)
  add_executable(quorl-window-tests ${QUORL_WINDOW_TEST_SOURCES})
  target_link_libraries(quorl-window-tests PRIVATE quorlsdl GTest::gtest GTest::gtest_main)
  gtest_discover_tests(quorl-window-tests DISCOVERY_TIMEOUT 60)

  # The real window under a virtual X server.
  add_test(NAME e2e.window
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/window.sh
      $<TARGET_FILE:quorl> $<TARGET_FILE:quorl-headless> ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(e2e.window PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()
