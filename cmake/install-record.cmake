# make uninstall's record (scripts/uninstall.sh reads it): one per place an install from this
# build tree went to, DESTDIR and prefix, in SUITE_INSTALL_RECORDS/<first 16 hex digits of the
# SHA-256 of "DESTDIR\nprefix">/, so that each place is undone on its own, in any order:
#   place     DESTDIR, then the prefix
#   manifest  the files installed there (without DESTDIR)
#   folders   the folders any install there made, with DESTDIR
#   keys      the prefix's test-key folder (without DESTDIR), where the programs look for it
# Run twice by every install. First (SUITE_INSTALL_STEP first), before anything is installed:
# the folders missing now, and the key folder (SUITE_KEY_FOLDER, for install-test-key.cmake).
# Last, once everything is installed: the record.
set(destdir "$ENV{DESTDIR}")
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
set(place "${destdir}${prefix}")

if(SUITE_INSTALL_STEP STREQUAL "first")
  # The programs' own rule (signing::configuration_folder), not a copy of it.
  execute_process(COMMAND "${SUITE_KEY_FOLDER_PROGRAM}" "${prefix}" OUTPUT_VARIABLE SUITE_KEY_FOLDER
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(wanted "")
  foreach(folder IN LISTS SUITE_INSTALL_FOLDERS)
    list(APPEND wanted "${place}/${folder}")
  endforeach()
  # Without DESTDIR the install makes the key, and its folder where there is none.
  if(destdir STREQUAL "")
    list(APPEND wanted "${SUITE_KEY_FOLDER}")
  endif()
  set(SUITE_INSTALL_MADE "")
  foreach(path IN LISTS wanted)
    while(NOT IS_DIRECTORY "${path}")
      list(APPEND SUITE_INSTALL_MADE "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  return()
endif()

string(SHA256 key "${destdir}\n${prefix}")
string(SUBSTRING "${key}" 0 16 key)
set(record "${SUITE_INSTALL_RECORDS}/${key}")
# Folders an earlier install there made stay listed: this one found them there.
set(made "")
if(EXISTS "${record}/folders")
  file(STRINGS "${record}/folders" made)
endif()
list(APPEND made ${SUITE_INSTALL_MADE})
list(REMOVE_DUPLICATES made)
string(JOIN "\n" folders ${made})
string(JOIN "\n" files ${CMAKE_INSTALL_MANIFEST_FILES})
file(WRITE "${record}/place" "${destdir}\n${prefix}\n")
file(WRITE "${record}/manifest" "${files}\n")
file(WRITE "${record}/folders" "${folders}\n")
file(WRITE "${record}/keys" "${SUITE_KEY_FOLDER}\n")
