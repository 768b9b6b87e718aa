// The demo's helper program (scripts/demo):
//   remote-demo-tool store-settings URL USER   (the password on standard input)
//       saves the three settings through the console's own store (the user's
//       QSettings and the system's credential store), as the settings page does;
//   remote-demo-tool screenshots FOLDER
//       starts the console's QML the way the console does, waits for the
//       device list, and saves every page at 1360×820 and 400×800, light and
//       dark, as FOLDER/<page>-<width>x<height>-<light|dark>.png.
// The appearance is pinned here through Appearance::setOverride; the console
// itself has no such switch.
#include "app_start.h"
#include "platform/appearance.h"
#include "relay_client.h"
#include "run_settings.h"
#include "settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Lets the event loop run for `ms` (animations, replies, redraws).
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int storeSettings(const QString& url, const QString& user, const QString& password)
{
    const auto run = remote::RunSettings::load();
    if (!run)
        return 1;
    AppSettings& s = run->settings();
    s.setUrl(url);
    s.setUsername(user);
    s.setPassword(password);
    int code = -1;
    QEventLoop loop;
    s.save([&](Result<std::monostate> r) {
        code = r ? 0 : 1;
        if (!r)
            std::fprintf(stderr, "remote-demo-tool: saving the settings failed: %s\n", qPrintable(r.failure().text()));
        loop.quit();
    });
    if (code < 0)
        loop.exec();
    return code;
}

int screenshots(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "remote-demo-tool: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Appearance::setOverride(false);
    const auto run = remote::RunSettings::load();
    if (!run)
        return 1;
    QQmlApplicationEngine engine;
    if (!remote::loadRoot(engine, run->settings()))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    auto* shell = window ? window->findChild<QObject*>(QStringLiteral("homeShellModel")) : nullptr;
    if (!shell) {
        std::fprintf(stderr, "remote-demo-tool: the home shell was not found\n");
        return 1;
    }
    auto* relay = shell->property("relay").value<RelayClient*>();

    // Wait (at most 15 s) for the connection and the first device list.
    const QDeadlineTimer deadline(15'000);
    while (!deadline.hasExpired() && (!relay || relay->devices().empty()))
        settle(100);
    if (!relay || relay->devices().empty())
        std::fprintf(stderr, "remote-demo-tool: no device list from the relay; the pages show what they have\n");

    static const char* const pages[] = {"devices", "sessions", "report", "events", "settings"};
    const QSize sizes[] = {{1360, 820}, {400, 800}};
    int saved = 0;
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        for (const QSize& size : sizes) {
            window->resize(size);
            for (int i = 0; i < 5; ++i) {
                shell->setProperty("index", i);
                settle(1200);  // page load, its requests and the 200 ms colour change-over
                const QImage shot = window->grabWindow();
                const QString file = QStringLiteral("%1/%2-%3x%4-%5.png")
                                         .arg(folder, QLatin1String(pages[i]))
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (shot.isNull() || !shot.save(file)) {
                    std::fprintf(stderr, "remote-demo-tool: could not save %s\n", qPrintable(file));
                    return 1;
                }
                ++saved;
            }
        }
    }
    std::printf("%d screenshots in %s\n", saved, qPrintable(folder));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    remote::prepareApplication();
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("store-settings")) {
        // The password comes on standard input so that it never shows in a process list.
        char line[1024] = {};
        const bool got = std::fgets(line, sizeof line, stdin) != nullptr;
        QString password = got ? QString::fromUtf8(line) : QString();
        while (password.endsWith(u'\n') || password.endsWith(u'\r'))
            password.chop(1);
        return storeSettings(args[1], args[2], password);
    }
    if (args.size() == 2 && args[0] == QLatin1String("screenshots"))
        return screenshots(args[1]);
    std::fprintf(stderr,
                 "usage: remote-demo-tool store-settings URL USER < password\n"
                 "       remote-demo-tool screenshots FOLDER\n");
    return 2;
}
