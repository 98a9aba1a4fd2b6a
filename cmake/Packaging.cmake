# The Debian package, made by `cpack -G DEB` in a release build (scripts/package). It holds
# what `cmake --install` puts under /usr, and the Debian package's own documents, which
# cmake/DebianDocuments.cmake adds to the staging folder.
set(CPACK_PACKAGE_NAME rasterline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The rasterline developers")
# The project has no web home or mailing list yet: the address is built from the same stand-in
# domain as the AppStream id, and names the project, not a person.
set(CPACK_PACKAGE_CONTACT "rasterline developers <rasterline@${RASTERLINE_DOMAIN}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see the cells a straight line covers on a coarse grid")
# The desktop entry names the binary by its installed path, so the files are staged with
# DESTDIR under the real prefix, not under a prefix inside the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Native windows in a Wayland session; without it the program opens through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "rasterline shows how a straight line is rasterized. Its window holds a grid
of 50 by 50 cells. Press any mouse button over one cell to start a line, and
over another cell to end it: both cells and every cell that Bresenham's
integer walk visits between them turn black. Marks only accumulate.")

# The package's dates are those of the last commit, so that the same commit packs to the same
# bytes (see cmake/DebianDocuments.cmake).
set(CPACK_RASTERLINE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_RASTERLINE_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set(CPACK_RASTERLINE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianDocuments.cmake)

include(CPack)
