# The package's changelog (build/.../packaging/changelog): docs/debian/changelog
# as written when its newest entry is the project's version. When the version
# has been raised and the file has no entry for it yet, a plain entry for it goes
# on top, so that the package's newest entry is still its own version (Debian's
# tools want that) and a raised version needs no other edit to make a clean
# package. Included from cmake/debian-package.cmake; sets SOLVANE_PACKAGE_CHANGELOG.
set(SOLVANE_CHANGELOG_SOURCE ${CMAKE_SOURCE_DIR}/docs/debian/changelog)
set(SOLVANE_PACKAGE_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SOLVANE_CHANGELOG_SOURCE})

file(STRINGS ${SOLVANE_CHANGELOG_SOURCE} solvane_changelog_top LIMIT_COUNT 1)
if(NOT solvane_changelog_top MATCHES "^solvane-uploader \\(([0-9.]+)\\) ")
  message(FATAL_ERROR "docs/debian/changelog does not start with an entry "
    "'solvane-uploader (VERSION) ...': '${solvane_changelog_top}'")
endif()
set(solvane_changelog_newest ${CMAKE_MATCH_1})

if(solvane_changelog_newest VERSION_EQUAL PROJECT_VERSION)
  configure_file(${SOLVANE_CHANGELOG_SOURCE} ${SOLVANE_PACKAGE_CHANGELOG} COPYONLY)
elseif(solvane_changelog_newest VERSION_LESS PROJECT_VERSION)
  message(WARNING "docs/debian/changelog has no entry for ${PROJECT_VERSION} yet "
    "(its newest is ${solvane_changelog_newest}): the package's changelog gets a plain one")
  # Debian's date form; string(TIMESTAMP) follows SOURCE_DATE_EPOCH where it is set.
  string(TIMESTAMP solvane_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(READ ${SOLVANE_CHANGELOG_SOURCE} solvane_changelog_entries)
  file(WRITE ${SOLVANE_PACKAGE_CHANGELOG}
    "solvane-uploader (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Solvane Uploader ${PROJECT_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${solvane_changelog_date}\n\n"
    "${solvane_changelog_entries}")
else()
  message(FATAL_ERROR "docs/debian/changelog's newest entry (${solvane_changelog_newest}) "
    "is newer than the project's version (${PROJECT_VERSION}) in CMakeLists.txt")
endif()
