# Installs the build into a scratch DESTDIR and fails unless appstreamcli, without the network,
# passes the installed tree's metainfo beside the desktop entry it launches, and the newest
# release it names is the project's version.
# Called with -DAPPSTREAMCLI=<appstreamcli> -DBUILD=<build dir> -DOUT=<scratch dir>
# -DVERSION=<X.Y.Z>.
file(REMOVE_RECURSE ${OUT})
set(ENV{DESTDIR} ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB metainfo ${OUT}/usr/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
  message(FATAL_ERROR "cmake --install put no metainfo file in place")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${OUT}/usr
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree failed: ${result}")
endif()
file(READ ${metainfo} text)
if(NOT text MATCHES "<releases>[ \n]*<release version=\"([^\"]+)\"" OR
   NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the newest release in ${metainfo} is not ${VERSION}: ${CMAKE_MATCH_1}")
endif()
