// halvekin.exe: the show. It takes no options; Escape ends it at any time.
#include <windows.h>

#include "host/host.h"
#include "platform/win32/platform_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/, int show_command)
{
    if (!win32_prepare(instance, show_command))
        return 1;
    return host_main();
}
