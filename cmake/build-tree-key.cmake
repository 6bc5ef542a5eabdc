# Run by the build: the build tree's own test key, in the folder where the programs in its bin/
# look (the one key_folder gives for the build tree as prefix), when no pair is there, as make
# install makes a prefix's; a pair that is there is kept.
execute_process(COMMAND "${SUITE_KEY_FOLDER_PROGRAM}" "${SUITE_BUILD_TREE}"
  OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR folder STREQUAL "")
  message(FATAL_ERROR "No key folder for ${SUITE_BUILD_TREE}")
endif()
execute_process(COMMAND "${SUITE_MAKE_TEST_KEY}" --if-missing --readable "${folder}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "No test key made in ${folder}")
endif()
