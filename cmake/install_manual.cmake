# The manual page goes beside the program: man1/tarvenox.1 under the install prefix, its header
# carrying the project's version (the page in the tree names none, so it never goes stale).
set(MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/tarvenox.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MANUAL_SOURCE})
file(READ ${MANUAL_SOURCE} manual)
string(REPLACE "\"tarvenox\" \"User Commands\"" "\"tarvenox ${PROJECT_VERSION}\" \"User Commands\""
       manual "${manual}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/man/tarvenox.1 CONTENT "${manual}" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/tarvenox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
