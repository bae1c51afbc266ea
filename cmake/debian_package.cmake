# The Debian package, made by `cpack -G DEB` (scripts/package.sh): the installed files under /usr,
# with the dependencies that dpkg-shlibdeps finds in the programs themselves.

# The changelog's newest entry names the version that the package carries.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vestibar \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog: its first entry is not for version ${PROJECT_VERSION}, "
                      "the version of src/text/program_version.h: add an entry for it")
endif()

set(VESTIBAR_PACKAGE_MAINTAINER "VESTIBAR maintainers <maintainers@vestibar.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vestibar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converter of VORN fax and voice-mail call logs into one readable document")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VESTIBAR reads the binary call logs that the DOS fax and voice-mail software
VORN kept (KESTAL.LOG and VORN.LOG of version 2.23; VORNVM.LOG, VORNIN.LOG
and VORNOUT.LOG of versions 3.00 and 3.01) and writes one sorted document,
VESTIBAR.DOC, with a paragraph for each call: its date, start time,
duration, remote station, status and file names, laid out byte for byte as
the old DOS converter did.

The package holds three programs:
  vestibar              converts the logs in the current folder
  vestibar-view         shows such documents as UTF-8 text, as a page (HTML)
                        or as a summary, and exports their calls as a Word
                        document (docx), a spreadsheet (xlsx) or CSV
  vestibar-sample-logs  writes sample logs to try the converter on
")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESTIBAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
