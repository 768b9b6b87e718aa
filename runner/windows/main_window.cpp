/*
 * Hosts the engine's view in a top-level window and ties their lifetimes together. create() makes
 * the window, then the engine and its view, and the first frame makes the window visible. Messages
 * reach the object through a pointer kept in the window's user data, and the engine is offered
 * them before the window's own handling. Teardown can start from the object or from Windows; both
 * ways meet in destroy(), which relies on the handles being cleared before the calls that can send
 * further messages.
 */
#include "main_window.h"

#include "url_opener_plugin.h"

#include <dwmapi.h>

#include <vector>

namespace {

constexpr const wchar_t kWindowClassName[] = L"REMOTE_KALMENO_MAIN_WINDOW";
constexpr WORD kAppIconId = 101;

// Not in every SDK's headers: the title bar follows dark mode (Windows 10 20H1 on).
constexpr DWORD kUseImmersiveDarkMode = 20;

// Window objects alive in this process; the class goes with the last one.
int liveWindows = 0;
bool classRegistered = false;

// Once per process: redraw on resizing, the arrow cursor, icon 101, no
// background brush (the view paints everything), no menu.
void registerWindowClass(WNDPROC windowProcedure)
{
    // Registering the same class name twice fails, so later windows reuse the first registration.
    if (classRegistered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconId));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    // After a failure the flag stays false, and the next create() tries again.
    classRegistered = RegisterClassW(&windowClass) != 0;
}

void unregisterWindowClass()
{
    UnregisterClassW(kWindowClassName, nullptr);
    classRegistered = false;
}

// Lets the title bar and borders follow the monitor's DPI where the system
// has the function (Windows 10 1607 on; PerMonitorV2 does it by itself).
void enableNonClientDpiScaling(HWND window)
{
    // GetModuleHandleW takes no reference, so there is nothing to free.
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
}

// Light or dark title bar, as the user's "AppsUseLightTheme" says; left as
// it is when the value cannot be read.
void applyTitleBarTheme(HWND window)
{
    DWORD light = 0;
    // The call reads the buffer's size from here and writes the stored size back.
    DWORD size = sizeof light;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    // The registry value says light, the window attribute says dark, hence the inversion: 0
    // becomes TRUE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
}

int scaled(LONG value, double scale)
{
    // The cast drops the fraction: 10 at scale 1.25 is 12.5 and becomes 12.
    return static_cast<int>(value * scale);
}

}  // namespace

MainWindow::MainWindow(const Module& module, Project project) : _module(module), _project(std::move(project))
{
    // Counts objects, not open windows: one whose window has been closed still keeps the class
    // registered.
    ++liveWindows;
}

MainWindow::~MainWindow()
{
    // Lowered before destroy(), which tests the count for zero.
    --liveWindows;
    destroy();
}

bool MainWindow::create(const std::wstring& title, POINT origin, SIZE size)
{
    // A repeated create() first gives up the earlier engine and window.
    destroy();
    registerWindowClass(windowProcedure);

    const HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is scale 1. At 144 DPI the scale is 1.5, so a size of 1360 by 820 becomes 2040 by
    // 1230 pixels.
    const double scale = _module.getDpiForMonitor(monitor) / 96.0;
    // The last argument, this, comes back in WM_NCCREATE. Without WS_VISIBLE the window stays
    // hidden until showAtFirstFrame().
    const HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                        scaled(origin.x, scale), scaled(origin.y, scale),
                                        scaled(size.cx, scale), scaled(size.cy, scale), nullptr, nullptr,
                                        GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    return startEngine();
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_NCCREATE brings the object pointer; messages that arrive before it find no user data and
    // get the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<MainWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set here rather than from CreateWindowExW's result, because handlers that run before
        // that call returns already use _window.
        self->_window = window;
        enableNonClientDpiScaling(window);
    } else if (auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->handleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT MainWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The engine sees every message first; what it handles goes no further.
    if (_viewController) {
        intptr_t result = 0;
        if (_module.handleTopLevelMessage(_viewController, window, message, wparam, lparam, &result))
            return result;
    }
    // No return here: the message goes on to the default handling below.
    if (message == WM_FONTCHANGE && _viewController)
        _module.reloadSystemFonts(_module.viewControllerGetEngine(_viewController));

    switch (message) {
    case WM_DESTROY:
        // Windows is already destroying this window. Clearing the handle first keeps destroy()
        // from calling DestroyWindow on it again, while the engine is still released.
        _window = nullptr;
        destroy();
        if (_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // Windows passes a rectangle already fitted to the new DPI. Taking it over resizes the
        // window, and WM_SIZE then fits the view.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        const RECT area = clientArea();
        // Null until startEngine() has placed the view, and again after destroy().
        if (_childContent)
            MoveWindow(_childContent, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        return 0;
    }
    case WM_ACTIVATE:
        if (_childContent)
            SetFocus(_childContent);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool MainWindow::startEngine()
{
    const RECT area = clientArea();
    // Holds pointers into the strings of _project, so those must not change while the array is in
    // use.
    std::vector<const char*> argv;
    for (const auto& argument : _project.arguments)
        argv.push_back(argument.c_str());
    const RemoteProject project{_project.assetsPath.c_str(), _project.icuDataPath.c_str(),
                                _project.modulePath.c_str(), int(argv.size()), argv.data()};

    RemoteEngine* engine = _module.engineCreate(&project);
    if (!engine)
        return false;
    // The view controller takes the engine over, also when it fails.
    _viewController = _module.viewControllerCreate(area.right - area.left, area.bottom - area.top, engine);
    if (!_viewController)
        return false;
    engine = _module.viewControllerGetEngine(_viewController);
    const HWND view = static_cast<HWND>(_module.viewControllerGetNativeWindow(_viewController));
    // The controller stays set on this failure; destroy() releases it later, together with the
    // engine.
    if (!engine || !view)
        return false;

    _module.registerUrlOpener(engine, openUrlInBrowser, nullptr);
    setChildContent(view);
    // The callback is set before the redraw is requested, so that the frame this brings about can
    // show the still hidden window.
    _module.setNextFrameCallback(engine, showAtFirstFrame, this);
    _module.forceRedraw(_viewController);
    return true;
}

void MainWindow::showAtFirstFrame(void* self)
{
    // _window is null once the window is being destroyed, and then there is nothing to show.
    if (HWND window = static_cast<MainWindow*>(self)->_window)
        ShowWindow(window, SW_SHOWNORMAL);
}

void MainWindow::setChildContent(HWND content)
{
    _childContent = content;
    // The view is made as a window of its own: a child has WS_CHILD, not WS_POPUP.
    const LONG_PTR style = GetWindowLongPtrW(content, GWL_STYLE);
    // SetParent leaves these style bits alone, so they are changed here, before the view gets its
    // parent.
    SetWindowLongPtrW(content, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD);
    SetParent(content, _window);
    // The window got its size before it had a view, so the view is fitted once here; WM_SIZE does
    // it from then on.
    const RECT area = clientArea();
    MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(content);
}

void MainWindow::destroy()
{
    if (_viewController) {
        // Releasing the controller shuts the engine down and removes its view.
        RemoteViewController* controller = _viewController;
        // Cleared before the controller goes, so that messages arriving during the shutdown are no
        // longer handed to it.
        _viewController = nullptr;
        _childContent = nullptr;
        _module.viewControllerDestroy(controller);
    }
    if (_window) {
        const HWND window = _window;
        // DestroyWindow sends WM_DESTROY before it returns, which enters destroy() again; with
        // both members null that inner call skips the two release steps.
        _window = nullptr;
        DestroyWindow(window);
    }
    // Closing a window by hand does not bring the count to zero, since its object still exists;
    // the last destructor does.
    if (liveWindows == 0 && classRegistered)
        unregisterWindowClass();
}

RECT MainWindow::clientArea() const
{
    // Stays all zero when GetClientRect fails, for instance without a window.
    RECT area{};
    GetClientRect(_window, &area);
    return area;
}
