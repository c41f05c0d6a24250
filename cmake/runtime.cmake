# The C++ runtime of what is installed: libstdc++ and libgcc linked into the viewer, its display
# modules and the thumbnailer rather than loaded at every start. Two fewer shared
# libraries to map and relocate cut the viewer's start by more than a quarter
# (docs/building.md).
# The program and its module then each hold a private copy of the runtime; what crosses between
# them (platform/host/display.h) is virtual calls on plain types, with no exception, RTTI or
# library container passed across and each allocation freed on the side that made it.
# Not the converter: its image readers module throws its failures through to it, which needs
# one runtime on both sides. Off under the sanitizers, whose interceptors need the runtime
# shared.
option(TARVENOX_STATIC_RUNTIME "Link the C++ runtime into the viewer, its modules and the thumbnailer" ON)

function(tarvenox_static_runtime target)
  if(TARVENOX_STATIC_RUNTIME AND NOT TARVENOX_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
