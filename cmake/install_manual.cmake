# The manual page goes beside the program: man1/tarvenox.1 under the install prefix.
install(FILES ${PROJECT_SOURCE_DIR}/tarvenox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
