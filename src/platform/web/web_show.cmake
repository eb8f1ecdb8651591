# The show in a web page, built with emscripten (emcmake cmake): the core and the
# web backend compiled to WebAssembly, and beside them the page, the content of a
# Linux build (its build/content, or the user's own) packed into one gzip'd data file,
# and the music. HALVEKIN_WEB_SITE names the folder that receives all of it, ready
# for any static host (./build.sh web makes build-web/).
set(HALVEKIN_CONTENT_DIR "" CACHE PATH "Directory holding textures.bin, meshes.bin and loading.bmp to serve")
set(HALVEKIN_MUSIC "" CACHE FILEPATH "The music.mp3 a Linux build composed")
set(HALVEKIN_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Folder that receives the page and what it loads")
if(NOT HALVEKIN_CONTENT_DIR OR NOT HALVEKIN_MUSIC)
  message(FATAL_ERROR "The web build serves content and music made by a Linux build: configure with "
    "-DHALVEKIN_CONTENT_DIR=<the Linux build>/content -DHALVEKIN_MUSIC=<the Linux build>/music.mp3 "
    "(./build.sh web does both)")
endif()
get_filename_component(content_dir ${HALVEKIN_CONTENT_DIR} ABSOLUTE)
get_filename_component(music ${HALVEKIN_MUSIC} ABSOLUTE)
# In the order the data file holds them: the loading picture first.
set(web_resources ${content_dir}/loading.bmp ${content_dir}/meshes.bin ${content_dir}/textures.bin)
foreach(file ${web_resources} ${music})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the Linux content and music first (./build.sh web does)")
  endif()
endforeach()

# OpenGL and GLU are emscripten's own: headers in its system root, the functions in
# its JavaScript libraries; the core's link to them names nothing more here.
foreach(gl_target OpenGL::GL OpenGL::GLU)
  if(NOT TARGET ${gl_target})
    add_library(${gl_target} INTERFACE IMPORTED)
  endif()
endforeach()

# The page's own process entry (a page gives no arguments, and plays the show again
# in the same process).
add_executable(halvekin src/host/web/web_main.cpp src/platform/web/platform_web.cpp
  src/platform/egl/egl_session.cpp)
target_compile_options(halvekin PRIVATE ${HALVEKIN_WARNINGS})
target_link_libraries(halvekin PRIVATE halvekin_core)
set(web_libraries gl_gaps.js page_services.js frame_surface.js)
list(TRANSFORM web_libraries PREPEND ${CMAKE_SOURCE_DIR}/src/platform/web/)
list(TRANSFORM web_libraries PREPEND "SHELL:--js-library " OUTPUT_VARIABLE web_library_options)
# OpenGL 1.x emulated on WebGL 1 (the core's static tables take 24 MB of the first 64 MB
# of memory). Asyncify lets the show's own code wait for the browser: for its next
# frame inside each swap, for the click when it opens the music, and, while it
# loads, for the browser's turn after a batch of primitives, a frame or a texture
# upload. The page starts
# main once the program and the data are in, and again to play the show again.
target_link_options(halvekin PRIVATE -sLEGACY_GL_EMULATION=1 -sMAX_WEBGL_VERSION=1 -sASYNCIFY=1
  "SHELL:-s ASYNCIFY_IMPORTS=['halvekin_page_present_frame','halvekin_page_music_open','glEnd','glFinish','glTexImage2D']"
  -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['callMain']" -sENVIRONMENT=web ${web_library_options})
set_target_properties(halvekin PROPERTIES LINK_DEPENDS "${web_libraries}" RUNTIME_OUTPUT_DIRECTORY ${HALVEKIN_WEB_SITE})

# The data file, gzip'd, and the page that knows its parts' sizes and its checksum
# (a file cut short or damaged is told from a whole one); the page's script and the
# music beside them.
set(web_pages ${CMAKE_SOURCE_DIR}/src/platform/web/index.html.in ${CMAKE_SOURCE_DIR}/src/platform/web/page.js)
add_custom_command(OUTPUT ${HALVEKIN_WEB_SITE}/halvekin.data ${HALVEKIN_WEB_SITE}/index.html
    ${HALVEKIN_WEB_SITE}/page.js ${HALVEKIN_WEB_SITE}/music.mp3
  COMMAND ${CMAKE_COMMAND} -DSITE=${HALVEKIN_WEB_SITE} -DPAGE_DIR=${CMAKE_SOURCE_DIR}/src/platform/web
    "-DRESOURCES=${web_resources}" -DMUSIC=${music} -P ${CMAKE_SOURCE_DIR}/src/platform/web/pack_site.cmake
  DEPENDS ${web_resources} ${music} ${web_pages} ${CMAKE_SOURCE_DIR}/src/platform/web/pack_site.cmake
  COMMENT "Packing the web page, its data and the music into ${HALVEKIN_WEB_SITE}" VERBATIM)
add_custom_target(halvekin_web_site ALL DEPENDS ${HALVEKIN_WEB_SITE}/halvekin.data ${HALVEKIN_WEB_SITE}/index.html)
add_dependencies(halvekin halvekin_web_site)
