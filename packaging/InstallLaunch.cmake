# Run when installing, once the prefix is final (`cmake --install --prefix`, or the package's): the
# laboratory's folder is /etc/fotozam under the prefix /usr, as GNUInstallDirs places etc, and
# <prefix>/etc/fotozam otherwise; the launcher names it and the program.
# Expects SOURCE, BINARY, BINDIR, LIBEXECDIR, SYSCONFDIR and LABORATORY_FILES.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(laboratory /etc/fotozam)
else()
    set(laboratory ${CMAKE_INSTALL_PREFIX}/${SYSCONFDIR}/fotozam)
endif()
set(program ${CMAKE_INSTALL_PREFIX}/${LIBEXECDIR}/fotozam/fotozam)
configure_file(${SOURCE}/fotozam.in ${BINARY}/launcher/fotozam @ONLY)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/${BINDIR} TYPE PROGRAM FILES ${BINARY}/launcher/fotozam)
file(INSTALL DESTINATION ${laboratory} TYPE FILE FILES ${LABORATORY_FILES})
