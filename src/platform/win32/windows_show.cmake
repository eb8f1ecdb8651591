# halvekin.exe: the core, the Win32 backend and the three resources, from the
# content directory of a Linux build (its build/content) or the user's own.
enable_language(RC)

set(HALVEKIN_CONTENT_DIR "" CACHE PATH "Directory holding textures.bin, meshes.bin and loading.bmp to embed")
if(NOT HALVEKIN_CONTENT_DIR)
  message(FATAL_ERROR "The Windows build embeds content made by a Linux build: configure with "
    "-DHALVEKIN_CONTENT_DIR=<the Linux build>/content (./build.sh windows does both)")
endif()
get_filename_component(content_dir ${HALVEKIN_CONTENT_DIR} ABSOLUTE)
set(HALVEKIN_MESHES ${content_dir}/meshes.bin)
set(HALVEKIN_TEXTURES ${content_dir}/textures.bin)
set(HALVEKIN_LOADING ${content_dir}/loading.bmp)
foreach(file ${HALVEKIN_MESHES} ${HALVEKIN_TEXTURES} ${HALVEKIN_LOADING})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the Linux content first (./build.sh windows does)")
  endif()
endforeach()

# Mesa's GL/gl.h brings GL/glext.h with it, mingw-w64's does not: every core file
# sees the same declarations as on Linux. mingw-w64's GL/gl.h includes windows.h, a
# sixth of a million lines: precompiled once, every core file starts with them
# (parsed in each, they took two thirds of this build's processor time).
target_precompile_headers(halvekin_core PRIVATE <GL/gl.h> <GL/glext.h>)

configure_file(src/platform/win32/resources.rc.in ${CMAKE_BINARY_DIR}/resources.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/resources.rc PROPERTIES
  OBJECT_DEPENDS "${HALVEKIN_MESHES};${HALVEKIN_TEXTURES};${HALVEKIN_LOADING}")

add_executable(halvekin WIN32 src/host/win_main.cpp src/platform/win32/platform_win32.cpp
  ${CMAKE_BINARY_DIR}/resources.rc)
target_compile_options(halvekin PRIVATE ${HALVEKIN_WARNINGS})
target_link_libraries(halvekin PRIVATE halvekin_core winmm)

# For the wine test only: the same show on a stopped clock, writing one frame.
option(HALVEKIN_WINDOWS_FRAME_TOOL "Also build halvekin-frame.exe, which writes one frame of the show" OFF)
if(HALVEKIN_WINDOWS_FRAME_TOOL)
  add_executable(halvekin-frame WIN32 tests/windows_frame.cpp src/platform/win32/platform_win32.cpp
    ${CMAKE_BINARY_DIR}/resources.rc)
  target_compile_options(halvekin-frame PRIVATE ${HALVEKIN_WARNINGS})
  target_link_options(halvekin-frame PRIVATE -Wl,--wrap=_Z21platform_swap_buffersv -Wl,--wrap=_Z16platform_tick_msv)
  target_link_libraries(halvekin-frame PRIVATE halvekin_core winmm)
endif()
