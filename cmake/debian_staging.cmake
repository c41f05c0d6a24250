# Run by cpack on the installed tree before it makes the Debian package: what Debian's own
# tools (dh_installman, dh_installchangelogs, dh_shlibdeps) would do to it. The manual pages
# and the changelog are compressed as Debian keeps them, the DEP-5 copyright file is added, and
# the dependencies are found by dpkg-shlibdeps: the programs' libraries and those of the
# terminal display module and the converter's image readers module are depended on, the
# optional SDL module's only recommended (the viewer draws on X11 itself without it). CPack's
# own shlibdeps is off, which also keeps ldconfig out of the maintainer scripts: the modules are
# private, no library is in the linker's path.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
find_program(GZIP gzip REQUIRED)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)

# gzip -9n: the best compression, and no name or time stamp, so the package is reproducible.
function(compress file)
  execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${result}")
  endif()
  file(CHMOD ${file}.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page ${pages})
  compress(${page})
endforeach()

# A native package's changelog: its latest entry must be the version being packaged.
set(changelog ${CPACK_TARVENOX_DEBIAN_DIR}/changelog)
file(STRINGS ${changelog} latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "${changelog} has no entry for ${CPACK_PACKAGE_VERSION} on top: ${latest}")
endif()
file(COPY ${changelog} ${CPACK_TARVENOX_DEBIAN_DIR}/copyright DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
compress(${doc}/changelog)

# dpkg-shlibdeps wants a debian/control in its working directory; none is read.
set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(WRITE ${scratch}/debian/control "")
function(shlibdeps files out)
  execute_process(COMMAND ${DPKG_SHLIBDEPS} -O ${files} WORKING_DIRECTORY ${scratch}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${result}\n${output}\n${errors}")
  endif()
  string(REPLACE ", " ";" list "${CMAKE_MATCH_1}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

file(GLOB programs ${root}/bin/*)
# The module's folder, under lib/ or a multiarch lib/<triplet>/.
file(GLOB_RECURSE modules ${root}/lib*/*.so)
list(FILTER modules INCLUDE REGEX "/${CPACK_PACKAGE_NAME}/[^/]+\\.so$")
# The terminal module is how the viewer draws over ssh, with no window system at all, and the
# converter reads every format beside PNG through its image readers: what they
# need is depended on like the programs' libraries. Only the SDL module is optional.
set(optional_modules ${modules})
list(FILTER optional_modules INCLUDE REGEX "/${CPACK_PACKAGE_NAME}-sdl\\.so$")
list(FILTER modules EXCLUDE REGEX "/${CPACK_PACKAGE_NAME}-sdl\\.so$")
if(NOT programs OR NOT modules OR NOT optional_modules)
  message(FATAL_ERROR "no programs or no display modules under ${root}")
endif()
shlibdeps("${programs};${modules}" depends)
shlibdeps("${optional_modules}" module_depends)
# What the module needs beyond what the programs need already.
set(recommends "")
foreach(dependency ${module_depends})
  string(REGEX MATCH "^[^ ]+" name "${dependency}")
  set(needed NO)
  foreach(have ${depends})
    string(REGEX MATCH "^[^ ]+" have "${have}")
    if(have STREQUAL name)
      set(needed YES)
    endif()
  endforeach()
  if(NOT needed)
    list(APPEND recommends "${dependency}")
  endif()
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
file(REMOVE_RECURSE ${scratch})
