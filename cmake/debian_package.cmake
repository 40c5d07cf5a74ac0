# The Debian package of the installed prefix (scripts/deb runs `cpack -G DEB`
# in a build configured for /usr): what `cmake --install` lays out, the
# programs stripped, its dependencies found by dpkg-shlibdeps from the shared
# libraries the programs and libraries link, and the documentation in the
# form Debian asks for (cmake/debian_staging.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tapora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tapora maintainers <maintainers@users.noreply.c-seed-6327f6ca.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stylus soft keyboard with glossary expansion")
set(CPACK_PACKAGE_DESCRIPTION "Tapora is a soft keyboard for the stylus, docked at the bottom of the
screen: a tap on a key gives its character, and a slide in one of eight
directions, short or long, gives its capital, an accented letter or a text
of the user's own. A glossary follows the word being typed and offers up to
two expansions below the keys.
.
On an X11 or wlroots Wayland desktop the keyboard types into whatever
application has the focus without taking it, and keeps its band of the
screen free of other windows. A glossary editor, a slide customizer and an
options sheet come with it, and the tapora command reaches the same stores
from a shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link names: Qt's platform plugins (offscreen for the
# headless host, xcb for X11), and Qt's Wayland plugin for the companions on
# a Wayland desktop; the language model word completion reads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, pocketsphinx-en-us")
# The sync folder is carried by a sync tool of the user's choosing.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "syncthing")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
include(CPack)
