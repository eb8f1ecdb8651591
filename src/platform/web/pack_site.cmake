# cmake -P: the web page's folder. SITE the folder, PAGE_DIR the page's sources,
# RESOURCES the loading picture, meshes and textures in the data file's order,
# MUSIC the soundtrack. The page learns each part's size from index.html.
set(ids 999 777 888) # the resource ids, in the order of RESOURCES
file(MAKE_DIRECTORY ${SITE})
set(parts "")
foreach(file id IN ZIP_LISTS RESOURCES ids)
  file(SIZE ${file} size)
  string(APPEND parts "{\"id\": ${id}, \"size\": ${size}}, ")
endforeach()
string(REGEX REPLACE ", $" "" HALVEKIN_DATA_PARTS "[${parts}]")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${RESOURCES} OUTPUT_FILE ${SITE}/halvekin.data.part
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${SITE}/halvekin.data")
endif()
file(RENAME ${SITE}/halvekin.data.part ${SITE}/halvekin.data)
configure_file(${PAGE_DIR}/index.html.in ${SITE}/index.html @ONLY)
configure_file(${PAGE_DIR}/page.js ${SITE}/page.js COPYONLY)
configure_file(${MUSIC} ${SITE}/music.mp3 COPYONLY)
