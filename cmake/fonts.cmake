# Fonts: tools/fontconv turns the font files of the Debian packages fonts-spleen
# and hershey-fonts-data into tables compiled into quorlcore.
if(NOT EMSCRIPTEN)
  find_package(ZLIB REQUIRED)
endif()

find_file(QUORL_FONT_BITMAP spleen-5x8.psfu.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "5x8 console font for the bitmap text style")
find_file(QUORL_FONT_CONSOLE spleen-8x16.psfu.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "8x16 console font for the text console")
find_file(QUORL_FONT_TRIPLEX rowmant.jhf PATHS /usr/share/hershey-fonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Hershey triplex roman for the stroked text style")
foreach(font QUORL_FONT_BITMAP QUORL_FONT_CONSOLE QUORL_FONT_TRIPLEX)
  if(NOT ${font})
    message(FATAL_ERROR "${font} not found: install fonts-spleen and hershey-fonts-data (scripts/deps build)")
  endif()
endforeach()

if(EMSCRIPTEN)
  # The browser build converts the fonts with a converter for this machine.
  find_program(QUORL_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(QUORL_FONTCONV ${CMAKE_BINARY_DIR}/host/fontconv)
  add_custom_command(
    OUTPUT ${QUORL_FONTCONV}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${QUORL_HOST_CXX} -std=c++20 -O2 ${CMAKE_CURRENT_SOURCE_DIR}/tools/fontconv.cpp -lz -o ${QUORL_FONTCONV}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/fontconv.cpp
    COMMENT "Building the font converter for this machine"
    VERBATIM)
else()
  add_executable(fontconv tools/fontconv.cpp)
  target_link_libraries(fontconv PRIVATE ZLIB::ZLIB)
  set(QUORL_FONTCONV fontconv)
endif()

set(QUORL_FONT_OUT ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${QUORL_FONT_OUT})
add_custom_command(
  OUTPUT ${QUORL_FONT_OUT}/fontdata.cpp ${QUORL_FONT_OUT}/fontdata.h
  COMMAND ${QUORL_FONTCONV} ${QUORL_FONT_BITMAP} ${QUORL_FONT_CONSOLE} ${QUORL_FONT_TRIPLEX} ${QUORL_FONT_OUT}
  DEPENDS ${QUORL_FONTCONV} ${QUORL_FONT_BITMAP} ${QUORL_FONT_CONSOLE} ${QUORL_FONT_TRIPLEX}
  COMMENT "Converting fonts"
  VERBATIM)
target_sources(quorlcore PRIVATE ${QUORL_FONT_OUT}/fontdata.cpp ${QUORL_FONT_OUT}/fontdata.h)
target_include_directories(quorlcore PRIVATE ${QUORL_FONT_OUT})
