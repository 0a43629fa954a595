# The browser build (emcmake): the program as quorl.js + quorl.wasm beside a
# hand-written page, all at the top of the build tree, ready for any static
# web server. The JavaScript optimizer needs the npm package acorn; the
# browser tests need puppeteer-core: both come from tests/web/package.json
# into node/ of the build tree (scripts/web does it).
# Link-time optimisation lets the cycle's calls across files inline; the
# 16-bit arithmetic wants the sign-extension instructions every current
# browser has.
option(QUORL_WEB_LTO "link-time optimisation of the browser build" ON)
set(QUORL_WEB_FLAGS -msign-ext -mbulk-memory -mnontrapping-fptoint -msimd128)
if(QUORL_WEB_LTO)
  list(APPEND QUORL_WEB_FLAGS -flto)
endif()
# More options to compile and link with, for trying them (bench/web-speed.sh).
set(QUORL_WEB_TUNING "" CACHE STRING "extra compile and link options of the browser build")
separate_arguments(QUORL_WEB_TUNING_LIST UNIX_COMMAND "${QUORL_WEB_TUNING}")
list(APPEND QUORL_WEB_FLAGS ${QUORL_WEB_TUNING_LIST})
set(QUORL_WEB_LINK_TUNING "" CACHE STRING "extra link options (-s settings) of the browser build")
separate_arguments(QUORL_WEB_LINK_TUNING_LIST UNIX_COMMAND "${QUORL_WEB_LINK_TUNING}")
target_compile_options(quorlcore PRIVATE ${QUORL_WEB_FLAGS})
# The program sleeps through Asyncify, which slows every function it
# instruments (any that may reach a sleep, or that calls through a pointer).
# The ants' step and sensing never sleep: they are kept out of the functions
# that do, by compiling them outside link-time optimisation and keeping the
# optimizer from inlining large functions into their one caller, and the step
# (whose pointer call only ever reaches the standard step) is left
# uninstrumented. A step that waited for the browser would need it back.
foreach(apart behaviour/step.cpp behaviour/sense.cpp)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${apart} APPEND PROPERTY COMPILE_OPTIONS -fno-lto)
endforeach()
# What runs only on a key, a dialog or a file is built for size: the
# cycle's code keeps the speed.
file(GLOB QUORL_WEB_SMALL CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/persist/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
foreach(small display/scenery.cpp evolution/genomestats.cpp platform/console.cpp platform/files.cpp
    platform/paths.cpp platform/script.cpp platform/scriptplay.cpp platform/seed.cpp program/commandline.cpp
    program/options.cpp app/quorl-web.cpp platform/web/scriptplayer.cpp platform/web/webpage.cpp)
  list(APPEND QUORL_WEB_SMALL ${CMAKE_CURRENT_SOURCE_DIR}/${small})
endforeach()
set_property(SOURCE ${QUORL_WEB_SMALL} APPEND PROPERTY COMPILE_OPTIONS -Os)
add_compile_options(${QUORL_WEB_FLAGS})
add_link_options(${QUORL_WEB_FLAGS})
set(QUORL_WEB_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/webplatform.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/webkeys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/scriptplayer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/webpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/bytecompare.cpp)
add_library(quorlweb STATIC ${QUORL_WEB_SOURCES})
# The program's memcmp (bytecompare.cpp) takes the C library's place: as a
# function calls may be made to after link-time optimisation, it is built
# outside it, and not as a call to itself.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/bytecompare.cpp APPEND PROPERTY COMPILE_OPTIONS
  -fno-lto -fno-builtin-memcmp)
target_link_libraries(quorlweb PUBLIC quorlcore)
# The generated font tables are flat lists, which clang would have in braces.
target_compile_options(quorlcore PRIVATE -Wno-missing-braces)

set(QUORL_WEB_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page)
add_executable(quorl-web ${CMAKE_CURRENT_SOURCE_DIR}/app/quorl-web.cpp)
# The program's fatal exits are exceptions, caught in quorl_guarded alone:
# catching anywhere else would send every call there through JavaScript
# (native wasm exceptions cannot be had with Asyncify here).
set(QUORL_WEB_CATCHING "-sEXCEPTION_CATCHING_ALLOWED=['quorl_guarded']")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/app/quorl-web.cpp APPEND PROPERTY COMPILE_OPTIONS ${QUORL_WEB_CATCHING})
set_target_properties(quorl-web PROPERTIES OUTPUT_NAME quorl SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(quorl-web PRIVATE quorlweb)
target_link_options(quorl-web PRIVATE ${QUORL_WEB_LINK_TUNING_LIST} ${QUORL_WEB_CATCHING}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sBINARYEN_EXTRA_PASSES=-ocimfs=200 "-sASYNCIFY_REMOVE=['quorl::movecolon*']"
  # A rename into the page's storage waits for it (fsync.js).
  -sASYNCIFY_IMPORTS=['__syscall_rename','__syscall_renameat']
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=['FS','stringToUTF8','lengthBytesUTF8','UTF8ToString']
  -lidbfs.js
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/data/quorl.hlp@${QUORL_DATADIR}/quorl.hlp"
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/data/quorl.inf@${QUORL_DATADIR}/quorl.inf"
  # The examples the help and the prompts name; files.js puts them among the page's files.
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/data/examples@/examples"
  "SHELL:--pre-js ${QUORL_WEB_PAGE}/files.js"
  "SHELL:--js-library ${QUORL_WEB_PAGE}/fsync.js")
set_property(TARGET quorl-web APPEND PROPERTY LINK_DEPENDS
  ${QUORL_WEB_PAGE}/files.js ${QUORL_WEB_PAGE}/fsync.js ${CMAKE_CURRENT_SOURCE_DIR}/data/quorl.hlp ${CMAKE_CURRENT_SOURCE_DIR}/data/quorl.inf
  ${CMAKE_CURRENT_SOURCE_DIR}/data/examples/shmoo.prm ${CMAKE_CURRENT_SOURCE_DIR}/data/examples/wobrel.wld)

# The page beside the program.
foreach(pagefile index.html style.css page.js manifest.webmanifest)
  configure_file(${QUORL_WEB_PAGE}/${pagefile} ${CMAKE_BINARY_DIR}/${pagefile} COPYONLY)
endforeach()

# The icons of the web app's manifest, drawn by tools/icon built for this
# machine.
find_program(QUORL_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(QUORL_ICONTOOL ${CMAKE_BINARY_DIR}/host/icon)
add_custom_command(
  OUTPUT ${QUORL_ICONTOOL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${QUORL_HOST_CXX} -std=c++20 -O2 ${CMAKE_CURRENT_SOURCE_DIR}/tools/icon.cpp -lpng -o ${QUORL_ICONTOOL}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/icon.cpp
  COMMENT "Building the icon tool for this machine"
  VERBATIM)
set(QUORL_WEB_ICONS icons/quorl.svg icons/quorl-192.png icons/quorl-512.png)
list(TRANSFORM QUORL_WEB_ICONS PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE QUORL_WEB_ICON_PATHS)
add_custom_command(
  OUTPUT ${QUORL_WEB_ICON_PATHS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${QUORL_ICONTOOL} --web ${CMAKE_BINARY_DIR}/icons
  DEPENDS ${QUORL_ICONTOOL}
  COMMENT "Drawing the page's icons"
  VERBATIM)

# Every file the page needs, for the service worker to keep (so that the
# page runs without a network once loaded) and for compressed copies.
set(QUORL_WEB_FILES index.html style.css page.js quorl.js quorl.wasm help.txt README.html manifest.webmanifest
  ${QUORL_WEB_ICONS})
# What the page needs to run and its help are fetched as the worker
# installs; the README and the larger icons, only when first asked for (by
# a link, by an install), which keeps a first visit within its size.
set(QUORL_WEB_PRECACHE style.css page.js quorl.js quorl.wasm help.txt manifest.webmanifest icons/quorl.svg)
list(TRANSFORM QUORL_WEB_FILES PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE QUORL_WEB_FILE_PATHS)
find_program(QUORL_GZIP gzip REQUIRED)
find_program(QUORL_BROTLI brotli)
if(NOT QUORL_BROTLI)
  set(QUORL_BROTLI "")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${CMAKE_BINARY_DIR} -DTEMPLATE=${QUORL_WEB_PAGE}/sw.js.in
    "-DFILES=${QUORL_WEB_FILES}" "-DPRECACHE=${QUORL_WEB_PRECACHE}" -DGZIP=${QUORL_GZIP} -DBROTLI=${QUORL_BROTLI}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/webfiles.cmake
  DEPENDS ${QUORL_WEB_FILE_PATHS} quorl-web ${QUORL_WEB_PAGE}/sw.js.in ${CMAKE_CURRENT_SOURCE_DIR}/cmake/webfiles.cmake
  COMMENT "Writing the service worker and the compressed copies"
  VERBATIM)
add_custom_target(quorl-web-files ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
# The help file for reading beside the page (as plain text, which every web
# server hands out as such).
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/quorl.hlp ${CMAKE_BINARY_DIR}/help.txt COPYONLY)

# The README and the documents it leads to, as pages beside the page, where
# their links work: README.html at the top, docs/ below it as in the source
# tree, with its pictures and files. The manual pages' lists of settings
# and options come from the quorl-settingsdoc of the native build beside
# QUORL_HEADLESS_BIN, where there is one.
find_program(QUORL_PANDOC pandoc REQUIRED)
set(QUORL_HEADLESS_BIN "" CACHE FILEPATH "quorl-headless of a native build, for comparing with")
get_filename_component(QUORL_NATIVE_DIR "${QUORL_HEADLESS_BIN}" DIRECTORY)
set(QUORL_SETTINGSDOC "${QUORL_NATIVE_DIR}/quorl-settingsdoc")
file(GLOB QUORL_DOC_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} docs/*.md docs/man/*.md)
file(GLOB QUORL_DOC_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} docs/*.png docs/*.py)
set(QUORL_DOC_PAGES)
set(QUORL_DOC_FILTER ${QUORL_WEB_PAGE}/doclinks.lua)
foreach(doc README.md ${QUORL_DOC_SOURCES})
  string(REGEX REPLACE "\\.md$" ".html" out ${doc})
  get_filename_component(name ${doc} NAME_WE)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${doc})
  set(fill)
  set(filler)
  set(from gfm)
  if(doc MATCHES "^docs/man/")
    set(from markdown)  # pandoc's own, as the manual pages are written
    if(EXISTS ${QUORL_SETTINGSDOC})
      get_filename_component(file ${doc} NAME)
      set(fill COMMAND ${QUORL_SETTINGSDOC} ${src} ${CMAKE_BINARY_DIR}/man/${file})
      set(src ${CMAKE_BINARY_DIR}/man/${file})
      set(filler ${QUORL_SETTINGSDOC})
    endif()
  endif()
  # The page's icon, from as deep as the document lies.
  string(REGEX REPLACE "[^/]+/" "../" up ${doc})
  string(REGEX REPLACE "[^/]+$" "" up ${up})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs/man ${CMAKE_BINARY_DIR}/man
    ${fill}
    COMMAND ${QUORL_PANDOC} -f ${from} -t html5 -s --metadata pagetitle=${name}
      "--variable=header-includes:<link rel=\"icon\" href=\"${up}icons/quorl.svg\">"
      --lua-filter ${QUORL_DOC_FILTER} -o ${CMAKE_BINARY_DIR}/${out} ${src}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${doc} ${QUORL_DOC_FILTER} ${filler}
    VERBATIM)
  list(APPEND QUORL_DOC_PAGES ${CMAKE_BINARY_DIR}/${out})
endforeach()
foreach(f ${QUORL_DOC_FILES})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()
add_custom_target(quorl-web-docs ALL DEPENDS ${QUORL_DOC_PAGES})
add_dependencies(quorl-web-files quorl-web-docs)

# The browser tests: a real Chromium driven by puppeteer-core.
if(QUORL_TESTS AND NOT EXISTS "${QUORL_HEADLESS_BIN}")
  message(STATUS "No browser tests: QUORL_HEADLESS_BIN names no quorl-headless to compare with")
elseif(QUORL_TESTS)
  enable_testing()
  find_program(QUORL_NODE node REQUIRED)
  add_test(NAME web.browser
    COMMAND ${QUORL_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/browser.test.js
      --site ${CMAKE_BINARY_DIR} --headless ${QUORL_HEADLESS_BIN} --shot ${CMAKE_BINARY_DIR}/screenshot.png)
  set_tests_properties(web.browser PROPERTIES TIMEOUT 240
    ENVIRONMENT NODE_PATH=${CMAKE_BINARY_DIR}/node/node_modules)
endif()
