# make install and make deb: the two programs, the manual pages and the
# examples, installed under the prefix (or DESTDIR) and packed by CPack.
include(GNUInstallDirs)
# Installing and packing take the programs as built and never build them:
# make install and make deb build first, and the package test packs the tree
# while other tests run its programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS nrover RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nrover-board)
    install(TARGETS nrover-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/man/nrover.1 ${CMAKE_SOURCE_DIR}/man/nrover-board.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/man/nrover.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
# CMAKE_INSTALL_DOCDIR is share/doc/nrover.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nrover)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unattended mail-run caller for bulletin-board systems")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Calls the boards of a session one after another through a modem or a built-in\n"
    "virtual modem (telnet, raw TCP, SSH), logs in, exchanges QWK and REP packets\n"
    "through the mail door, posts messages and transfers files, then logs off.")
set(CPACK_PACKAGE_CONTACT "nrover developers <nrover@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Depends comes from the shared libraries the programs link (dpkg-shlibdeps);
# the transfer programs the examples use are a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS lrzsz)
include(CPack)
