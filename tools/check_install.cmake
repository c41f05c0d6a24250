# Installs the build into a scratch DESTDIR and fails unless the programs, their manual pages,
# the SDL display module, the file managers' .thumbnailer file, the desktop entry, the bash
# completion and the icons are where a user and a desktop look for them, each icon of the size
# its folder says, every manual page naming the project's version and the installed viewer
# finding its module.
# Called with -DBUILD=<build dir> -DOUT=<scratch dir> -DVERSION=<X.Y.Z> -DSOURCE=<source dir>.
file(REMOVE_RECURSE ${OUT})
set(ENV{DESTDIR} ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(icons share/icons/hicolor)
foreach(file bin/tarvenox share/man/man1/tarvenox.1
             bin/tarvenox-convert share/man/man1/tarvenox-convert.1
             bin/tarvenox-thumbnailer share/man/man1/tarvenox-thumbnailer.1
             share/thumbnailers/tarvenox.thumbnailer share/applications/tarvenox.desktop
             share/bash-completion/completions/tarvenox
             share/bash-completion/completions/tarvenox-convert
             share/bash-completion/completions/tarvenox-thumbnailer
             ${icons}/scalable/apps/tarvenox.svg)
  if(NOT EXISTS ${OUT}/usr/local/${file})
    message(FATAL_ERROR "cmake --install did not put ${file} in place")
  endif()
endforeach()
foreach(page tarvenox tarvenox-convert tarvenox-thumbnailer)
  file(STRINGS ${OUT}/usr/local/share/man/man1/${page}.1 header LIMIT_COUNT 1)
  if(NOT header MATCHES "\"tarvenox ${VERSION}\" \"User Commands\"$")
    message(FATAL_ERROR "the installed ${page}.1 does not name version ${VERSION}: ${header}")
  endif()
endforeach()
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${OUT}/usr/local/${icons}/${size}x${size}/apps/tarvenox.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "cmake --install did not put the ${size}x${size} icon in place")
  endif()
  # The PNG signature, then the header chunk's width and height.
  file(READ ${png} head LIMIT 24 HEX)
  math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${head}" 32 16 dimensions)
  string(REGEX REPLACE "^0x" "" want "${want}")
  string(LENGTH "${want}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT head MATCHES "^89504e470d0a1a0a" OR NOT dimensions STREQUAL "${zeros}${want}${zeros}${want}")
    message(FATAL_ERROR "${png} is not a ${size}x${size} PNG: ${head}")
  endif()
endforeach()
# The converter's readers of the formats beside PNG are a module beside the SDL one.
file(GLOB_RECURSE readers ${OUT}/usr/local/*/tarvenox/tarvenox-image-readers.so)
if(NOT readers)
  message(FATAL_ERROR "cmake --install did not put the converter's image readers in place")
endif()
# The SDL window is a module the installed program loads from its library directory.
file(GLOB_RECURSE modules ${OUT}/usr/local/*/tarvenox/tarvenox-sdl.so)
if(NOT modules)
  message(FATAL_ERROR "cmake --install did not put the SDL display module in place")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        TARVENOX_BACKEND=sdl ${OUT}/usr/local/bin/tarvenox ICON.IMG
                WORKING_DIRECTORY ${SOURCE}/samples
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
if(err MATCHES "module" OR NOT out MATCHES "EGA/VGA graphics required")
  message(FATAL_ERROR "the installed program did not load its SDL module: ${out}${err}")
endif()
