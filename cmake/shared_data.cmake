# Data taken from other projects' public repositories (their test archives, real maps, the board
# packages' exports) is no part of this project: it is kept in the folder "shared" beside the
# repository's root, where CI and every developer have it, and read from there. The tests that
# read it skip, saying so, where it is missing.
#
# SHARED_DATA is that folder: SHARED_DATA_DIR when it is given; otherwise "shared" beside the
# source tree or, when the source tree is a linked git worktree, beside the repository's main
# work tree. It may not exist.
set(SHARED_DATA_DIR "" CACHE PATH
    "The folder of data taken from other projects (empty: shared/ beside the repository)")
if(NOT SHARED_DATA_DIR STREQUAL "")
  get_filename_component(SHARED_DATA "${SHARED_DATA_DIR}" ABSOLUTE)
else()
  get_filename_component(SHARED_DATA "${PROJECT_SOURCE_DIR}/../shared" ABSOLUTE)
  find_program(GIT_COMMAND git)
  if(NOT IS_DIRECTORY "${SHARED_DATA}" AND GIT_COMMAND)
    # A linked worktree's common git directory is the main work tree's .git.
    execute_process(
      COMMAND "${GIT_COMMAND}" -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute
              --git-common-dir
      OUTPUT_VARIABLE git_common_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE git_status)
    if(git_status EQUAL 0 AND git_common_dir MATCHES "/\\.git$")
      get_filename_component(main_tree "${git_common_dir}" DIRECTORY)
      if(IS_DIRECTORY "${main_tree}/../shared")
        get_filename_component(SHARED_DATA "${main_tree}/../shared" ABSOLUTE)
      endif()
    endif()
  endif()
endif()
if(IS_DIRECTORY "${SHARED_DATA}")
  message(STATUS "Data from other projects: ${SHARED_DATA}")
else()
  message(STATUS "Data from other projects: none at ${SHARED_DATA}; the tests that read it skip")
endif()
