// The Windows runner: opens the main window, starts the application module
// inside it and runs the message loop until the window is closed.
#include "console.h"
#include "main_window.h"
#include "module.h"
#include "project.h"
#include "text.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // The module is the engine library: load it first, as Windows would load
    // a linked one, so that it can take part from the console step on.
    const std::wstring modulePath = executableFolder() + L"\\data\\app.dll";
    Module module;
    std::string moduleError;
    module.load(modulePath, moduleError);

    attachConsole(module);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // plug-ins rely on a single-threaded apartment

    if (!module.loaded()) {
        std::fprintf(stderr, "remote: %s: %s\n", utf8FromUtf16(modulePath.c_str()).c_str(), moduleError.c_str());
        return 1;
    }

    Project project = Project::fromFolder("data");
    project.arguments = commandLineArguments();

    MainWindow window(module, std::move(project));
    if (!window.create(L"Remote Kalmeno", POINT{10, 10}, SIZE{1360, 820}))
        return 1;
    window.setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
