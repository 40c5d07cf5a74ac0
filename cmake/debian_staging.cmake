# Run by CPack once the prefix is installed into its staging folder, before
# the Debian package is made of it: what Debian asks of a package's files
# beyond what `cmake --install` lays out. The copyright file and the
# changelog go into /usr/share/doc/tapora, the changelog and the manual pages
# compressed as gzip -9n does (no name, no time: the same bytes every build),
# the manual pages' links follow their pages, and lintian's overrides say
# why what it warns of is right here.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(debian "${CMAKE_CURRENT_LIST_DIR}/../share/debian")

file(STRINGS "${debian}/changelog" heading LIMIT_COUNT 1)
if(NOT heading MATCHES "^tapora \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "share/debian/changelog starts with '${heading}', not with version ${CPACK_PACKAGE_VERSION}")
endif()

function(tapora_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip cannot compress ${file}")
  endif()
endfunction()

set(doc "${staged}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY "${debian}/copyright" "${debian}/changelog" DESTINATION "${doc}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
tapora_gzip("${doc}/changelog")

file(COPY "${debian}/lintian-overrides" DESTINATION "${staged}/share/lintian/overrides"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${staged}/share/lintian/overrides/lintian-overrides" "${staged}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(GLOB pages "${staged}/share/man/man*/*")
foreach(page ${pages})
  if(IS_SYMLINK "${page}")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}.gz" "${page}.gz" SYMBOLIC)
  else()
    tapora_gzip("${page}")
  endif()
endforeach()
