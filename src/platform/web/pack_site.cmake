# cmake -P: the web page's folder. SITE the folder, PAGE_DIR the page's sources,
# RESOURCES the loading picture, meshes and textures in the data file's order,
# MUSIC the soundtrack. halvekin.data is the data gzip'd, small whatever the host
# does; its name does not say gzip, so that no host sends it with Content-Encoding
# and the page always inflates it itself, which checks the data against the CRC-32
# and length in gzip's trailer. index.html holds what the page checks the file
# against: that trailer (the data of this build), the compressed file's size, each
# part's size, and the size and SHA-256 of the whole (for a browser that inflated
# it, where the trailer is not seen).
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
math(EXPR trailer_at "${gzip_size} - 8")
file(READ ${SITE}/halvekin.data trailer OFFSET ${trailer_at} HEX)

set(HALVEKIN_DATA "{\"size\": ${size}, \"sha256\": \"${sha256}\", \"gzipSize\": ${gzip_size}, \"gzipTrailer\": \"${trailer}\", \"parts\": ${parts}}")
configure_file(${PAGE_DIR}/index.html.in ${SITE}/index.html @ONLY)
configure_file(${PAGE_DIR}/page.js ${SITE}/page.js COPYONLY)
configure_file(${MUSIC} ${SITE}/music.mp3 COPYONLY)
