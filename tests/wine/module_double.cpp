// A stand-in for the application module, loaded by the real remote.exe under
// Wine: it has the module's C interface, paints its view with GDI, and writes
// what the runner gave it and what it observed to the file named by
// REMOTE_DOUBLE_LOG, one "key value" line each, for the smoke tests to read.
//
// REMOTE_DOUBLE_FAIL=engine|view makes that step fail. REMOTE_DOUBLE_SCRIPT is
// a comma-separated list of steps run after the first frame: probe, fonts,
// theme-light, theme-dark, dpi, url, close.
#define REMOTE_APP_BUILD
#include "module_api.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Implements the module's C interface with a plain window and a log, and exercises the runner
// through window messages. Loading opens the log and hooks one import of the executable; creating
// the engine logs the arguments and the executable's resources and reads the script. A forced
// redraw posts kFrameReady to the view, whose first arrival logs the window and calls the frame
// callback. After that, kNextStep messages run the script one step at a time. The engine holds the
// state shared by the interface functions and the view procedure, which finds it through the
// window's user data.
struct RemoteEngine
{
    // Good for one call: firstFrame clears it before calling it.
    RemoteFrameCallback frameCallback = nullptr;
    void* frameUserData = nullptr;
    // Null until the runner registers an opener; the url step then logs "no-url-opener" instead of
    // calling it.
    RemoteOpenUrlFn openUrl = nullptr;
    void* openUrlData = nullptr;
    HWND view = nullptr;
    int fontReloads = 0;
    // Each forced redraw posts another kFrameReady, and this flag keeps the later ones from
    // starting the script again.
    bool firstFrameDone = false;
    // Steps still to run; the view procedure takes them from the front.
    std::vector<std::string> script;
};

// Owns the engine: destroying the controller deletes both.
struct RemoteViewController
{
    RemoteEngine* engine;
};

namespace {

// Private messages from the WM_APP range, posted by this module to its own view.
constexpr UINT kFrameReady = WM_APP + 1;
constexpr UINT kNextStep = WM_APP + 2;
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr const char kPersonalizeKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Null when no log is named or it cannot be opened, in which case record() does nothing.
FILE* logFile = nullptr;
// Registered by name, so its number is set at run time and lies outside the WM_USER and WM_APP
// ranges.
UINT probeMessage = 0;

void record(const char* format, ...)
{
    if (!logFile)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    // Flushed line by line, so that a reader sees each line at once and nothing is lost if the
    // process ends abruptly.
    std::fflush(logFile);
}

std::string environment(const char* name)
{
    char value[4096];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    // When the buffer is too small, Windows returns the size it needs instead of the length, so a
    // value of 4096 characters or more comes back empty, just like an unset one.
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

// ---- the runner's calls to DwmSetWindowAttribute, seen through its import table

using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
// Filled in by hookImport; it stays null if the executable does not import the function by name.
DwmSetWindowAttributeFn realDwmSetWindowAttribute = nullptr;

// Stands in the runner's import slot, so it must keep the exact signature and calling convention.
// It logs the call and passes it on, so the runner still gets the real result.
HRESULT WINAPI recordingDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    // The size is checked before the data is read as a BOOL; other attributes are logged by number
    // only.
    if (attribute == kUseImmersiveDarkMode && size == sizeof(BOOL))
        record("dark-mode %d", *static_cast<const BOOL*>(data) ? 1 : 0);
    else
        record("dwm-attribute %lu", attribute);
    return realDwmSetWindowAttribute ? realDwmSetWindowAttribute(window, attribute, data, size) : S_OK;
}

// Redirects one function that the executable imports by name. It walks the import table of the
// loaded image, finds the DLL and the name, saves the slot's address in *original and writes the
// replacement there. Only calls through the executable's own table are affected. Without a match
// nothing changes and *original keeps its value.
void hookImport(const char* dllName, const char* functionName, void* replacement, void** original)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return;
    // The offsets in the table are relative to the image base, and an entry whose Name is 0 ends
    // the list.
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); entry->Name;
         ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dllName) != 0)
            continue;
        // Two parallel arrays: the first keeps the names, while the loader has overwritten the
        // second with addresses. The same index in both belongs to the same function.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name, and its value must not be followed as an offset.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), functionName) != 0)
                continue;
            DWORD oldProtection = 0;
            // The page holding the slot may be read-only, so it is made writable for the change
            // and then gets its former protection back.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &oldProtection);
            *original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, oldProtection, &oldProtection);
            return;
        }
    }
}

// ---- what the executable carries: icon group 101, version block, manifest

void recordIconGroup()
{
    const HMODULE exe = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    if (!found) {
        record("icon-group missing");
        return;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(exe, found)));
    // The group starts with three 16-bit values, the last being the count, so the count is at
    // offset 4 and the 14-byte entries begin at 6. The third entry, for example, starts at 6 + 14
    // * 2 = 34.
    const WORD count = *reinterpret_cast<const WORD*>(data + 4);
    std::string sizes;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;  // GRPICONDIRENTRY, packed
        // The width is one byte, in which 0 stands for 256.
        const int width = entry[0] ? entry[0] : 256;
        const WORD bits = *reinterpret_cast<const WORD*>(entry + 6);
        char text[32];
        std::snprintf(text, sizeof text, " %dx%u", width, unsigned(bits));
        sizes += text;
    }
    record("icon-group%s", sizes.c_str());
}

void recordVersionBlock()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> block(size);
    // A size of 0 means there is no version block; testing it first avoids reading into an empty
    // buffer.
    if (!size || !GetFileVersionInfoW(path, 0, size, block.data())) {
        record("version missing");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointers returned by VerQueryValueW lead into the block, so it must live until the last
    // value is logged. Each 32-bit half holds two numbers: 0x00010003 in the upper half gives 1.3.
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        record("version-number %lu.%lu.%lu.%lu %lu.%lu.%lu.%lu", HIWORD(fixed->dwFileVersionMS),
               LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
               HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
               HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName", L"FileDescription",
                                L"InternalName", L"OriginalFilename"}) {
        // The eight hex digits name the language and code page of the string table. Strings stored
        // under another pair are not found, and a string not found gets no line.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        wchar_t* value = nullptr;
        if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value)
            record("version %s=%s", utf8(name).c_str(), utf8(value).c_str());
    }
}

void recordManifest()
{
    const HMODULE exe = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    if (!found) {
        record("manifest missing");
        return;
    }
    // A resource has no terminating null, so the text is built with its explicit size.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(exe, found))),
                           SizeofResource(exe, found));
    // Plain text search: the parts must appear exactly like this, including case and quotes.
    for (const char* part : {"level=\"asInvoker\"", ">PerMonitorV2<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        record("manifest %s %d", part, text.find(part) != std::string::npos ? 1 : 0);
}

// ---- the top-level window, as the view sees it

void recordWindow(HWND view)
{
    // Climbs from the view to its topmost parent, which is the view itself as long as it has not
    // been put into another window.
    const HWND root = GetAncestor(view, GA_ROOT);
    RECT frame{}, client{}, content{};
    GetWindowRect(root, &frame);
    GetClientRect(root, &client);
    GetWindowRect(view, &content);
    // Turns both corners of the rectangle from screen to client coordinates of the top-level
    // window, so a view that fills the client area starts at 0 0.
    MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT*>(&content), 2);
    record("window %ld %ld %ld %ld", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    record("client %ld %ld", client.right - client.left, client.bottom - client.top);
    record("content %ld %ld %ld %ld", content.left, content.top, content.right - content.left,
           content.bottom - content.top);
}

void recordWindowClass(HWND view)
{
    const HWND root = GetAncestor(view, GA_ROOT);
    wchar_t title[256];
    GetWindowTextW(root, title, 256);
    record("title %s", utf8(title).c_str());
    const LONG_PTR style = GetWindowLongPtrW(root, GWL_STYLE);
    // The style is a combination of several bits, so it must be compared with the whole mask; a
    // nonzero result would already pass with one bit set.
    record("overlapped-window %d", (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? 1 : 0);
    record("class-style %lu", static_cast<unsigned long>(GetClassLongPtrW(root, GCL_STYLE)));
    // A system cursor loaded without an instance is shared, so equal handles mean the same cursor.
    record("class-cursor-arrow %d",
           reinterpret_cast<HCURSOR>(GetClassLongPtrW(root, GCLP_HCURSOR)) == LoadCursorW(nullptr, IDC_ARROW));
    record("class-icon %d", GetClassLongPtrW(root, GCLP_HICON) != 0 ? 1 : 0);
    record("class-background %d", GetClassLongPtrW(root, GCLP_HBRBACKGROUND) != 0 ? 1 : 0);
    record("menu %d", GetMenu(root) != nullptr ? 1 : 0);
    // The view is created as a popup, so this gives 1 only after it has been given the parent and
    // also the WS_CHILD style. GetParent alone would not do, since for a popup it returns the
    // owner.
    record("content-is-child %d",
           GetParent(view) == root && (GetWindowLongPtrW(view, GWL_STYLE) & WS_CHILD) ? 1 : 0);
}

void setAppsUseLightTheme(DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, kPersonalizeKey, "AppsUseLightTheme", REG_DWORD, &value, sizeof value);
}

// Runs one script step and logs its name first, so that the lines it causes follow it in the log.
// An unknown name has no effect beyond that line.
void runStep(RemoteEngine& engine, const std::string& step)
{
    const HWND root = GetAncestor(engine.view, GA_ROOT);
    record("step %s", step.c_str());
    if (step == "probe") {
        // If the runner passes the message to the module and returns the module's result, this
        // logs 20816, which is 0x5150.
        record("probe-result %ld", static_cast<long>(SendMessageW(root, probeMessage, 0, 0)));
    } else if (step == "fonts") {
        // SendMessageW returns only after the window has handled the message, so the count logged
        // next includes a reload made in response.
        SendMessageW(root, WM_FONTCHANGE, 0, 0);
        record("font-reloads %d", engine.fontReloads);
    } else if (step == "theme-light" || step == "theme-dark") {
        // The registry value is written before the message is sent, so a runner that reads it in
        // response finds the new theme. A dark-mode change made through the hooked call appears as
        // its own line.
        setAppsUseLightTheme(step == "theme-light" ? 1 : 0);
        SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    } else if (step == "dpi") {
        // The suggested rectangle has its corner at 100, 50 and measures 900 by 600; 120 DPI is
        // 125% of 96. The window is logged afterwards to show what became of the suggestion.
        RECT suggested{100, 50, 100 + 900, 50 + 600};
        SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
        recordWindow(engine.view);
    } else if (step == "url") {
        if (!engine.openUrl) {
            record("no-url-opener");
            return;
        }
        record("open-file-url %d", engine.openUrl(engine.openUrlData, "file:///C:/windows/notepad.exe"));
        record("open-web-url %d", engine.openUrl(engine.openUrlData, "https://kalmeno.rs/preuzmi/remote-1.3.exe?jezik=sr"));
    } else if (step == "close") {
        // Posted, not sent, so that closing begins only after this step has returned and no longer
        // uses the engine.
        PostMessageW(root, WM_CLOSE, 0, 0);
    }
}

void firstFrame(RemoteEngine& engine)
{
    const HWND root = GetAncestor(engine.view, GA_ROOT);
    record("frame-visible-before %d", IsWindowVisible(root) ? 1 : 0);
    recordWindow(engine.view);
    recordWindowClass(engine.view);
    // The callback is copied and cleared before the call, so it runs once, and a new one
    // registered from inside it is kept.
    const auto callback = engine.frameCallback;
    engine.frameCallback = nullptr;
    if (callback)
        callback(engine.frameUserData);
    // Together with the line before the callback, this shows whether the callback made the window
    // visible.
    record("frame-visible-after %d", IsWindowVisible(root) ? 1 : 0);
    PostMessageW(engine.view, kNextStep, 0, 0);
}

LRESULT CALLBACK viewProcedure(HWND view, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null for the messages that arrive during CreateWindowExW, as the pointer is stored only
    // afterwards; the private messages check for that.
    auto* engine = reinterpret_cast<RemoteEngine*>(GetWindowLongPtrW(view, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(view, &paint);
        HBRUSH seed = CreateSolidBrush(RGB(0x1F, 0x5F, 0x7E));
        FillRect(dc, &paint.rcPaint, seed);
        DeleteObject(seed);
        EndPaint(view, &paint);
        return 0;
    }
    case kFrameReady:
        // An engine draws its frame whether or not its window is on screen yet.
        if (engine && !engine->firstFrameDone) {
            // Set before the call, so that a kFrameReady handled while firstFrame is running
            // cannot start it a second time.
            engine->firstFrameDone = true;
            firstFrame(*engine);
        }
        return 0;
    case kNextStep:
        if (engine && !engine->script.empty()) {
            // The step is copied and removed before it runs, because it sends messages that can
            // lead back into this procedure.
            const std::string step = engine->script.front();
            engine->script.erase(engine->script.begin());
            runStep(*engine, step);
            // One step per message lets other messages, such as painting or closing, be handled in
            // between. The message posted after the last step finds an empty script and ends the
            // chain.
            PostMessageW(view, kNextStep, 0, 0);
        }
        return 0;
    default:
        return DefWindowProcW(view, message, wparam, lparam);
    }
}

// Empty pieces are dropped: "probe,,url" gives "probe" and "url". After a trailing comma, start
// equals the text's size, where substr still yields an empty string.
std::vector<std::string> splitSteps(const std::string& text)
{
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string step = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!step.empty())
            steps.push_back(step);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return steps;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // The log is opened before anything else, since lines recorded without it are lost.
        const std::string path = environment("REMOTE_DOUBLE_LOG");
        if (!path.empty())
            logFile = std::fopen(path.c_str(), "wb");  // "\n" line ends, as the tests read them
        probeMessage = RegisterWindowMessageW(L"RemoteDoubleProbe");
        // Done while the module loads, so that the calls the runner makes from then on are seen.
        hookImport("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(recordingDwmSetWindowAttribute),
                   reinterpret_cast<void**>(&realDwmSetWindowAttribute));
        record("loaded");
    } else if (reason == DLL_PROCESS_DETACH && logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    return TRUE;
}

extern "C" {

RemoteEngine* remote_engine_create(const RemoteProject* project)
{
    record("engine-create %s|%s|%s", project->assets_path, project->icu_data_path, project->module_path);
    record("argc %d", project->argc);
    for (int i = 0; i < project->argc; ++i)
        record("arg [%s]", project->argv[i]);
    // The arguments are already logged at this point, so the log of a failed start still shows
    // what the runner passed.
    if (environment("REMOTE_DOUBLE_FAIL") == "engine")
        return nullptr;
    recordIconGroup();
    recordVersionBlock();
    recordManifest();
    auto* engine = new RemoteEngine;
    engine->script = splitSteps(environment("REMOTE_DOUBLE_SCRIPT"));
    return engine;
}

// Takes over the engine whether or not it succeeds: on failure the engine is deleted here, so the
// caller must not use it again.
RemoteViewController* remote_view_controller_create(int width, int height, RemoteEngine* engine)
{
    record("view-create %d %d", width, height);
    if (!engine || environment("REMOTE_DOUBLE_FAIL") == "view") {
        std::fprintf(stderr, "double: the view could not be made\n");
        delete engine;
        return nullptr;
    }
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = L"RemoteDoubleView";
    RegisterClassW(&viewClass);
    // Created hidden and without a parent; putting it into the top-level window is left to the
    // runner.
    engine->view = CreateWindowExW(0, viewClass.lpszClassName, L"", WS_POPUP, 0, 0, width, height, nullptr,
                                   nullptr, viewClass.hInstance, nullptr);
    // Must be in place before the first kFrameReady, which is ignored without an engine.
    SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    return new RemoteViewController{engine};
}

void remote_view_controller_destroy(RemoteViewController* controller)
{
    record("view-destroy");
    // The window goes first, because its procedure still reaches the engine through the user data
    // while it is being destroyed.
    DestroyWindow(controller->engine->view);
    delete controller->engine;
    delete controller;
}

RemoteEngine* remote_view_controller_get_engine(RemoteViewController* controller)
{
    return controller->engine;
}

void* remote_view_controller_get_native_window(RemoteViewController* controller)
{
    return controller->engine->view;
}

int remote_view_controller_handle_top_level_message(RemoteViewController*, void*, unsigned int message, uintptr_t,
                                                    intptr_t, intptr_t* result)
{
    // Only the probe message counts as handled. For the others the result is left alone and 0
    // tells the runner to process them itself.
    if (message != probeMessage)
        return 0;
    *result = 0x5150;
    return 1;
}

void remote_engine_reload_system_fonts(RemoteEngine* engine)
{
    ++engine->fontReloads;
}

void remote_engine_set_next_frame_callback(RemoteEngine* engine, RemoteFrameCallback callback, void* user_data)
{
    record("next-frame-callback");
    // Replaces a callback that has not run yet.
    engine->frameCallback = callback;
    engine->frameUserData = user_data;
}

void remote_view_controller_force_redraw(RemoteViewController* controller)
{
    record("force-redraw");
    // Shows the view without activating it. The frame message is posted, so the callback runs
    // later from the message loop, not inside this call.
    ShowWindow(controller->engine->view, SW_SHOWNA);
    PostMessageW(controller->engine->view, kFrameReady, 0, 0);
}

unsigned int remote_get_dpi_for_monitor(void* monitor)
{
    // What a DPI-aware engine would report: the monitor's, else the system's.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    UINT dpi = 0;
    // Looked up at run time, so that the module also loads where the library or the function does
    // not exist.
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        UINT y = 0;
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!getDpi || getDpi(static_cast<HMONITOR>(monitor), 0, &dpi, &y) != S_OK)
            dpi = 0;
    }
    // Reached when the library, the function or the query failed; the screen's own value then
    // serves instead.
    if (!dpi) {
        HDC screen = GetDC(nullptr);
        dpi = UINT(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    record("monitor-dpi %u", dpi);
    return dpi;
}

void remote_resync_output_streams(void)
{
    record("resync-output-streams");
}

void remote_engine_register_url_opener(RemoteEngine* engine, RemoteOpenUrlFn open_url, void* user_data)
{
    record("url-opener %d", open_url ? 1 : 0);
    engine->openUrl = open_url;
    engine->openUrlData = user_data;
}

}  // extern "C"
