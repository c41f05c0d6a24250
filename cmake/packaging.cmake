# `cpack -G DEB` in a build directory: a Debian package of all that `cmake --install` puts in
# place (the programs, manual pages, desktop entry and icons), its run-time dependencies found by
# dpkg-shlibdeps from the libraries the programs are linked with.
set(CPACK_PACKAGE_NAME tarvenox)
set(CPACK_PACKAGE_VENDOR TARVENOX)
set(CPACK_PACKAGE_CONTACT "TARVENOX maintainers <maintainers@tarvenox.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "viewer of 16-colour bit-image pictures on an emulated EGA/VGA screen")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "TARVENOX shows 16-colour bit-image pictures with their palette files, one after another, "
       "on an emulated EGA/VGA screen in a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
