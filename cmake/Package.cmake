# The Debian package, made from the build folder with `cpack -G DEB` (after a build): the client
# and hovractl, the modules the client loads on first use, the alert sounds, a desktop entry, an
# icon, manual pages written from the programs' --help, the copyright file and the wall-panel
# guide with its examples. The pictures, fonts and language tables are compiled into the client.
# hovra-devicesim is a developer's tool run from the build tree (tools/devicesim/README.md); it
# reads its test certificates from the source tree and is not packaged.

set(HOVRA_PACKAGE_MAINTAINER "hovra developers <hovra@example.org>" CACHE STRING
  "Maintainer named in the Debian package")

install(TARGETS hovra hovractl RUNTIME DESTINATION ${HOVRA_INSTALL_BINDIR})
install(TARGETS hovra_sound hovra_rtsp LIBRARY DESTINATION ${HOVRA_INSTALL_MODULEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/sounds/ DESTINATION ${HOVRA_INSTALL_DATADIR}/Sounds
  FILES_MATCHING PATTERN "*.wav")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/hovra.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/drawn/aboutlogo.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME hovra.svg)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/docs/wall-panel.md
  DESTINATION ${HOVRA_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/hovra.service ${PROJECT_SOURCE_DIR}/docs/examples/kiosk.env ${PROJECT_SOURCE_DIR}/docs/examples/hovra-cage.service
  ${PROJECT_SOURCE_DIR}/docs/examples/openbox-autostart
  DESTINATION ${HOVRA_INSTALL_DOCDIR}/examples)

# Debian wants the changelog and the manual pages compressed, without a time stamp in the
# compressed file so that two builds give the same bytes.
set(HOVRA_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${HOVRA_PACKAGE_FILES}/changelog @ONLY)
add_custom_command(OUTPUT ${HOVRA_PACKAGE_FILES}/changelog.gz
  COMMAND gzip -9nfk ${HOVRA_PACKAGE_FILES}/changelog
  DEPENDS ${HOVRA_PACKAGE_FILES}/changelog
  VERBATIM)
set(HOVRA_PACKAGE_OUTPUTS ${HOVRA_PACKAGE_FILES}/changelog.gz)
install(FILES ${HOVRA_PACKAGE_FILES}/changelog.gz DESTINATION ${HOVRA_INSTALL_DOCDIR})

# Manual pages from the programs' own --help (so they always list the options the programs
# take), with the sections --help does not give from packaging/<program>.h2m. help2man runs the
# program by its bare name from its build folder, so the usage line reads "hovra [options]";
# whatever the program reads before answering --help stays in the build folder.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/hovra.h2m.in ${HOVRA_PACKAGE_FILES}/hovra.h2m @ONLY)
  set(hovra_h2m ${HOVRA_PACKAGE_FILES}/hovra.h2m)
  set(hovractl_h2m ${PROJECT_SOURCE_DIR}/packaging/hovractl.h2m)
  foreach(program hovra hovractl)
    set(page ${HOVRA_PACKAGE_FILES}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:/usr/bin:/bin"
              HOVRA_DATA_DIR=${HOVRA_PACKAGE_FILES}/help2man-data QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --no-discard-stderr --section=1 --include=${${program}_h2m}
              --output=${page} ${program}
      COMMAND gzip -9nf ${page}
      DEPENDS ${program} ${${program}_h2m}
      VERBATIM)
    list(APPEND HOVRA_PACKAGE_OUTPUTS ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1)
  endforeach()
else()
  message(STATUS "help2man not found: the package is made without manual pages")
endif()
add_custom_target(package_files ALL DEPENDS ${HOVRA_PACKAGE_OUTPUTS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "hovra developers")
set(CPACK_PACKAGE_CONTACT "${HOVRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client for hovra home-automation controllers")
set(CPACK_PACKAGE_DESCRIPTION
  "hovra shows the pages of a home-automation controller (switches, dimmers,\n\
room temperature controllers, blinds, colour lights, cameras, audio players,\n\
weather, charts, energy overview) and sends what the user changes back to the\n\
device. It edits the device's scenes, schedules and presence simulation, shows\n\
alerts and the alert log, and runs as a wall panel in kiosk mode.\n\
\n\
The package also holds hovractl, which talks to a device from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Whatever the shared-library check finds, plus the Wayland platform for a panel under cage.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openbox, unclutter-xfixes, x11-xserver-utils, cage, xwayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
