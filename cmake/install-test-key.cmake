# Run by make install: the machine's test key in the prefix's configuration folder, made as
# the Debian package's postinst makes it, when no pair is there. Never with DESTDIR: a staged
# tree (a package) carries no private key.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
# The folder the programs look in (signing/signing_files.cpp): /etc for / and /usr.
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/" OR prefix STREQUAL "/usr")
  set(folder /etc/android-console-suite)
else()
  set(folder "${prefix}/etc/android-console-suite")
endif()
execute_process(
  COMMAND "${prefix}/${SUITE_SHARE_DIR}/make-test-key.sh" --if-missing --readable "${folder}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "No test key made in ${folder}")
endif()
