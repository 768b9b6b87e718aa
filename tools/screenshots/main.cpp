// The demo's helper program (scripts/demo):
//   remote-demo-tool store-settings URL USER   (the password on standard input)
//       saves the three settings through the console's own store (the user's
//       QSettings and the system's credential store), as the settings page does;
//   remote-demo-tool screenshots FOLDER
//       starts the console's QML the way the console does, waits for the
//       device list, and saves every page at 1360×820 and 400×800, light and
//       dark, as FOLDER/<page>-<width>x<height>-<light|dark>.png; then it
//       opens a session on a simulated computer, browses its files, moves a
//       few, and saves the session screen with the file manager (1360×820)
//       and the touch file panel (400×800) open, each with the notice of a
//       finished transfer over it: session-files-….png; then,
//       light, the device pages of the longest name and of a busy device,
//       and a session with its shortcut menu open.
// The appearance is pinned here through Appearance::setOverride; the console
// itself has no such switch.
#include "app_start.h"
#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "platform/appearance.h"
#include "files/file_panel.h"
#include "files/pane_controller.h"
#include "relay/records.h"
#include "relay/relay_client.h"
#include "run_settings.h"
#include "relay/settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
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

bool save(QQuickWindow* window, const QString& file)
{
    const QImage shot = window->grabWindow();
    if (shot.isNull() || !shot.save(file)) {
        std::fprintf(stderr, "remote-demo-tool: could not save %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// Waits (at most `ms`) until `done` holds, letting the event loop run.
template <typename F>
bool waitFor(F done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        settle(50);
    return done();
}

// Opens the entry named `name` of a pane and waits for its listing.
bool openByName(PaneController* pane, const QString& name)
{
    if (!pane || !waitFor([&] { return !pane->loading() && pane->listing(); }, 10'000))
        return false;
    for (const RemoteEntry& e : pane->listing()->entries) {
        if (e.name == name) {
            pane->open(e.path);
            return waitFor([&] { return !pane->loading() && pane->path() == e.path; }, 10'000);
        }
    }
    return false;
}

const RemoteEntry* entryNamed(PaneController* pane, const QString& name)
{
    if (!pane || !pane->listing())
        return nullptr;
    for (const RemoteEntry& e : pane->listing()->entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// The session screen with the file views over a simulated computer: a folder
// listed on both sides, transfers done (a file and a folder as ZIP down, a
// file up), one failed (a file the remote computer no longer has) and one
// running (a large upload the screenshot catches under way). Returns the
// number of pictures saved, or -1.
void closePushed(QObject* shellItem);

int sessionShots(QQuickWindow* window, QObject* shell, RelayClient* relay, const QString& folder)
{
    const Device* target = nullptr;
    for (const Device& d : relay->devices())
        if (d.online && !d.busy && agentSupportsFiles(d.version) && (!target || d.title() < target->title()))
            target = &d;
    if (!target) {
        std::fprintf(stderr, "remote-demo-tool: no free computer with a file-capable agent\n");
        return -1;
    }
    const QString deviceId = target->id;
    QMetaObject::invokeMethod(shell, "openSession", Q_ARG(QString, deviceId));
    auto sessionModel = [&] { return window->findChild<QObject*>(QStringLiteral("sessionScreenModel")); };
    if (!waitFor([&] { return sessionModel() && relay->connectedAt().has_value(); }, 15'000)) {
        std::fprintf(stderr, "remote-demo-tool: the session did not open\n");
        return -1;
    }
    settle(1500);  // the first frames

    // Local files to send, in the throw-away profile's download folder.
    const QString localDir = defaultDownloadDir();
    QDir().mkpath(localDir);
    for (const auto& [name, size] : {std::pair{"Zapisnik sa sastanka.txt", 1800}, std::pair{"Podešavanja.json", 640},
                                     std::pair{"Snimak ekrana.png", 182000}}) {
        QFile f(QDir(localDir).filePath(QString::fromUtf8(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(size, 'a'));
    }
    const QString bigFile = QDir(localDir).filePath(QStringLiteral("Arhiva poslovnih knjiga.zip"));
    {
        QFile f(bigFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(48 * 1024 * 1024, 'z'));
    }

    QObject* model = sessionModel();
    FileTransferManager& files = relay->files();
    int saved = 0;
    const struct {
        QSize size;
        const char* name;
    } layouts[] = {{{1360, 820}, "session-files"}, {{400, 800}, "session-files-panel"}};
    for (const auto& layout : layouts) {
        Appearance::setOverride(false);
        window->resize(layout.size);
        settle(600);
        QMetaObject::invokeMethod(model, "_toggleFiles");
        settle(800);
        const bool wide = layout.size.width() >= 1000;
        auto* fm = window->findChild<QObject*>(wide ? QStringLiteral("fileManagerModel")
                                                    : QStringLiteral("mobileFilePanelModel"));
        if (!fm) {
            std::fprintf(stderr, "remote-demo-tool: the file view did not open\n");
            return -1;
        }
        auto* remote = fm->property("remote").value<PaneController*>();
        if (!openByName(remote, QStringLiteral("Dokumenti"))) {
            std::fprintf(stderr, "remote-demo-tool: the remote documents could not be listed\n");
            return -1;
        }
        if (wide) {
            auto* local = fm->property("local").value<PaneController*>();
            local->open(localDir);
            waitFor([&] { return !local->loading() && local->path() == localDir; }, 10'000);
            files.clearFinished();
            // Done: a file and a folder down, a file up.
            if (const RemoteEntry* e = entryNamed(remote, QStringLiteral("Beleške.txt")))
                files.download(*e, localDir);
            if (const RemoteEntry* e = entryNamed(remote, QStringLiteral("Računi")))
                files.download(*e, localDir);
            if (auto source = UploadSource::fromPath(QDir(localDir).filePath(QStringLiteral("Zapisnik sa sastanka.txt"))))
                files.upload(source.take(), remote->path());
            waitFor([&] { return files.activeCount() == 0; }, 15'000);
            // Failed: the remote computer does not have the file any more.
            RemoteEntry gone{QStringLiteral("Stara ponuda.docx"), remote->path() + QStringLiteral("\\Stara ponuda.docx"),
                             false, QStringLiteral("file"), 1000, std::nullopt};
            files.download(gone, localDir);
            waitFor([&] { return files.activeCount() == 0; }, 15'000);
            // Selected rows, so the middle bar shows its buttons enabled.
            if (const RemoteEntry* e = entryNamed(remote, QStringLiteral("Ponuda 2026.docx")))
                remote->select(*e);
            if (const RemoteEntry* e = entryNamed(local, QStringLiteral("Podešavanja.json")))
                local->select(*e);
        } else {
            // Done: a file down, whose notice ("Prikaži") stays over the drawer.
            files.clearFinished();
            if (const RemoteEntry* e = entryNamed(remote, QStringLiteral("Beleške.txt")))
                files.download(*e, localDir);
            waitFor([&] { return files.activeCount() == 0; }, 15'000);
        }
        // Running: a large upload, caught under way.
        if (auto source = UploadSource::fromPath(bigFile))
            files.upload(source.take(), remote->path());
        waitFor([&] {
            for (const auto& t : files.transfers())
                if (t->status == TransferStatus::running && t->doneBytes > 0)
                    return true;
            return false;
        }, 10'000);
        for (const bool dark : {false, true}) {
            Appearance::setOverride(dark);
            settle(300);
            const QString file = QStringLiteral("%1/%2-%3x%4-%5.png")
                                     .arg(folder, QLatin1String(layout.name))
                                     .arg(layout.size.width())
                                     .arg(layout.size.height())
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (!save(window, file))
                return -1;
            ++saved;
        }
        for (const auto& t : std::vector<FileTransferPtr>(files.transfers()))
            if (t->isActive() && t->name == QStringLiteral("Arhiva poslovnih knjiga.zip"))
                files.cancel(t);
        // Close the view (Escape closes the dialog and the drawer).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
        settle(600);
    }
    // The session ends before the next pages (its notice would stay over them).
    closePushed(shell->parent());
    return saved;
}

// The page pushed over the shell (device details, session screen), closed.
void closePushed(QObject* shellItem)
{
    auto* stack = shellItem->findChild<QObject*>(QStringLiteral("shellStack"));
    auto* top = stack ? stack->property("currentItem").value<QObject*>() : nullptr;
    if (top && top->objectName() != QLatin1String("RemoteApp") && stack->property("depth").toInt() > 1)
        QMetaObject::invokeMethod(top, "close");
    settle(600);
}

// Pages over the shell, light, at both sizes: the details of the device with
// the longest name and of a busy one, and a session with its "Prečice" menu
// open (wide only: the narrow layout has the touch bar's menu).
int pushedPageShots(const QString& folder, QQuickWindow* window, QObject* shell, RelayClient* relay)
{
    if (!relay || relay->devices().empty())
        return 0;
    Appearance::setOverride(false);
    QObject* shellItem = shell->parent();
    // Ids only: the list may be replaced while the pages load.
    QString longest, busy, free;
    qsizetype longestSize = -1;
    for (const Device& d : relay->devices()) {
        if (d.title().size() > longestSize) {
            longest = d.id;
            longestSize = d.title().size();
        }
        if (d.online && d.busy && busy.isEmpty()) busy = d.id;
        if (d.online && !d.busy && free.isEmpty() && d.title().size() < 40) free = d.id;
    }
    int saved = 0;
    const QSize sizes[] = {{1360, 820}, {400, 800}};
    for (const QSize& size : sizes) {
        window->resize(size);
        const std::pair<const char*, QString> details[] = {{"detail-long-name", longest}, {"detail-busy", busy}};
        for (const auto& [name, id] : details) {
            if (id.isEmpty()) continue;
            QMetaObject::invokeMethod(shellItem, "openDetail", Q_ARG(QVariant, id));
            settle(1500);
            if (!save(window, QStringLiteral("%1/%2-%3x%4-light.png").arg(folder, QLatin1String(name)).arg(size.width()).arg(size.height())))
                return saved;
            ++saved;
            closePushed(shellItem);
        }
    }
    if (!free.isEmpty()) {
        window->resize(sizes[0]);
        settle(300);
        QMetaObject::invokeMethod(shellItem, "openSession", Q_ARG(QVariant, free));
        settle(2500);
        if (auto* button = window->findChild<QObject*>(QStringLiteral("shortcutMenuButton"))) {
            QMetaObject::invokeMethod(button, "clicked");
            settle(600);
            if (save(window, QStringLiteral("%1/session-shortcuts-1360x820-light.png").arg(folder)))
                ++saved;
        }
        closePushed(shellItem);
    }
    return saved;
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
    const int sessionSaved = sessionShots(window, shell, relay, folder);
    if (sessionSaved < 0)
        return 1;
    saved += sessionSaved;
    saved += pushedPageShots(folder, window, shell, relay);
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
