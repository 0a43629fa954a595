# Writes the header of the version, the commit the sources are at and the
# build type. Run as a script at every build; the header is rewritten only
# when its content changes, so a new commit recompiles one file.
#   cmake -DQUORL_SOURCE_DIR=DIR -DQUORL_VERSION=V -DQUORL_BUILDTYPE=T -DQUORL_OUT=FILE [-DQUORL_GIT=GIT]
#         -P version.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED QUORL_GIT)
  find_program(QUORL_GIT git)
endif()

# Only the sources' own repository counts: a tarball unpacked inside some
# other repository is at no commit of this one.
set(QUORL_COMMIT unknown)
if(QUORL_GIT)
  execute_process(COMMAND ${QUORL_GIT} -C ${QUORL_SOURCE_DIR} rev-parse --show-toplevel
    RESULT_VARIABLE rc OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${QUORL_SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${QUORL_GIT} -C ${QUORL_SOURCE_DIR} describe --always --dirty
        RESULT_VARIABLE rc OUTPUT_VARIABLE described ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(rc EQUAL 0 AND NOT described STREQUAL "")
        set(QUORL_COMMIT "${described}")
      endif()
    endif()
  endif()
endif()
# A tag's name may hold quotes or backslashes; the header holds C strings.
string(REGEX REPLACE "[^A-Za-z0-9._+/-]" "_" QUORL_COMMIT "${QUORL_COMMIT}")
if(QUORL_BUILDTYPE STREQUAL "")
  set(QUORL_BUILDTYPE unknown)
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+/-]" "_" QUORL_BUILDTYPE "${QUORL_BUILDTYPE}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/buildinfo.h.in ${QUORL_OUT} @ONLY)
