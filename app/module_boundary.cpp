// The host side of module_api.h: the console as an engine that draws into a
// view window which the Windows runner places inside its own window, while
// the runner's message loop drives Qt's event dispatcher.
#include "app_start.h"
#include "module_api.h"
#include "files/partial_files.h"
#include "platform/url_opener.h"
#include "run_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

struct RemoteEngine
{
    std::unique_ptr<QGuiApplication> ownedApp;  // null when the process already had one
    QStringList arguments;                      // handed on by the host; the console ignores them
    std::unique_ptr<remote::RunSettings> settings;  // loaded before anything is drawn; outlives the QML
    std::unique_ptr<QQmlApplicationEngine> qml;
    QPointer<QQuickWindow> window;
    RemoteFrameCallback frameCallback = nullptr;
    void* frameUserData = nullptr;

    ~RemoteEngine()
    {
        remote::UrlOpener::setOpener({});
        qml.reset();  // the root window goes with it, before the application object
    }

    // Runs and forgets the pending next-frame callback.
    void frameDrawn()
    {
        const auto callback = std::exchange(frameCallback, nullptr);
        if (callback)
            callback(std::exchange(frameUserData, nullptr));
    }
};

struct RemoteViewController
{
    std::unique_ptr<RemoteEngine> engine;
};

namespace {

// The folder of the running executable; the project's paths are relative to it.
QString executableFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
}

QString resolve(const char* path)
{
    if (!path || !*path)
        return {};
    const QString p = QString::fromUtf8(path);
    return QDir::isAbsolutePath(p) ? QDir::cleanPath(p) : QDir::cleanPath(executableFolder() + u'/' + p);
}

}  // namespace

extern "C" RemoteEngine* remote_engine_create(const RemoteProject* project)
{
    if (!project)
        return nullptr;
    auto engine = std::make_unique<RemoteEngine>();
    for (int i = 0; i < project->argc; ++i)
        engine->arguments << QString::fromUtf8(project->argv[i] ? project->argv[i] : "");

    // Qt's plugins and QML modules are deployed beside the module, in data/.
    const QString moduleFolder = QFileInfo(resolve(project->module_path)).absolutePath();
    if (!QGuiApplication::instance()) {
        if (!moduleFolder.isEmpty())
            QCoreApplication::addLibraryPath(moduleFolder);
        // QGuiApplication keeps argc by reference and argv for its lifetime.
        static int qtArgc = 1;
        static char programName[] = "remote";
        static char* qtArgv[] = {programName, nullptr};
        engine->ownedApp = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    }
    // Once per process: Qt takes the style only before the first QML is loaded;
    // partial files of a run that ended with a write still hung go now.
    static const bool prepared = (remote::prepareApplication(), partialFiles::start(partialFiles::defaultFolder()), true);
    Q_UNUSED(prepared);
    engine->settings = remote::RunSettings::load();
    if (!engine->settings)
        return nullptr;
    engine->qml = std::make_unique<QQmlApplicationEngine>();
    if (!moduleFolder.isEmpty())
        engine->qml->addImportPath(moduleFolder + QStringLiteral("/qml"));
    return engine.release();
}

extern "C" RemoteViewController* remote_view_controller_create(int width, int height, RemoteEngine* engine)
{
    std::unique_ptr<RemoteEngine> owned(engine);
    if (!owned || width <= 0 || height <= 0)
        return nullptr;
    // The host decides when the window is seen: the root is created hidden.
    if (!remote::loadRoot(*owned->qml, owned->settings->settings(), {{QStringLiteral("visible"), false}})) {
        std::fprintf(stderr, "remote: the console's root window could not be created\n");
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(owned->qml->rootObjects().constFirst());
    if (!window) {
        std::fprintf(stderr, "remote: the console's root object is not a window\n");
        return nullptr;
    }
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
    const qreal ratio = window->screen() ? window->screen()->devicePixelRatio() : 1.0;
    window->resize(qRound(width / ratio), qRound(height / ratio));
    window->winId();  // creates the native window now, still hidden
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [e = owned.get()] { e->frameDrawn(); });
    owned->window = window;
    return new RemoteViewController{std::move(owned)};
}

extern "C" void remote_view_controller_destroy(RemoteViewController* controller)
{
    delete controller;
}

extern "C" RemoteEngine* remote_view_controller_get_engine(RemoteViewController* controller)
{
    return controller ? controller->engine.get() : nullptr;
}

extern "C" void* remote_view_controller_get_native_window(RemoteViewController* controller)
{
    if (!controller || !controller->engine->window)
        return nullptr;
    return reinterpret_cast<void*>(controller->engine->window->winId());
}

extern "C" int remote_view_controller_handle_top_level_message(RemoteViewController* controller, void* window,
                                                              unsigned int message, uintptr_t wparam,
                                                              intptr_t lparam, intptr_t* result)
{
    Q_UNUSED(window);
    Q_UNUSED(result);
#ifdef Q_OS_WIN
    // Broadcasts reach top-level windows only. Qt follows the system's light
    // or dark setting, colours and displays through them, and its window is
    // now a child: pass them on, and let the host handle them as well.
    if (controller && controller->engine->window) {
        switch (message) {
        case WM_SETTINGCHANGE:
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            SendMessageW(reinterpret_cast<HWND>(controller->engine->window->winId()), message, WPARAM(wparam),
                         LPARAM(lparam));
            break;
        default:
            break;
        }
    }
#else
    Q_UNUSED(controller);
    Q_UNUSED(message);
    Q_UNUSED(wparam);
    Q_UNUSED(lparam);
#endif
    return 0;
}

extern "C" void remote_engine_reload_system_fonts(RemoteEngine* engine)
{
#ifdef Q_OS_WIN
    // Qt keeps its own view of the installed fonts and updates it from this
    // broadcast, which its child window no longer receives.
    if (engine && engine->window)
        SendMessageW(reinterpret_cast<HWND>(engine->window->winId()), WM_FONTCHANGE, 0, 0);
#else
    Q_UNUSED(engine);
#endif
}

extern "C" void remote_engine_set_next_frame_callback(RemoteEngine* engine, RemoteFrameCallback callback,
                                                     void* user_data)
{
    if (!engine)
        return;
    engine->frameCallback = callback;
    engine->frameUserData = user_data;
}

extern "C" void remote_view_controller_force_redraw(RemoteViewController* controller)
{
    if (!controller || !controller->engine->window)
        return;
    RemoteEngine* engine = controller->engine.get();
    QQuickWindow* window = engine->window;
    if (!window->isVisible())
        window->show();
    window->update();
    // Qt draws only into an exposed window, and a child of a hidden window
    // never is: while the host is still hidden, the scene is complete and
    // its frame is drawn the moment the host shows itself, so report it.
    QTimer::singleShot(0, window, [engine, window] {
        if (!window->isExposed())
            engine->frameDrawn();
    });
}

extern "C" unsigned int remote_get_dpi_for_monitor(void* monitor)
{
#ifdef Q_OS_WIN
    // GetDpiForMonitor exists from Windows 8.1 on; look it up at run time.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        const bool ok = getDpi && getDpi(static_cast<HMONITOR>(monitor), 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK;
        FreeLibrary(shcore);
        if (ok && x > 0)
            return x;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? unsigned(dpi) : 96u;
#else
    Q_UNUSED(monitor);
    const QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? unsigned(qRound(96 * screen->devicePixelRatio())) : 96u;
#endif
}

extern "C" void remote_resync_output_streams(void)
{
#ifdef Q_OS_WIN
    // The module may use another C runtime than the runner: point its own
    // stdout and stderr at the console that the runner has just opened.
    if (GetConsoleWindow()) {
        FILE* stream = nullptr;
#  ifdef _MSC_VER
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
#  else
        stream = std::freopen("CONOUT$", "w", stdout);
        stream = std::freopen("CONOUT$", "w", stderr);
#  endif
        Q_UNUSED(stream);
    }
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

extern "C" void remote_engine_register_url_opener(RemoteEngine* engine, RemoteOpenUrlFn open_url, void* user_data)
{
    if (!engine)
        return;
    if (!open_url) {
        remote::UrlOpener::setOpener({});
        return;
    }
    remote::UrlOpener::setOpener([open_url, user_data](const QString& url) {
        return open_url(user_data, url.toUtf8().constData()) != 0;
    });
}
