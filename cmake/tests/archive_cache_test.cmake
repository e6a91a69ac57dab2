# The archive cache: a second build of the same builder and description takes the cached archive; a changed
# description file, font or builder runs the builder again; only the newest six entries stay.
# cmake -DSCRIPT=archive_cache.cmake -DWORK=folder -P archive_cache_test.cmake (WORK is emptied first)
file(REMOVE_RECURSE ${WORK})
set(builder ${WORK}/builder.sh)
set(runs ${WORK}/runs)
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/out)
file(WRITE ${WORK}/font.ttf "glyphs")
file(WRITE ${WORK}/data/x.r2d "font f face=${WORK}/font.ttf accents=ACC\n")

# A builder that writes its archive and accent image and counts its runs.
function(write_builder text)
  file(WRITE ${builder} "#!/bin/sh\necho run >> ${runs}\necho '${text}' > \"$3\"\necho accents > \"$(dirname \"$3\")/ACC\"\n")
  file(CHMOD ${builder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Builds into a fresh output folder; checks the builder ran `expected` times in all and the archive holds `text`.
function(build expected text)
  file(REMOVE_RECURSE ${WORK}/out)
  file(MAKE_DIRECTORY ${WORK}/out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DBUILDER=${builder} -DDESCRIPTION=${WORK}/data/x.r2d
    -DDATA=${WORK}/data -DOUTDIR=${WORK}/out -DARCHIVE=A -DACCENTS=ACC -DCACHE=${WORK}/cache -P ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_QUIET)
  file(STRINGS ${runs} ran)
  list(LENGTH ran n)
  file(READ ${WORK}/out/A archive)
  string(STRIP "${archive}" archive)
  if(NOT rc EQUAL 0 OR NOT n EQUAL expected OR NOT archive STREQUAL text OR NOT EXISTS ${WORK}/out/ACC)
    message(FATAL_ERROR "expected ${expected} runs and '${text}': status ${rc}, ${n} runs, '${archive}'")
  endif()
endfunction()

write_builder(one)
build(1 one)
build(1 one) # the same: from the cache
file(APPEND ${WORK}/data/x.r2d "# changed\n")
build(2 one)
file(WRITE ${WORK}/font.ttf "other glyphs")
build(3 one)
write_builder(two)
build(4 two)
build(4 two)
foreach(k RANGE 1 5)
  file(APPEND ${WORK}/data/x.r2d "# ${k}\n")
  math(EXPR expected "${k} + 4")
  build(${expected} two)
endforeach()
file(GLOB entries LIST_DIRECTORIES true ${WORK}/cache/*)
list(LENGTH entries n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "${n} entries kept, not 6")
endif()
