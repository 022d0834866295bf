# make install and make deb: the two programs, the manual pages, the
# examples, the copyright file and the changelog, installed under the prefix
# (or DESTDIR) and packed by CPack.
include(GNUInstallDirs)
# Installing and packing take the programs as built and never build them:
# make install and make deb build first, and the package test packs the tree
# while other tests run its programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS nrover RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nrover-board)
    install(TARGETS nrover-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Who answers for the package: its Maintainer field and the changelog's sign-off.
set(NROVER_MAINTAINER "nrover maintainers <maintainers@users.noreply.c-seed-09b9b90a.example>")

# The manual pages and the changelog compressed as Debian keeps them and man
# reads them: gzip -9n, without name or time stamp, so that the same text
# always makes the same file. Made by every build, since installing never builds.
find_program(NROVER_GZIP gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
set(NROVER_COMPRESSED)
foreach(source man/nrover.1 man/nrover-board.1 man/nrover.5 packaging/changelog)
    if(source MATCHES "^packaging/")
        set(input ${CMAKE_BINARY_DIR}/${source})
    else()
        set(input ${CMAKE_SOURCE_DIR}/${source})
    endif()
    set(output ${CMAKE_BINARY_DIR}/${source}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${NROVER_GZIP} -9nc ${input} > ${output}
        DEPENDS ${input} VERBATIM)
    list(APPEND NROVER_COMPRESSED ${output})
endforeach()
add_custom_target(nrover_compressed_docs ALL DEPENDS ${NROVER_COMPRESSED})

install(FILES ${CMAKE_BINARY_DIR}/man/nrover.1.gz ${CMAKE_BINARY_DIR}/man/nrover-board.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/man/nrover.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# CMAKE_INSTALL_DOCDIR is share/doc/nrover.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The shipped dialects, found by the program beside its bin/ folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/dialects/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nrover/dialects)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nrover)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unattended mail-run caller for bulletin-board systems")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Calls the boards of a session one after another through a modem or a built-in\n"
    "virtual modem (telnet, raw TCP, SSH), logs in, exchanges QWK and REP packets\n"
    "through the mail door, posts messages and transfers files, then logs off.")
set(CPACK_PACKAGE_CONTACT "${NROVER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NROVER_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Depends comes from the shared libraries the programs link (dpkg-shlibdeps);
# the transfer programs the examples use are a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS lrzsz)
include(CPack)
