# What `cmake --install` puts on a Linux machine, and the Debian package that
# CPack makes of it (scripts/package.sh). The package takes everything that the
# project installs, whatever component an install() rule names, so that a
# program added later with its own rules lands in the same package.
include(GNUInstallDirs)
# The maintainer, in the package's control file and its changelog's entries.
set(CPACK_PACKAGE_CONTACT "Solvane <support@solvane.example>")
set(SOLVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/solvane-uploader)

if(TARGET solvane-upload)
  install(TARGETS solvane-upload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page is made from the program's own --help and --version, so that it
  # says what the installed program does.
  find_program(SOLVANE_HELP2MAN help2man)
  if(SOLVANE_HELP2MAN)
    set(SOLVANE_MAN_PAGE ${CMAKE_BINARY_DIR}/man/solvane-upload.1.gz)
    add_custom_command(OUTPUT ${SOLVANE_MAN_PAGE}
      COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/man-page.sh ${SOLVANE_MAN_PAGE}
              ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:solvane-upload>
      DEPENDS solvane-upload ${CMAKE_SOURCE_DIR}/scripts/man-page.sh
      COMMENT "Writing the man page of solvane-upload" VERBATIM)
    add_custom_target(solvane_upload_man_page ALL DEPENDS ${SOLVANE_MAN_PAGE})
    install(FILES ${SOLVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "help2man not found: the package will have no man page")
  endif()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${SOLVANE_DOC_DIR})
# The web uploader's one-file page, made by scripts/package-web.sh before CPack
# runs (scripts/package.sh); a build without it installs the rest, and
# scripts/check-packages.sh refuses a package that lacks it.
install(FILES ${CMAKE_SOURCE_DIR}/dist/solvane-uploader.html
  DESTINATION ${CMAKE_INSTALL_DATADIR}/solvane-uploader OPTIONAL)

# What Debian asks of every package: the copyright file, and the changelog and the
# man pages compressed as gzip -9n (no name, no time, so that the bytes repeat).
install(FILES ${CMAKE_SOURCE_DIR}/docs/debian/copyright DESTINATION ${SOLVANE_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME solvane-uploader)
function(solvane_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9 -n -c \"$0\" >\"$1\"" ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake)
set(SOLVANE_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
solvane_gzip(${SOLVANE_PACKAGE_CHANGELOG} ${SOLVANE_CHANGELOG})
add_custom_target(solvane_changelog ALL DEPENDS ${SOLVANE_CHANGELOG})
install(FILES ${SOLVANE_CHANGELOG} DESTINATION ${SOLVANE_DOC_DIR})
if(TARGET solvane-uploader)
  set(SOLVANE_DESKTOP_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/solvane-uploader.1.gz)
  solvane_gzip(${CMAKE_SOURCE_DIR}/desktop/solvane-uploader.1 ${SOLVANE_DESKTOP_MAN_PAGE})
  add_custom_target(solvane_uploader_man_page ALL DEPENDS ${SOLVANE_DESKTOP_MAN_PAGE})
  install(FILES ${SOLVANE_DESKTOP_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The window's icon is an SVG image, drawn by Qt's SVG plug-in, which the
  # program loads at run time: dpkg-shlibdeps cannot see it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
  # Qt's own words in the window (the file dialogs) in the user's language;
  # without them those stay English.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvane-uploader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Solvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Uploads firmware and star databases to Solvane telescope controllers")
set(CPACK_PACKAGE_DESCRIPTION
  "Solvane Uploader puts new firmware, or the Quenda handset's astronomical
database, onto Solvane telescope controllers and Quenda handsets through a
serial port. It holds solvane-upload, the command line uploader, and the
desktop program where the build makes it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build packages for its target (the toolchain file names it); a native
# build for this machine, as dpkg tells it.
if(SOLVANE_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SOLVANE_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.solvane.example)
# The dependencies are what dpkg-shlibdeps finds the programs linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
