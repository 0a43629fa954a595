# The icon, the desktop entry and MIME types, the manual pages, everything
# `cmake --install` puts under the prefix, and the Debian package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QUORL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quorl)

# The icon: tools/icon draws the SVG, the PNGs and the window's pixels from
# one set of shapes.
add_executable(quorl-icon tools/icon.cpp)
target_link_libraries(quorl-icon PRIVATE PNG::PNG)
set(QUORL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(QUORL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QUORL_ICON_FILES ${QUORL_ICON_DIR}/quorl.svg ${QUORL_ICON_DIR}/quorlicon.h)
foreach(size ${QUORL_ICON_SIZES})
  list(APPEND QUORL_ICON_FILES ${QUORL_ICON_DIR}/hicolor/${size}x${size}/apps/quorl.png)
endforeach()
add_custom_command(OUTPUT ${QUORL_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORL_ICON_DIR}
  COMMAND quorl-icon ${QUORL_ICON_DIR}
  DEPENDS quorl-icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(quorl-icons ALL DEPENDS ${QUORL_ICON_FILES})
if(TARGET quorlsdl)
  add_dependencies(quorlsdl quorl-icons)
  target_include_directories(quorlsdl PRIVATE ${QUORL_ICON_DIR})
endif()

# The manual pages, from their Markdown source in docs/man.
find_program(QUORL_PANDOC pandoc)
if(NOT QUORL_PANDOC)
  message(FATAL_ERROR "pandoc not found: it makes the manual pages (scripts/deps build installs it)")
endif()
# Their lists of settings and of options are written from the settings
# table and the table of options by tools/settingsdoc.
add_executable(quorl-settingsdoc tools/settingsdoc.cpp)
target_link_libraries(quorl-settingsdoc PRIVATE quorlcommandline)
set(QUORL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(QUORL_MAN_PAGES)
foreach(page quorl quorl-headless quorl-sweep)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.6.md)
  set(md ${QUORL_MAN_DIR}/${page}.6.md)
  set(settingslist COMMAND quorl-settingsdoc ${src} ${md})
  set(depends ${src} quorl-settingsdoc)
  add_custom_command(OUTPUT ${QUORL_MAN_DIR}/${page}.6 ${QUORL_MAN_DIR}/${page}.6.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORL_MAN_DIR}
    ${settingslist}
    COMMAND ${QUORL_PANDOC} -s -t man -M "footer=quorl ${PROJECT_VERSION}" -o ${QUORL_MAN_DIR}/${page}.6 ${md}
    COMMAND gzip -9nkf ${QUORL_MAN_DIR}/${page}.6
    DEPENDS ${depends}
    COMMENT "Making the manual page ${page}(6)"
    VERBATIM)
  list(APPEND QUORL_MAN_PAGES ${QUORL_MAN_DIR}/${page}.6.gz)
endforeach()
add_custom_target(quorl-man ALL DEPENDS ${QUORL_MAN_PAGES})

# The Debian changelog and copyright a package's documentation folder holds.
string(TIMESTAMP QUORL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(QUORL_MAINTAINER "QUORL maintainers <quorl@example.org>")
configure_file(cmake/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(quorl-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)

# Where everything goes.
install(FILES data/quorl.hlp data/quorl.inf DESTINATION ${CMAKE_INSTALL_DATADIR}/quorl)
install(DIRECTORY data/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorl/examples OPTIONAL)
install(FILES data/quorl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/quorl-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quorl.xml)
install(FILES ${QUORL_ICON_DIR}/quorl.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${QUORL_ICON_SIZES})
  install(FILES ${QUORL_ICON_DIR}/hicolor/${size}x${size}/apps/quorl.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${QUORL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md LICENSE docs/BEHAVIOUR.md docs/FONTS.md docs/ARCHITECTURE.md docs/WINDOW.md docs/BROWSER.md
  docs/HEADLESS.md docs/SETTINGS.md docs/SWEEP.md docs/EXPERIMENTS.md docs/INSPECT.md docs/RECORDS.md docs/DEVELOPING.md
  docs/PERFORMANCE.md DESTINATION ${QUORL_DOCDIR})
install(FILES LICENSE DESTINATION ${QUORL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${QUORL_DOCDIR})

# cpack -G DEB: a package for /usr whose dependencies dpkg-shlibdeps works out.
set(CPACK_PACKAGE_NAME quorl)
set(CPACK_PACKAGE_VENDOR "QUORL")
set(CPACK_PACKAGE_CONTACT "${QUORL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colonies of evolving ants that live on the screen")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QUORL is an artificial-life simulation. Up to six colonies of up to seven
ants live on a 16-colour bitmap; each ant is a small finite-state machine
whose genome maps its state and the colour it stands on to a new state, a
turn and a trail colour. The colonies breed their best ants, and you steer
them with single keys and the mouse.

The package holds the windowed program quorl, quorl-headless, the same
program without a window for long runs, pictures and score logs, and
quorl-sweep, which runs experiments of many such runs and compares them.")
include(CPack)
