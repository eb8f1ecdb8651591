// What the two Linux backends (SDL and offscreen) share below the platform header:
// how glibc's allocator treats the memory Mesa allocates and frees every frame.
#pragma once

// Keeps freed memory in the process for the next frame. Called first thing in
// platform_init.
void keep_freed_memory();
// Grows the heap by a margin above what loading needed and maps every page of it
// now (platform_ready_frame_memory).
void ready_heap_for_frames();
