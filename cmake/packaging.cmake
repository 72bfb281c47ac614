# The Debian package: `cpack -G DEB` in a Release build folder (scripts/package does it all).
# It holds what `cmake --install` lays out, under /usr.
set(CPACK_PACKAGE_NAME brimwell)
set(CPACK_PACKAGE_VENDOR Halvery)
set(CPACK_PACKAGE_CONTACT "Halvery <support@halvery.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and replace text in many Visio drawings")
set(CPACK_PACKAGE_DESCRIPTION
    "Brimwell finds and replaces text in many Visio drawings in one run, without Visio: its own
engine reads and writes the drawing files, keeps their formatting and saves each one in place.
It edits Visio 2013 and later files (.vsdx .vsdm .vssx .vssm .vstx .vstm) and Visio XML files
(.vdx .vsx .vtx). The window program brimwell comes with three sample drawings to try it on;
brimwell-cli is its batch twin for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time is named
# here: Qt's platform plugins (the window cannot open without them) and the fonts the window is
# laid out in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_GENERATOR DEB)
include(CPack)
