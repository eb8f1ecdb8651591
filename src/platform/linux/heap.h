// What the two Linux backends (SDL and offscreen) share below the platform header:
// how glibc's allocator treats the memory Mesa allocates and frees every frame.
#pragma once

// Keeps freed memory in the process for the next frame. Called first thing in
// platform_init.
void keep_freed_memory();
// Makes room in the heap for the heaviest frame on top of what is in use, then
// maps and writes every page of it now.
void ready_heap_for_frames();
// The same in two halves (platform_ready_frame_memory and
// platform_wait_frame_memory): the room is made at the start, on the calling
// thread, and its pages are mapped and written on a thread of its own until the
// finish waits for it. In between the caller may allocate and draw, within the
// room; writing a page changes none of its bytes.
void start_readying_heap_for_frames();
void finish_readying_heap_for_frames();
