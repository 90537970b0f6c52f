# Installing for one user, no root needed: the program in a folder of its own (its settings
# file Tanabx.ini is created beside it), a launcher link in bin/, the desktop menu entry
# and the application icon at the freedesktop places. Under a system prefix (/usr, as the
# Debian package installs it, or /usr/local) the program's folder is lib/tanabx, which only
# root may write, so that a user's settings go to ~/.config/Tanabx/ instead.
#
#   cmake --install build                      into ~/.local
#   cmake --install build --prefix /some/dir   elsewhere
#   cmake --build build --target uninstall     removes what the last install put there

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()
set(tanabx_appdir_doc "Folder of the program, relative to the install prefix or absolute \
(empty: lib/tanabx under /usr and /usr/local, opt/tanabx under any other prefix)")
# A build folder configured before the default depended on the prefix holds the old
# default; it gives way to the new one.
get_property(tanabx_appdir_old_doc CACHE TANABX_INSTALL_APPDIR PROPERTY HELPSTRING)
if(tanabx_appdir_old_doc STREQUAL "Folder of the program, relative to the install prefix"
   AND TANABX_INSTALL_APPDIR STREQUAL "opt/tanabx")
  set(TANABX_INSTALL_APPDIR "" CACHE STRING "${tanabx_appdir_doc}" FORCE)
endif()
set(TANABX_INSTALL_APPDIR "" CACHE STRING "${tanabx_appdir_doc}")

# The program's folder is known only when the prefix is, at install time (a package is
# staged under /usr from the same build folder as a user install into ~/.local). The
# install script works it out first; the rules below install into it by its variable (a
# destination is written into the install script as it stands, so it is read there).
install(CODE "set(tanabx_appdir \"${TANABX_INSTALL_APPDIR}\")")
install(CODE [==[
  if(tanabx_appdir STREQUAL "")
    if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
      set(tanabx_appdir "lib/tanabx")
    else()
      set(tanabx_appdir "opt/tanabx")
    endif()
  endif()
]==])
if(TANABX_INSTALL_APPDIR STREQUAL "")
  set(TANABX_APPDIR_DESTINATION "\${tanabx_appdir}")
else()
  set(TANABX_APPDIR_DESTINATION "${TANABX_INSTALL_APPDIR}")
endif()

install(TARGETS Tanabx RUNTIME DESTINATION ${TANABX_APPDIR_DESTINATION})

# The application icon at every size drawn, each under the size it is drawn at.
set(tanabx_app_icons
  16 app-16.png
  32 app.png
  64 app-64.png
  128 app-128.png
  scalable app.svg)
while(tanabx_app_icons)
  list(POP_FRONT tanabx_app_icons size icon)
  get_filename_component(ext "${icon}" LAST_EXT)
  if(NOT size STREQUAL "scalable")
    set(size "${size}x${size}")
  endif()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/${icon}
    DESTINATION share/icons/hicolor/${size}/apps RENAME tanabx${ext})
endwhile()

# The file type of entry files (*.tbx), opened by the program through its menu entry.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tanabx-mime.xml
  DESTINATION share/mime/packages RENAME tanabx.xml)

# The launcher link and the menu entry name the installed program by the prefix given at
# install time, so they are made then.
install(CODE "set(tanabx_desktop_template \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/tanabx.desktop.in\")")
install(CODE [==[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  if(IS_ABSOLUTE "${tanabx_appdir}")
    set(program "${tanabx_appdir}/Tanabx")
    set(link_target "${program}")
  else()
    set(program "${CMAKE_INSTALL_PREFIX}/${tanabx_appdir}/Tanabx")
    set(link_target "../${tanabx_appdir}/Tanabx")
  endif()

  # A folder made here gets the mode of those the install rules make, whatever the umask
  # (a package's folders must read 0755).
  foreach(folder "${root}/bin" "${root}/share/applications")
    if(NOT IS_DIRECTORY "${folder}")
      file(MAKE_DIRECTORY "${folder}")
      file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()

  set(link "${root}/bin/tanabx")
  message(STATUS "Installing: ${link} -> ${link_target}")
  file(CREATE_LINK "${link_target}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")

  # Exec: quoted when the path holds a reserved character, then escaped as a string value.
  set(exec "${program}")
  if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    foreach(c "\\" "\"" "`" "$")
      string(REPLACE "${c}" "\\${c}" exec "${exec}")
    endforeach()
    set(exec "\"${exec}\"")
    string(REPLACE "\\" "\\\\" exec "${exec}")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")

  set(desktop "${root}/share/applications/tanabx.desktop")
  message(STATUS "Installing: ${desktop}")
  file(READ "${tanabx_desktop_template}" text)
  string(REPLACE "@TANABX_EXEC@" "${exec}" text "${text}")
  file(WRITE "${desktop}" "${text}")
  file(CHMOD "${desktop}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${desktop}")

  # The desktop learns the file type and its program from its caches; a staged install
  # (DESTDIR) leaves that to the package's own scripts.
  if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    if(update_mime)
      execute_process(COMMAND "${update_mime}" "${root}/share/mime")
    endif()
    if(update_desktop)
      execute_process(COMMAND "${update_desktop}" "${root}/share/applications")
    endif()
  endif()
]==])

# uninstall: every file of the last install's manifest, then the program's own folder if
# nothing else is left in it (a settings file the program wrote stays, and the folder too).
file(WRITE ${CMAKE_BINARY_DIR}/tanabx_uninstall.cmake "set(manifest \"${CMAKE_BINARY_DIR}/install_manifest.txt\")
" [==[
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} not found")
endif()
file(STRINGS "${manifest}" files)
set(folders)
foreach(f IN LISTS files)
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing: ${f}")
    file(REMOVE "${f}")
  else()
    message(STATUS "Already gone: ${f}")
  endif()
  # The program's folder is where the program and its help file were.
  get_filename_component(name "${f}" NAME)
  if(name STREQUAL "Tanabx" OR name STREQUAL "Tanabx.hlp")
    get_filename_component(folder "${f}" DIRECTORY)
    list(APPEND folders "${folder}")
  endif()
endforeach()
if(folders)
  list(REMOVE_DUPLICATES folders)
endif()
foreach(folder IN LISTS folders)
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing: ${folder}")
    file(REMOVE_RECURSE "${folder}")
  elseif(left)
    message(STATUS "Kept: ${folder} (holds ${left})")
  endif()
endforeach()
file(REMOVE "${manifest}")

# The caches made at install time, beside the file type and the menu entry it removed:
# rebuilt for what is left, removed when nothing is.
set(mime "")
set(applications "")
foreach(f IN LISTS files)
  if(f MATCHES "^(.*/share/mime)/packages/tanabx\\.xml$")
    set(mime "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^(.*/share/applications)/tanabx\\.desktop$")
    set(applications "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(mime AND IS_DIRECTORY "${mime}")
  file(GLOB mime_packages "${mime}/packages/*")
  if(NOT mime_packages)
    message(STATUS "Removing: ${mime} (holds no file types any more)")
    file(REMOVE_RECURSE "${mime}")
  else()
    find_program(update_mime update-mime-database)
    if(update_mime)
      execute_process(COMMAND "${update_mime}" "${mime}")
    endif()
  endif()
endif()
if(applications AND IS_DIRECTORY "${applications}")
  file(GLOB entries "${applications}/*.desktop")
  if(NOT entries AND EXISTS "${applications}/mimeinfo.cache")
    message(STATUS "Removing: ${applications}/mimeinfo.cache")
    file(REMOVE "${applications}/mimeinfo.cache")
  elseif(entries)
    find_program(update_desktop update-desktop-database)
    if(update_desktop)
      execute_process(COMMAND "${update_desktop}" "${applications}")
    endif()
  endif()
endif()
]==])
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/tanabx_uninstall.cmake
  COMMENT "Removing the installed files of Tanabx"
  VERBATIM)
