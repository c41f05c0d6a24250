# `cpack -G DEB` in a build directory: a Debian package of all that `cmake --install` puts in
# place (the programs, manual pages, desktop entry, metainfo, completion and icons), finished
# as Debian's tools would finish it by cmake/debian_staging.cmake.
set(CPACK_PACKAGE_NAME tarvenox)
set(CPACK_PACKAGE_VENDOR TARVENOX)
set(CPACK_PACKAGE_CONTACT "TARVENOX maintainers <maintainers@tarvenox.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "viewer of 16-colour bit-image pictures on an emulated EGA/VGA screen")
# Lines of at most 80 characters, as the control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "TARVENOX shows 16-colour bit-image pictures with their palette files, one\n"
       "after another, on an emulated EGA/VGA screen in a window.\n"
       "\n"
       "tarvenox-convert makes such pictures from PNG files and PNG files from them;\n"
       "tarvenox-thumbnailer gives file managers their thumbnails.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The dependencies come from debian_staging.cmake, which tells the programs' from the module's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_TARVENOX_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_staging.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
