# Run by `cmake --install` once every file is in place: each installed
# program and library that was linked with the build folder's RUNPATH
# (TAPORA_BUILD_RUNPATH) gets instead the path from its own folder to
# <prefix>/lib/tapora, where the platform libraries are installed (a folder
# of their own: they are Tapora's, for no other program), so that it finds
# them wherever the prefix is and never looks in the build folder.
set(tapora_lib "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/tapora")
foreach(tapora_installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  # The manifest names each file in the prefix; a staged install (DESTDIR)
  # put it below DESTDIR.
  set(tapora_file "$ENV{DESTDIR}${tapora_installed}")
  if(IS_SYMLINK "${tapora_file}" OR NOT EXISTS "${tapora_file}")
    continue()
  endif()
  file(READ "${tapora_file}" tapora_magic LIMIT 4 HEX)
  if(NOT tapora_magic STREQUAL "7f454c46")
    continue()
  endif()
  get_filename_component(tapora_folder "${tapora_file}" DIRECTORY)
  file(RELATIVE_PATH tapora_to_lib "${tapora_folder}" "${tapora_lib}")
  string(REGEX REPLACE "/$" "" tapora_to_lib "${tapora_to_lib}")  # ".." rather than "../"
  set(tapora_runpath "$ORIGIN")
  if(NOT tapora_to_lib STREQUAL "")
    string(APPEND tapora_runpath "/${tapora_to_lib}")
  endif()
  file(RPATH_CHANGE FILE "${tapora_file}" OLD_RPATH "${TAPORA_BUILD_RUNPATH}" NEW_RPATH "${tapora_runpath}")
endforeach()
