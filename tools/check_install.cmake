# Installs the build into a scratch DESTDIR and fails unless the program, its SDL display module
# and its manual page are where they belong. Called with -DBUILD=<build dir> -DOUT=<scratch dir>
# -DSOURCE=<source dir>.
file(REMOVE_RECURSE ${OUT})
set(ENV{DESTDIR} ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/tarvenox share/man/man1/tarvenox.1)
  if(NOT EXISTS ${OUT}/usr/local/${file})
    message(FATAL_ERROR "cmake --install did not put ${file} in place")
  endif()
endforeach()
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
