# Run by make install: the machine's test key in the prefix's configuration folder, made as
# the Debian package's postinst makes it, when no pair is there. Never with DESTDIR: a staged
# tree (a package) carries no private key. The folder, SUITE_KEY_FOLDER, is the one the
# programs look in (install-record.cmake asks them).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
execute_process(
  COMMAND "${prefix}/${SUITE_SHARE_DIR}/make-test-key.sh" --if-missing --readable "${SUITE_KEY_FOLDER}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "No test key made in ${SUITE_KEY_FOLDER}")
endif()
