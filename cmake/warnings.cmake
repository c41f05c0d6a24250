# The project's warnings, for its own code only: every target the project builds links this
# PRIVATE, so nothing leaks to a project that takes ours in, and flags of a packager's own
# (CXXFLAGS) stay as they are. TARVENOX_WERROR turns every warning into an error; the test
# script and CI set it, a plain build leaves it off so that a newer compiler's new warning
# does not break a user's build.
option(TARVENOX_WERROR "Treat compiler warnings as errors" OFF)

add_library(tarvenox_warnings INTERFACE)
target_compile_options(tarvenox_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  $<$<BOOL:${TARVENOX_WERROR}>:-Werror>
  # GCC 12 at -O2 and above reports overlapping copies inside std::string for ordinary
  # concatenations such as `"." + name` (GCC bug 105329, fixed in GCC 13): off there only.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# Fails the configure step when a target that compiles code does not link tarvenox_warnings,
# so that a new library or program cannot slip past the warnings. Call it once, after every
# add_subdirectory.
function(tarvenox_check_warnings)
  set(directories ${PROJECT_SOURCE_DIR})
  set(missing)
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "tarvenox_warnings" IN_LIST links)
          list(APPEND missing ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "These targets do not link tarvenox_warnings PRIVATE: ${missing}")
  endif()
endfunction()
