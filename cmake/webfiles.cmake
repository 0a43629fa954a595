# Run by the browser build (cmake -P) once the page's files are made: writes
# the service worker with a version that is a digest of them all, and the
# gzip (and, with the brotli program, brotli) copies that a web server may
# hand out in their place. -DSITE=DIR -DTEMPLATE=sw.js.in -DFILES=a;b;...
# -DPRECACHE=those the worker fetches at once -DBROTLI=PROGRAM-or-empty
# -DGZIP=PROGRAM
set(digests "")
foreach(f ${FILES})
  file(SHA256 ${SITE}/${f} d)
  string(APPEND digests "${f} ${d}\n")
endforeach()
set(quoted "")
foreach(f ${PRECACHE})
  list(APPEND quoted "'${f}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 QUORL_WEB_VERSION)
list(JOIN quoted ", " QUORL_WEB_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
# Newer than what it was made from even where it reads as before, so that
# the build sees it done.
file(TOUCH ${SITE}/sw.js)

# Compressed copies beside the originals (not of PNGs, compressed
# already), only where the original is newer.
foreach(f ${FILES} sw.js)
  set(in ${SITE}/${f})
  if(f MATCHES "\\.png$")
    continue()  # compressed already
  endif()
  if(NOT EXISTS ${in}.gz OR ${in} IS_NEWER_THAN ${in}.gz)
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${in} RESULT_VARIABLE r)
    if(r)
      message(FATAL_ERROR "gzip ${in}: ${r}")
    endif()
  endif()
  if(BROTLI AND (NOT EXISTS ${in}.br OR ${in} IS_NEWER_THAN ${in}.br))
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${in} RESULT_VARIABLE r)
    if(r)
      message(FATAL_ERROR "brotli ${in}: ${r}")
    endif()
  endif()
endforeach()
