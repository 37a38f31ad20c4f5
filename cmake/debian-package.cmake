# What `cmake --install` puts on a Linux machine, and the Debian package that
# CPack makes of it (scripts/package.sh). The package takes everything that the
# project installs, whatever component an install() rule names, so that a
# program added later with its own rules lands in the same package.
include(GNUInstallDirs)
set(SOLVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/solvane-uploader)

if(TARGET solvane-upload)
  install(TARGETS solvane-upload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page is made from the program's own --help and --version, so that it
  # says what the installed program does.
  find_program(SOLVANE_HELP2MAN help2man)
  if(SOLVANE_HELP2MAN)
    set(SOLVANE_MAN_PAGE ${CMAKE_BINARY_DIR}/man/solvane-upload.1.gz)
    add_custom_command(OUTPUT ${SOLVANE_MAN_PAGE}
      COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/man-page.sh $<TARGET_FILE:solvane-upload>
              ${SOLVANE_MAN_PAGE}
      DEPENDS solvane-upload ${CMAKE_SOURCE_DIR}/scripts/man-page.sh
      COMMENT "Writing the man page of solvane-upload" VERBATIM)
    add_custom_target(solvane_upload_man_page ALL DEPENDS ${SOLVANE_MAN_PAGE})
    install(FILES ${SOLVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "help2man not found: the package will have no man page")
  endif()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${SOLVANE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvane-uploader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Solvane)
set(CPACK_PACKAGE_CONTACT "Solvane <support@solvane.example>")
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
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.solvane.example)
# The dependencies are what dpkg-shlibdeps finds the programs linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
