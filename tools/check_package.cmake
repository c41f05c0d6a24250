# Builds the Debian package of the build with cpack, unpacks it into a scratch root and fails
# unless it holds the programs, their compressed manual pages, the copyright file and
# changelog, desktop entry, metainfo, completion and icons, depends on the libraries the
# programs, the terminal display and the converter's image readers need and only recommends
# SDL2, which just the optional display module needs, and the unpacked program runs: with no
# argument, the usage text. With the C++ runtime linked in (TARVENOX_STATIC_RUNTIME), the
# viewer, its display modules and the thumbnailer need no libstdc++ or libgcc_s of the system
# (the converter does, shared with its image readers).
# Called with -DCPACK=<cpack> -DBUILD=<build dir> -DOUT=<scratch dir> -DSTATIC_RUNTIME=<0|1>.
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

foreach(field Depends Recommends)
  execute_process(COMMAND dpkg-deb --field ${packages} ${field} OUTPUT_VARIABLE ${field}
                  RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --field ${field} failed: ${result}")
  endif()
endforeach()
foreach(library libc6 libstdc\\+\\+6 libpng16-16 libimagequant0 libchafa0 libjpeg62-turbo libwebp7
                libgif7 libtiff6 liblcms2-2)
  if(NOT Depends MATCHES "(^|, )${library}( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${library}: ${Depends}")
  endif()
endforeach()
if(Depends MATCHES "libsdl2" OR NOT Recommends MATCHES "(^|, )libsdl2-2\\.0-0( |,|$)")
  message(FATAL_ERROR "SDL2 is not just recommended: Depends ${Depends}, Recommends ${Recommends}")
endif()
execute_process(COMMAND dpkg-deb --info ${packages} OUTPUT_VARIABLE info)
if(info MATCHES "ldconfig|postinst|postrm")
  message(FATAL_ERROR "the package has maintainer scripts, though it puts no library in the path:\n${info}")
endif()

set(root ${OUT}/root)
execute_process(COMMAND dpkg-deb --extract ${packages} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --extract failed: ${result}")
endif()
foreach(file bin/tarvenox bin/tarvenox-convert bin/tarvenox-thumbnailer
             share/man/man1/tarvenox.1.gz share/man/man1/tarvenox-convert.1.gz
             share/man/man1/tarvenox-thumbnailer.1.gz share/doc/tarvenox/copyright
             share/doc/tarvenox/changelog.gz share/applications/tarvenox.desktop
             share/metainfo/invalid.tarvenox.tarvenox.metainfo.xml
             share/bash-completion/completions/tarvenox-convert
             share/icons/hicolor/48x48/apps/tarvenox.png
             share/icons/hicolor/scalable/apps/tarvenox.svg)
  if(NOT EXISTS ${root}/usr/${file})
    message(FATAL_ERROR "the package has no /usr/${file}")
  endif()
endforeach()

if(STATIC_RUNTIME)
  file(GLOB_RECURSE display_modules ${root}/usr/lib*/tarvenox/tarvenox-sdl.so
       ${root}/usr/lib*/tarvenox/tarvenox-terminal.so)
  foreach(file ${root}/usr/bin/tarvenox ${root}/usr/bin/tarvenox-thumbnailer ${display_modules})
    execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR dynamic MATCHES "NEEDED[^\n]*(libstdc\\+\\+|libgcc_s)")
      message(FATAL_ERROR "${file} needs the shared C++ runtime, though it links it in:\n${dynamic}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${root}/usr/bin/tarvenox RESULT_VARIABLE result OUTPUT_VARIABLE usage
                ERROR_VARIABLE errors)
set(want "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
         "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n")
string(CONCAT want ${want})
if(NOT result EQUAL 0 OR NOT usage STREQUAL want OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the unpacked program gave ${result}, wrote\n${usage}\nand\n${errors}")
endif()
