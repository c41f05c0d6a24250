# The manual pages go beside the programs: man1/<program>.1 under the install prefix, each
# header carrying the project's version (the pages in the tree name none, so they never go
# stale).
foreach(page tarvenox.1 companions/convert/tarvenox-convert.1
             companions/thumbnailer/tarvenox-thumbnailer.1)
  set(source ${PROJECT_SOURCE_DIR}/${page})
  get_filename_component(name ${page} NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} manual)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"tarvenox\" \"User Commands\""
         "\\1\"tarvenox ${PROJECT_VERSION}\" \"User Commands\"" manual "${manual}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/man/${name} CONTENT "${manual}" @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
