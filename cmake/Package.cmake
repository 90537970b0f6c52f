# The Debian package: `cmake --build build --target package` makes
# build/tanabx_<version>_<arch>.deb with CPack's DEB generator, from the same install rules
# as an install for one user (cmake/Install.cmake), staged under /usr: the program and its
# help file in /usr/lib/tanabx, the command /usr/bin/tanabx, the menu entry, the
# entry-file type, the icons, the manual page and the package's copyright and changelog.
# The shared-mime-info, desktop-file-utils and icon-cache packages pick the type, the
# menu entry and the icons up by their own triggers, so the package needs no scripts for
# them.

set(tanabx_docs ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(tanabx_debian ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian)

# The manual page and the changelog are installed compressed, as Debian keeps them: at
# the highest level, with no name or time stamp in them, so that two builds are alike.
configure_file(${tanabx_debian}/tanabx.1.in ${tanabx_docs}/tanabx.1 @ONLY)
set(tanabx_compressed)
foreach(doc ${tanabx_docs}/tanabx.1 ${tanabx_debian}/changelog)
  get_filename_component(name "${doc}" NAME)
  add_custom_command(OUTPUT ${tanabx_docs}/${name}.gz
    COMMAND sh -c "gzip -n -9 -c \"$1\" >\"$2\"" sh ${doc} ${tanabx_docs}/${name}.gz
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND tanabx_compressed ${tanabx_docs}/${name}.gz)
endforeach()
add_custom_target(tanabx_docs ALL DEPENDS ${tanabx_compressed})

install(FILES ${tanabx_docs}/tanabx.1.gz DESTINATION share/man/man1)
install(FILES ${tanabx_debian}/copyright ${tanabx_docs}/changelog.gz DESTINATION share/doc/tanabx)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tanabx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tanabx)
set(CPACK_PACKAGE_CONTACT "Tanabx maintainers <maintainers@users.noreply.c-seed-35e6a33c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shelf of shortcuts with a Japanese interface")
# The synopsis above, and this below it (lines under 80 characters, as Debian wants them).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tanabx keeps shortcuts to files, folders and programs on one shelf: entries
of a title and a path in a list with four views, an editor for them, files
dropped on the window to add them, and the desktop's own program to open each
one. A shelf is stored in an entry file (*.tbx, code page 932), which a file
manager opens in Tanabx.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The libraries the program links come from dpkg-shlibdeps; what it loads or starts at
# run time is named here: a Japanese font, the icon themes of the file and folder icons,
# Qt's SVG support for the scalable ones, xdg-open for opening entries, and the type
# database and the menu-entry cache without which a file manager knows no program for
# entry files (GIO asks the cache).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, adwaita-icon-theme, hicolor-icon-theme, \
libqt6svg6, xdg-utils, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${tanabx_debian}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Staged by DESTDIR, so that the install rules see the real prefix /usr and write it into
# the menu entry and the command's link; stripped, folders 0755 whatever the umask.
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A package is not made with a changelog that does not name its version.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/tanabx_package_check.cmake)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tanabx_package_check.cmake
  "set(changelog \"${tanabx_debian}/changelog\")\n" [==[
file(STRINGS "${changelog}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^tanabx \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${first}\", not with an entry "
    "for version ${CPACK_PACKAGE_VERSION}: add one for it")
endif()
]==])

include(CPack)
