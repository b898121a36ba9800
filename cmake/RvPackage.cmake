# The Debian package (`make package`, i.e. cpack -G DEB in the build folder). Shared libraries
# the executable links come from dpkg-shlibdeps; what Qt loads at run time without linking it
# (the SVG icon plugin, the theme icons, Qt's own French texts, image formats for thumbnails)
# and the programs started by name are listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravendole)
set(CPACK_PACKAGE_VENDOR Veltrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file explorer with secure deletion, purge and search")
set(CPACK_PACKAGE_DESCRIPTION
    "Ravendole shows the folder tree and a detailed list of the shown folder, and gathers the \
tools around it: secure deletion of files and of a drive's free space, a purge of temporary \
folders and the trash, search, a folder-size chart, rename, file dates, favourites, digests and \
a password generator. Its interface is in French, or in English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ravendole developers <ravendole@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 and offscreen platform plugins come with libqt6gui6 (a linked library); Wayland's
# is recommended, Qt falls back to X11 through XWayland without it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, adwaita-icon-theme, hicolor-icon-theme, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, qt6-translations-l10n, qt6-wayland, qt6-image-formats-plugins, x11-xserver-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libglib2.0-bin, gvfs-backends, x-terminal-emulator")
# The install step needs only the executable, not the tests: `make package` builds it first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
