# Run by `cmake --install`: writes the desktop entries with the full path of
# the installed programs, which only the install step knows (--prefix may
# name another prefix than the one configured).
set(bindir "${CMAKE_INSTALL_PREFIX}/bin")
# The desktop finds the icon by its name in the icon theme of the system's
# data folders; from any other prefix an entry names the icon's file.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(icon tapora)
else()
  set(icon "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/tapora.png")
endif()
file(GLOB templates "${CMAKE_CURRENT_LIST_DIR}/*.desktop.in")
set(entries)
foreach(template ${templates})
  get_filename_component(name "${template}" NAME_WLE)
  list(APPEND entries "${template}" "${CMAKE_INSTALL_PREFIX}/share/applications/${name}")
endforeach()
# The session's autostart entries are the system's, whatever the prefix.
if(TAPORA_XDG_AUTOSTART)
  list(APPEND entries "${CMAKE_CURRENT_LIST_DIR}/tapora-keyboard.desktop.in" "/etc/xdg/autostart/tapora-keyboard.desktop")
endif()
# The manifest names each file as installed, without DESTDIR.
while(entries)
  list(POP_FRONT entries template entry)
  message(STATUS "Installing: $ENV{DESTDIR}${entry}")
  configure_file("${template}" "$ENV{DESTDIR}${entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endwhile()
