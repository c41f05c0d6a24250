# Installs the build into a scratch DESTDIR and fails unless the programs, their manual pages
# and the file managers' .thumbnailer file are where a user (or a file manager) looks for them,
# the viewer's page naming the project's version. Called with -DBUILD=<build dir>
# -DOUT=<scratch dir> -DVERSION=<X.Y.Z>.
file(REMOVE_RECURSE ${OUT})
set(ENV{DESTDIR} ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/tarvenox share/man/man1/tarvenox.1
             bin/tarvenox-convert share/man/man1/tarvenox-convert.1
             bin/tarvenox-thumbnailer share/man/man1/tarvenox-thumbnailer.1
             share/thumbnailers/tarvenox.thumbnailer)
  if(NOT EXISTS ${OUT}/usr/local/${file})
    message(FATAL_ERROR "cmake --install did not put ${file} in place")
  endif()
endforeach()
file(STRINGS ${OUT}/usr/local/share/man/man1/tarvenox.1 header LIMIT_COUNT 1)
if(NOT header MATCHES "\"tarvenox ${VERSION}\"")
  message(FATAL_ERROR "the installed manual page does not name version ${VERSION}: ${header}")
endif()
