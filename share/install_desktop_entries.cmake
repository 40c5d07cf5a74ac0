# Run by `cmake --install`: writes the desktop entries with the full path of
# the installed programs, which only the install step knows (--prefix may
# name another prefix than the one configured).
set(bindir "${CMAKE_INSTALL_PREFIX}/bin")
file(GLOB templates "${CMAKE_CURRENT_LIST_DIR}/*.desktop.in")
foreach(template ${templates})
  get_filename_component(name "${template}" NAME_WLE)
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${name}")
  message(STATUS "Installing: ${entry}")
  configure_file("${template}" "${entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endforeach()
