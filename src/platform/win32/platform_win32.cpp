// The platform layer on Win32: one popup window with a GDI pixel format and a WGL
// context, the display settings, the message queue, GetTickCount,
// the resources compiled into the executable and MCI's MP3 playback.
//
// The host writes its own lines to stderr. This backend adds what a user without a
// console needs: every line also goes to the debugger output, and a failure that
// ends the show before it starts opens a message box when stderr leads nowhere.
#include "platform/platform.h"
#include "platform/win32/platform_win32.h"

#include <windows.h>

#include <mmsystem.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr const char* window_class_name = "Win OpenGL";
constexpr const char* music_alias = "halvekin_music";
constexpr int resource_ids[] = {777, 888, 999}; // meshes, textures, loading picture

HINSTANCE instance = nullptr;
int show_command = SW_SHOWNORMAL;
bool stderr_visible = false;
bool class_registered = false;
HWND window = nullptr;
HDC device_context = nullptr;
HGLRC gl_context = nullptr;

// The display as it was before the show switched it, and whether it still needs
// putting back. A mode set with CDS_FULLSCREEN is also undone by the system when
// the process ends, however it ends.
DEVMODEA mode_before_switch{};
bool mode_switched = false;
bool display_change_seen = false;
constexpr DWORD display_switch_wait_ms = 2000; // for the display to report a switched mode

bool music_opened = false;
// Set when the device plays the track once per play command; each successful end
// then starts it again.
bool loop_by_notify = false;

// Events in the host's terms, in the order the window procedure met them.
std::deque<PlatformEvent> events;

std::string last_error_text()
{
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "system error " + std::to_string(code) : s;
}

std::string mci_error_text(MCIERROR error)
{
    char text[256] = {};
    if (!mciGetErrorStringA(error, text, sizeof text))
        return "MCI error " + std::to_string(error);
    return text;
}

void to_debugger(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

// A failure the host has already written to stderr: the debugger output, and a box
// when no console or file takes stderr.
void tell_user_of_failure(const std::string& line)
{
    to_debugger(line);
    if (!stderr_visible)
        MessageBoxA(nullptr, line.c_str(), "Error", MB_OK | MB_ICONERROR);
}

// A line of the backend's own: stderr, where the host's lines go, and the debugger.
void say(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    to_debugger(line);
}

// A GUI program gets no console of its own; when it was started from one, stderr
// is led there, so the show's lines reach the user who typed the command.
void attach_stderr()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle && handle != INVALID_HANDLE_VALUE) {
        stderr_visible = true;
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) && std::freopen("CONOUT$", "w", stderr))
        stderr_visible = true;
}

void queue_event(PlatformEventKind kind, uint32_t code = 0, int width = 0, int height = 0, int bits = 0)
{
    PlatformEvent e;
    e.kind = kind;
    e.code = code;
    e.width = width;
    e.height = height;
    e.bits_per_pixel = bits;
    events.push_back(e);
}

void replay_music()
{
    if (mciSendStringA((std::string("play ") + music_alias + " from 0 notify").c_str(), nullptr, 0, window) != 0)
        loop_by_notify = false;
}

LRESULT CALLBACK system_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CHAR:
        queue_event(PlatformEventKind::character, uint32_t(wparam));
        return 0;
    case WM_CLOSE: // the host shuts down and then the window goes, not before
        queue_event(PlatformEventKind::close_request);
        return 0;
    case WM_SIZE: // before the context exists there is no viewport to fit
        if (gl_context)
            queue_event(PlatformEventKind::size_changed, 0, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_DISPLAYCHANGE:
        display_change_seen = true;
        queue_event(PlatformEventKind::display_changed, 0, LOWORD(lparam), HIWORD(lparam), int(wparam));
        return 0;
    case MM_MCINOTIFY:
        if (loop_by_notify && wparam == MCI_NOTIFY_SUCCESSFUL)
            replay_music();
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

DEVMODEA current_devmode()
{
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm);
    return dm;
}

// Puts back width, height and refresh rate of mode, the depth as it is; if the
// driver refuses that record, the mode kept in its settings, which a CDS_FULLSCREEN
// switch never changes.
void apply_display_mode(DEVMODEA mode)
{
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    if (ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL)
        ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
    mode_switched = false;
}

bool display_runs(const DisplayMode& mode)
{
    const DEVMODEA now = current_devmode();
    return int(now.dmPelsWidth) == mode.width && int(now.dmPelsHeight) == mode.height;
}

// Lets the window procedure take what the system sends while the backend waits.
void pump_messages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void close_music()
{
    if (music_opened)
        mciSendStringA((std::string("close ") + music_alias).c_str(), nullptr, 0, nullptr);
    music_opened = false;
    loop_by_notify = false;
}

// Every resource the show reads, present and not empty; otherwise the line saying
// which is missing.
std::string missing_resource()
{
    for (int id : resource_ids) {
        size_t size = 0;
        if (!platform_resource(id, &size) || size == 0)
            return "halvekin: resource " + std::to_string(id) +
                   " is missing from the executable: it was built without the show's content";
    }
    return {};
}

} // namespace

bool platform_init(const char** /*why*/)
{
    return true;
}

void platform_shutdown()
{
    platform_music_stop();
    close_music();
    platform_delete_gl_context();
    if (device_context) {
        ReleaseDC(window, device_context);
        device_context = nullptr;
    }
    if (window) {
        DestroyWindow(window);
        window = nullptr;
    }
    if (mode_switched)
        apply_display_mode(mode_before_switch);
    if (class_registered) {
        UnregisterClassA(window_class_name, instance);
        class_registered = false;
    }
    events.clear();
}

// Nothing measured to gain: a GPU driver does not bin whole frames in the heap.
void platform_ready_frame_memory() {}

void platform_wait_frame_memory() {}

void platform_hide_cursor()
{
    ShowCursor(FALSE);
}

bool platform_create_window(const char* title, int x, int y, int w, int h, const char** why)
{
    static std::string reason;
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = system_window_proc;
    wc.hInstance = instance;
    // The executable carries neither an icon nor a menu of this name: none is shown.
    wc.hIcon = LoadIconA(instance, window_class_name);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = window_class_name;
    wc.lpszClassName = window_class_name;
    if (!RegisterClassA(&wc)) {
        reason = "the window class cannot be registered (" + last_error_text() + ")";
        *why = reason.c_str();
        tell_user_of_failure("halvekin: cannot open the window: " + reason);
        return false;
    }
    class_registered = true;
    window = CreateWindowExA(0, window_class_name, title, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, w, h,
                             nullptr, nullptr, instance, nullptr);
    if (!window) {
        reason = last_error_text();
        *why = reason.c_str();
        tell_user_of_failure("halvekin: cannot open the window: " + reason);
        return false;
    }
    ShowWindow(window, show_command);
    UpdateWindow(window);
    device_context = GetDC(window);
    return true;
}

void platform_set_window_title(const char* title)
{
    if (window)
        SetWindowTextA(window, title);
}

void platform_client_size(int* w, int* h)
{
    RECT r{};
    if (window)
        GetClientRect(window, &r);
    *w = r.right;
    *h = r.bottom;
}

bool platform_read_display_mode(DisplayMode* mode)
{
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm))
        return false;
    *mode = {int(dm.dmPelsWidth), int(dm.dmPelsHeight), int(dm.dmBitsPerPel), int(dm.dmDisplayFrequency)};
    return true;
}

bool platform_switch_display_mode(const DisplayMode& mode)
{
    const DEVMODEA before = current_devmode();
    DEVMODEA wanted = before;
    wanted.dmPelsWidth = DWORD(mode.width);
    wanted.dmPelsHeight = DWORD(mode.height);
    wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    display_change_seen = false;
    // The system may send the display change to the window before this returns.
    if (ChangeDisplaySettingsExA(nullptr, &wanted, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL)
        return false;
    if (!mode_switched)
        mode_before_switch = before;
    mode_switched = true;
    // A driver may call the switch done and still run the old mode (wine's virtual
    // desktop does, now and then): that counts as refused, and the show plays as
    // the display is.
    const DWORD asked = GetTickCount();
    while (!display_runs(mode) && GetTickCount() - asked < display_switch_wait_ms) {
        pump_messages();
        Sleep(10);
    }
    if (!display_runs(mode)) {
        apply_display_mode(mode_before_switch);
        return false;
    }
    if (!display_change_seen) {
        DisplayMode now;
        platform_read_display_mode(&now);
        queue_event(PlatformEventKind::display_changed, 0, now.width, now.height, now.bits_per_pixel);
    }
    return true;
}

void platform_restore_display_mode(const DisplayMode& mode)
{
    if (!mode_switched)
        return; // the show never changed it
    DEVMODEA dm = current_devmode();
    dm.dmPelsWidth = DWORD(mode.width);
    dm.dmPelsHeight = DWORD(mode.height);
    dm.dmDisplayFrequency = DWORD(mode.refresh_hz);
    apply_display_mode(dm);
}

const char* platform_setup_pixel_format()
{
    // A window takes one pixel format for its life: a later display change keeps it.
    if (GetPixelFormat(device_context) != 0)
        return nullptr;
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 8; // the system picks the nearest format the display offers
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    static_assert(sizeof request == 40);
    const char* failed = nullptr;
    const int format = ChoosePixelFormat(device_context, &request);
    if (format == 0)
        failed = "ChoosePixelFormat failed";
    else if (!SetPixelFormat(device_context, format, &request))
        failed = "SetPixelFormat failed";
    if (failed) {
        to_debugger(std::string("halvekin: ") + failed);
        MessageBoxA(nullptr, failed, "Error", MB_OK);
    }
    return failed;
}

bool platform_create_gl_context(const char** why)
{
    static std::string reason;
    // Another display change in 800 x 600 keeps the context and everything loaded in it.
    if (gl_context)
        return true;
    gl_context = wglCreateContext(device_context);
    if (!gl_context || !wglMakeCurrent(device_context, gl_context)) {
        reason = last_error_text();
        *why = reason.c_str();
        platform_delete_gl_context();
        tell_user_of_failure("halvekin: cannot create the OpenGL context: " + reason);
        return false;
    }
    return true;
}

void platform_delete_gl_context()
{
    if (!gl_context)
        return;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(gl_context);
    gl_context = nullptr;
}

void* platform_gl_proc(const char* name)
{
    // wglGetProcAddress knows the extension entry points only; some drivers answer
    // 1, 2, 3 or -1 instead of null for a name they lack.
    const auto address = reinterpret_cast<intptr_t>(wglGetProcAddress(name));
    if (address != 0 && address != 1 && address != 2 && address != 3 && address != -1)
        return reinterpret_cast<void*>(address);
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
}

bool platform_set_swap_interval(int interval)
{
    using SwapIntervalProc = BOOL(WINAPI*)(int);
    const auto swap_interval = reinterpret_cast<SwapIntervalProc>(platform_gl_proc("wglSwapIntervalEXT"));
    return swap_interval && swap_interval(interval);
}

void platform_swap_buffers()
{
    SwapBuffers(device_context);
}

bool platform_poll_event(PlatformEvent* event)
{
    MSG msg;
    while (events.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) { // nobody here posts it: the system wants the show gone
            queue_event(PlatformEventKind::close_request);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (events.empty())
        return false;
    *event = events.front();
    events.pop_front();
    return true;
}

bool platform_wait_event(PlatformEvent* event, uint32_t timeout_ms)
{
    if (platform_poll_event(event))
        return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms, QS_ALLINPUT);
    return platform_poll_event(event);
}

uint32_t platform_tick_ms()
{
    return GetTickCount();
}

const uint8_t* platform_resource(int id, size_t* size)
{
    *size = 0;
    // Stored under language 1049; the lookup falls back to it from any user language.
    const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!found)
        return nullptr;
    const HGLOBAL loaded = LoadResource(nullptr, found);
    if (!loaded)
        return nullptr;
    *size = SizeofResource(nullptr, found);
    return static_cast<const uint8_t*>(LockResource(loaded));
}

bool platform_music_open(const char* path, const char** why)
{
    static std::string reason;
    reason.clear();
    close_music();
    // fopen of a directory fails with EACCES here, which would read as a permission.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = "is a directory";
    } else if (FILE* f = std::fopen(path, "rb")) {
        std::fclose(f);
    } else {
        reason = std::string("cannot be read from the working directory (") + std::strerror(errno) + ")";
    }
    if (reason.empty() && waveOutGetNumDevs() == 0)
        reason = "no sound device (the system lists no wave output)";
    if (reason.empty()) {
        const std::string open = std::string("open \"") + path + "\" type mpegvideo alias " + music_alias;
        if (const MCIERROR error = mciSendStringA(open.c_str(), nullptr, 0, nullptr))
            reason = "not a playable MP3 (" + mci_error_text(error) + ")";
    }
    if (!reason.empty()) {
        *why = reason.c_str();
        to_debugger(std::string("halvekin: playing without music: ") + path + ": " + reason);
        return false;
    }
    music_opened = true;
    return true;
}

void platform_music_play_looped()
{
    if (!music_opened)
        return;
    const MCIERROR error = mciSendStringA((std::string("play ") + music_alias + " repeat").c_str(), nullptr, 0, nullptr);
    if (error == 0)
        return;
    // Only the DirectShow device knows repeat; another plays once and tells the window.
    loop_by_notify = true;
    replay_music();
    if (!loop_by_notify)
        say("halvekin: playing without music: the track does not play (" + mci_error_text(error) + ")");
}

void platform_music_stop()
{
    loop_by_notify = false;
    if (music_opened)
        mciSendStringA((std::string("stop ") + music_alias).c_str(), nullptr, 0, nullptr);
}

// The viewer's calls: it runs on the SDL backend, so the Windows show only keeps
// its music's pause and position meaningful and offers no resizable window.
void platform_music_pause(bool paused)
{
    if (music_opened)
        mciSendStringA((std::string(paused ? "pause " : "resume ") + music_alias).c_str(), nullptr, 0, nullptr);
}

void platform_music_seek_ms(uint32_t ms)
{
    if (music_opened)
        mciSendStringA((std::string("play ") + music_alias + " from " + std::to_string(ms) + " repeat").c_str(), nullptr,
                       0, nullptr);
}

// MCI counts a track's volume in thousandths of full.
void platform_music_volume(int percent)
{
    const int per_mille = percent < 0 ? 0 : percent > 100 ? 1000 : percent * 10;
    if (music_opened)
        mciSendStringA((std::string("setaudio ") + music_alias + " volume to " + std::to_string(per_mille)).c_str(),
                       nullptr, 0, nullptr);
}

uint32_t platform_music_length_ms()
{
    if (!music_opened)
        return 0;
    mciSendStringA((std::string("set ") + music_alias + " time format milliseconds").c_str(), nullptr, 0, nullptr);
    char length[32] = {};
    if (mciSendStringA((std::string("status ") + music_alias + " length").c_str(), length, sizeof length, nullptr))
        return 0;
    return uint32_t(std::strtoul(length, nullptr, 10));
}

bool platform_create_resizable_window(const char* /*title*/, int /*w*/, int /*h*/, const char** why)
{
    *why = "the Windows backend has only the show's own window";
    return false;
}

void platform_set_desktop_fullscreen(bool /*on*/) {}

bool platform_create_frame_surface(int /*w*/, int /*h*/, const char** why)
{
    *why = "the Windows backend has only the show's own window";
    return false;
}

void platform_use_frame_surface(bool /*on*/) {}

bool win32_prepare(HINSTANCE this_instance, int command_show)
{
    instance = this_instance;
    show_command = command_show;
    attach_stderr();
    if (const std::string missing = missing_resource(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        tell_user_of_failure(missing);
        return false;
    }
    return true;
}
