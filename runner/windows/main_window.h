#pragma once
// The main window: a Win32 top-level window whose client area is filled by
// the engine's view, created hidden and shown at the engine's first frame.
#include "module.h"
#include "project.h"

#include <windows.h>

#include <string>

class MainWindow
{
public:
    MainWindow(const Module& module, Project project);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window with `title` at `origin` and `size` in logical
    // units (96 DPI), scaled by the DPI of the nearest monitor, and starts
    // the engine inside it. False when the window, the engine or its view
    // cannot be made.
    bool create(const std::wstring& title, POINT origin, SIZE size);

    // When set, destroying the window ends the message loop (exit code 0).
    void setQuitOnClose(bool quitOnClose) { _quitOnClose = quitOnClose; }

    HWND handle() const { return _window; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool startEngine();
    void setChildContent(HWND content);
    void destroy();
    RECT clientArea() const;
    static void showAtFirstFrame(void* self);

    const Module& _module;
    Project _project;
    HWND _window = nullptr;
    HWND _childContent = nullptr;
    bool _quitOnClose = false;
    RemoteViewController* _viewController = nullptr;
};
