// What the Windows entry point tells the Win32 backend before the host runs.
#pragma once

#include <windows.h>

// Keeps the process's instance and show command for the window, leads stderr to
// the console the show was started from, if any, and checks that the executable
// carries its resources. False after saying which resource is missing.
bool win32_prepare(HINSTANCE instance, int show_command);
