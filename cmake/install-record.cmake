# Run first by every install (cmake --install): writes SUITE_INSTALL_RECORD for make uninstall
# (scripts/uninstall.sh). Its first line is where the install goes (DESTDIR and prefix), the
# others the folders of SUITE_INSTALL_FOLDERS that do not exist there yet, with their missing
# parents: the folders this install makes. While a file of the earlier install to the same
# place is still there (its manifest is written at the end), the folders it made stay listed.
set(place "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "")
get_filename_component(build "${SUITE_INSTALL_RECORD}" DIRECTORY)
if(EXISTS "${SUITE_INSTALL_RECORD}" AND EXISTS "${build}/install_manifest.txt")
  file(STRINGS "${SUITE_INSTALL_RECORD}" lines)
  list(POP_FRONT lines recorded)
  file(STRINGS "${build}/install_manifest.txt" installed)
  foreach(file IN LISTS installed)
    if(recorded STREQUAL place AND (EXISTS "$ENV{DESTDIR}${file}" OR IS_SYMLINK "$ENV{DESTDIR}${file}"))
      set(made ${lines})
      break()
    endif()
  endforeach()
endif()
foreach(folder IN LISTS SUITE_INSTALL_FOLDERS)
  set(path "${place}/${folder}")
  while(NOT IS_DIRECTORY "${path}")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
string(JOIN "\n" text "${place}" ${made})
file(WRITE "${SUITE_INSTALL_RECORD}" "${text}\n")
