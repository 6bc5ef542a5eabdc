# What the releases need from the build: install rules and, on Windows, a version resource
# per program. The packages themselves are made by scripts/dist.sh (make dist).
include(GNUInstallDirs)

set(SUITE_PRODUCT_NAME "Android console suite")

if(WIN32)
  enable_language(RC)
endif()

if(NOT WIN32)
  # The man pages' date is the release date of the newest entry in packaging/debian/changelog.
  set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "cmake/packaging.cmake: no release date in ${changelog}")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  string(LENGTH "${day}" length)
  if(length EQUAL 1)
    set(day 0${day})
  endif()
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(SUITE_RELEASE_DATE ${year}-${month}-${day})

  # Bash completion: one file, and a link to it for each program name, which is the name
  # bash-completion looks for when it first completes that program.
  set(SUITE_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # The key-making script's folder (below).
  set(SUITE_SHARE_DIR share/android-console-suite)
  # The jar's path as the man pages show it: one quoted roff argument, as it is whatever it holds.
  string(REPLACE "\\" "\\e" SUITE_APKSIGNER_JAR_ROFF "${SUITE_APKSIGNER_JAR}")
  string(REPLACE "-" "\\-" SUITE_APKSIGNER_JAR_ROFF "${SUITE_APKSIGNER_JAR_ROFF}")
  string(REPLACE " " "\\ " SUITE_APKSIGNER_JAR_ROFF "${SUITE_APKSIGNER_JAR_ROFF}")
  string(REPLACE "\"" "\"\"" SUITE_APKSIGNER_JAR_ROFF "${SUITE_APKSIGNER_JAR_ROFF}")
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bash-completion)

  # What every man page says alike (packaging/man/common.roff): each piece as SUITE_MAN_<name>,
  # for the @SUITE_MAN_<name>@ of the pages. Not CMake lists: the text holds ";".
  set(common ${PROJECT_SOURCE_DIR}/packaging/man/common.roff)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${common})
  file(READ ${common} rest)
  set(marker "\n.\\\" piece ")
  string(FIND "${rest}" "${marker}" at)
  set(SUITE_MAN_PIECES "")
  while(NOT at EQUAL -1)
    string(LENGTH "${marker}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" 0 ${end} piece)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
    string(FIND "${rest}" "${marker}" at)
    if(at EQUAL -1)
      set(body "${rest}")
    else()
      string(SUBSTRING "${rest}" 0 ${at} body)
    endif()
    string(REGEX REPLACE "\n$" "" body "${body}")
    set(SUITE_MAN_${piece} "${body}")
    list(APPEND SUITE_MAN_PIECES ${piece})
  endwhile()
  if(NOT SUITE_MAN_PIECES)
    message(FATAL_ERROR "${common}: no pieces")
  endif()

  # The programs' rule for their test-key folder, as a build-tree program that the install
  # steps ask (it is not installed).
  add_executable(key_folder ${PROJECT_SOURCE_DIR}/packaging/key_folder.cpp)
  target_link_libraries(key_folder PRIVATE signing)
  set_target_properties(key_folder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)

  # make uninstall's record of each place installed to (cmake/install-record.cmake): its first
  # step comes before all others, its last after all others, at the end of the top directory.
  install(CODE "set(SUITE_INSTALL_RECORDS \"${PROJECT_BINARY_DIR}/installs\")
    set(SUITE_KEY_FOLDER_PROGRAM \"$<TARGET_FILE:key_folder>\")
    set(SUITE_INSTALL_FOLDERS \"${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;${SUITE_COMPLETIONS};${SUITE_SHARE_DIR}\")
    set(SUITE_INSTALL_STEP first)")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install-record.cmake)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL install CODE "set(SUITE_INSTALL_STEP last)")
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL install SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install-record.cmake)

  # Written once the table is read (suite_release_lists), with the programs' names.
  install(FILES ${PROJECT_BINARY_DIR}/bash-completion/android-console-suite
    DESTINATION ${SUITE_COMPLETIONS})
endif()

# What lists every program, made from the table: the completion's names and each program's
# kinds of arguments.
function(suite_release_lists)
  if(NOT WIN32)
    list(JOIN SUITE_PROGRAMS " " SUITE_PROGRAM_NAMES)
    set(SUITE_COMPLETION_ARGUMENTS "")
    foreach(name IN LISTS SUITE_PROGRAMS)
      string(APPEND SUITE_COMPLETION_ARGUMENTS "    [${name}]='${SUITE_PROGRAM_${name}_arguments}'\n")
    endforeach()
    string(REGEX REPLACE "\n$" "" SUITE_COMPLETION_ARGUMENTS "${SUITE_COMPLETION_ARGUMENTS}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/bash-completion/android-console-suite
      ${PROJECT_BINARY_DIR}/bash-completion/android-console-suite @ONLY)
  endif()
endfunction()

# Called by add_tool for every program, with its job in Chinese (tools/programs.tsv), which
# Explorer shows as the file description.
function(suite_release_tool name job)
  if(WIN32)
    set(SUITE_TOOL ${name})
    set(SUITE_JOB "${job}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
      ${PROJECT_BINARY_DIR}/version/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/version/${name}.rc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    # SEE ALSO names every other program, in alphabetical order.
    set(others ${SUITE_PROGRAMS})
    list(REMOVE_ITEM others ${name})
    list(SORT others)
    list(TRANSFORM others PREPEND ".BR ")
    list(TRANSFORM others APPEND " (1)")
    list(JOIN others ",\n" SUITE_SEE_ALSO)
    # The page with the pieces every page shares (above); SEE ALSO's holds the list just made.
    set(page ${PROJECT_SOURCE_DIR}/packaging/man/${name}.1)
    file(STRINGS ${page} wanted REGEX "@SUITE_MAN_[A-Z_]+@")
    foreach(line IN LISTS wanted)
      string(REGEX MATCH "@SUITE_MAN_([A-Z_]+)@" line "${line}")
      if(NOT CMAKE_MATCH_1 IN_LIST SUITE_MAN_PIECES)
        message(FATAL_ERROR "${page}: no piece ${CMAKE_MATCH_1} in packaging/man/common.roff")
      endif()
    endforeach()
    string(CONFIGURE "${SUITE_MAN_SEE_ALSO}" SUITE_MAN_SEE_ALSO @ONLY)
    configure_file(${page} ${PROJECT_BINARY_DIR}/man/${name}.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    file(CREATE_LINK android-console-suite ${PROJECT_BINARY_DIR}/bash-completion/${name} SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/bash-completion/${name} DESTINATION ${SUITE_COMPLETIONS})
  endif()
endfunction()

# The script that makes a test key pair, installed where the programs' hint names it
# (<prefix>/share/android-console-suite, found from the program's own folder) and placed the
# same way in the build tree, beside its bin/.
if(NOT WIN32)
  install(PROGRAMS scripts/make-test-key.sh DESTINATION ${SUITE_SHARE_DIR})
  configure_file(scripts/make-test-key.sh ${PROJECT_BINARY_DIR}/${SUITE_SHARE_DIR}/make-test-key.sh COPYONLY)
  install(CODE "set(SUITE_SHARE_DIR ${SUITE_SHARE_DIR})")
  install(SCRIPT cmake/install-test-key.cmake)
  # The build tree signs too: its key where the programs in its bin/ look.
  add_custom_target(build_tree_key ALL
    COMMAND ${CMAKE_COMMAND} -DSUITE_KEY_FOLDER_PROGRAM=$<TARGET_FILE:key_folder>
      -DSUITE_BUILD_TREE=${PROJECT_BINARY_DIR}
      -DSUITE_MAKE_TEST_KEY=${PROJECT_BINARY_DIR}/${SUITE_SHARE_DIR}/make-test-key.sh
      -P ${PROJECT_SOURCE_DIR}/cmake/build-tree-key.cmake
    VERBATIM)
  add_dependencies(build_tree_key key_folder)
endif()
