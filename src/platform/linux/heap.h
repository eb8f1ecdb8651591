// What the two Linux backends (SDL and offscreen) share below the platform header:
// how glibc's allocator treats the memory Mesa allocates and frees every frame.
#pragma once

// Keeps freed memory in the process for the next frame. Called first thing in
// platform_init.
void keep_freed_memory();
// Makes room in the heap for the heaviest frame on top of what is in use, then
// maps and writes every page of it now (platform_ready_frame_memory).
void ready_heap_for_frames();
