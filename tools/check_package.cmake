# Builds the Debian package of the build with cpack, unpacks it into a scratch root and fails
# unless it holds the program, its manual page, desktop entry and icons, declares the run-time
# libraries the program needs, and the unpacked program runs: with no argument, the usage text.
# Called with -DCPACK=<cpack> -DBUILD=<build dir> -DOUT=<scratch dir>.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed: ${result}\n${output}")
endif()
file(GLOB packages ${OUT}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${packages}")
endif()

execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends
                RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(library libc6 libstdc\\+\\+6 libsdl2-2\\.0-0 libx11-6)
  if(NOT result EQUAL 0 OR NOT depends MATCHES "(^|, )${library}( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${library}: ${depends}")
  endif()
endforeach()

set(root ${OUT}/root)
execute_process(COMMAND dpkg-deb --extract ${packages} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --extract failed: ${result}")
endif()
foreach(file bin/tarvenox share/man/man1/tarvenox.1 share/applications/tarvenox.desktop
             share/icons/hicolor/48x48/apps/tarvenox.png
             share/icons/hicolor/scalable/apps/tarvenox.svg)
  if(NOT EXISTS ${root}/usr/${file})
    message(FATAL_ERROR "the package has no /usr/${file}")
  endif()
endforeach()

execute_process(COMMAND ${root}/usr/bin/tarvenox RESULT_VARIABLE result OUTPUT_VARIABLE usage
                ERROR_VARIABLE errors)
set(want "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
         "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n")
string(CONCAT want ${want})
if(NOT result EQUAL 0 OR NOT usage STREQUAL want OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the unpacked program gave ${result}, wrote\n${usage}\nand\n${errors}")
endif()
