// What the two Linux backends (SDL and offscreen) share below the platform header:
// how glibc's allocator treats the memory Mesa frees after every frame.
#pragma once

// Keeps freed memory in the process for the next frame. Called first thing in
// platform_init.
void keep_freed_memory();
