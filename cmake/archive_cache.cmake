# Writes the demo archive with the archive builder, or copies it from a cache of earlier builds' archives
# kept outside the clone: an entry is keyed by the builder program's bytes, the description's files and the
# font files they name, so that a fresh clone of the same code takes the archive in a moment (the builder
# runs 5 s, 25 s sanitized).
# cmake -DBUILDER=r2build -DDESCRIPTION=pz3.r2d -DDATA=folder -DOUTDIR=folder -DARCHIVE=pz3.r2
#       -DACCENTS=NEWFONT.RAW [-DSIDEFILES=a,b,..] [-DCACHE=folder] -P archive_cache.cmake
# SIDEFILES names the other files the builder writes beside the archive (the movies), kept with it.
set(keep 6) # entries kept: the newest used

# The key: the builder's hash, then every file of the description's folder and every font file named in it.
file(SHA256 ${BUILDER} builderHash)
set(manifest "builder ${builderHash}\n")
file(GLOB_RECURSE data RELATIVE ${DATA} ${DATA}/*)
list(SORT data)
foreach(f ${data})
  file(SHA256 ${DATA}/${f} h)
  string(APPEND manifest "${f} ${h}\n")
  file(STRINGS ${DATA}/${f} faces REGEX "face=/")
  foreach(line ${faces})
    string(REGEX MATCH "face=(/[^ \t]+)" ignored "${line}")
    set(face ${CMAKE_MATCH_1})
    set(h missing)
    if(EXISTS ${face})
      file(SHA256 ${face} h)
    endif()
    string(APPEND manifest "${face} ${h}\n")
  endforeach()
endforeach()
string(SHA256 key "${manifest}")
set(outputs ${ARCHIVE} ${ACCENTS})
if(SIDEFILES)
  string(REPLACE "," ";" sides "${SIDEFILES}")
  list(APPEND outputs ${sides})
endif()

string(TIMESTAMP now "%s" UTC)
set(entry ${CACHE}/${key})
# The cache is a help only: a copy that fails, or a cache folder that cannot be written, leaves the builder to
# do its work.
function(copy_all from to out)
  set(${out} 0 PARENT_SCOPE)
  foreach(o ${outputs})
    file(COPY_FILE ${from}/${o} ${to}/${o} RESULT copied)
    if(NOT copied STREQUAL "0")
      return()
    endif()
  endforeach()
  set(${out} 1 PARENT_SCOPE)
endfunction()

if(CACHE AND EXISTS ${entry}/used)
  copy_all(${entry} ${OUTDIR} hit)
  if(hit)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append ${now} OUTPUT_FILE ${entry}/used ERROR_QUIET)
    message(STATUS "archive: ${ARCHIVE} from the cache")
    return()
  endif()
endif()

execute_process(COMMAND ${BUILDER} ${DESCRIPTION} -o ${OUTDIR}/${ARCHIVE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "archive: the builder failed (${rc})")
endif()
if(NOT CACHE)
  return()
endif()

# Stored under a folder of its own first and renamed into place, so that a build that reads the entry at the
# same time never sees half of it.
string(RANDOM LENGTH 12 tag)
set(staging ${CACHE}/${key}.${tag}.new)
execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${staging} RESULT_VARIABLE made ERROR_QUIET)
if(NOT made EQUAL 0)
  return()
endif()
copy_all(${OUTDIR} ${staging} stored)
if(stored)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append ${now} OUTPUT_FILE ${staging}/used ERROR_QUIET)
  file(RENAME ${staging} ${entry} RESULT renamed)
endif()
if(NOT stored OR NOT renamed STREQUAL "0")
  file(REMOVE_RECURSE ${staging}) # a copy failed, or another build stored the same entry
  return()
endif()

# The entries beyond the newest used ones go.
file(GLOB entries LIST_DIRECTORIES true ${CACHE}/*)
set(stamped)
foreach(e ${entries})
  if(EXISTS ${e}/used AND NOT e MATCHES "\\.new$")
    file(READ ${e}/used t)
    string(LENGTH "${t}" n)
    math(EXPR pad "20 - ${n}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND stamped "${zeros}${t}|${e}")
  endif()
endforeach()
list(SORT stamped ORDER DESCENDING)
list(LENGTH stamped count)
if(count GREATER keep)
  list(SUBLIST stamped ${keep} -1 old)
  foreach(s ${old})
    string(REGEX REPLACE "^[0-9]*\\|" "" e "${s}")
    file(REMOVE_RECURSE ${e})
  endforeach()
endif()
