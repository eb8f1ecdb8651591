# cmake -P: the web page's folder. SITE the folder, PAGE_DIR the page's sources,
# RESOURCES the loading picture, meshes and textures in the data file's order,
# MUSIC the soundtrack. halvekin.data is the data gzip'd, small whatever the host
# does; its name does not say gzip, so that no host sends it with Content-Encoding
# and the page always inflates it itself, checking gzip's CRC-32 and length.
# index.html holds what the page checks it against besides: each part's size, the
# size and SHA-256 of the whole, and the compressed file's size.
set(ids 999 777 888) # the resource ids, in the order of RESOURCES
file(MAKE_DIRECTORY ${SITE})
set(parts "")
foreach(file id IN ZIP_LISTS RESOURCES ids)
  file(SIZE ${file} size)
  string(APPEND parts "{\"id\": ${id}, \"size\": ${size}}, ")
endforeach()
string(REGEX REPLACE ", $" "" parts "[${parts}]")

set(data ${SITE}/halvekin-data.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${RESOURCES} OUTPUT_FILE ${data} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${data}")
endif()
file(SIZE ${data} size)
file(SHA256 ${data} sha256)
# A gzip stream of the one file (libarchive's raw format), at zlib's level 9.
file(ARCHIVE_CREATE OUTPUT ${SITE}/halvekin.data.gz.part PATHS ${data} FORMAT raw COMPRESSION GZip
  COMPRESSION_LEVEL 9)
file(REMOVE ${data})
file(RENAME ${SITE}/halvekin.data.gz.part ${SITE}/halvekin.data)
file(SIZE ${SITE}/halvekin.data gzip_size)

set(HALVEKIN_DATA "{\"size\": ${size}, \"sha256\": \"${sha256}\", \"gzipSize\": ${gzip_size}, \"parts\": ${parts}}")
configure_file(${PAGE_DIR}/index.html.in ${SITE}/index.html @ONLY)
configure_file(${PAGE_DIR}/page.js ${SITE}/page.js COPYONLY)
configure_file(${MUSIC} ${SITE}/music.mp3 COPYONLY)
