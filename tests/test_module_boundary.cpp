// The host functions of the module boundary, driven the way the Windows
// runner drives them, and the URL opener behind "Preuzmi".
#include "module_api.h"
#include "platform/password_vault.h"
#include "platform/url_opener.h"
#include "run_settings.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <string>
#include <vector>

using remote::UrlOpener;

namespace {

// Drives the module's C interface from creation to destruction inside a Qt test application and
// checks the results through Qt's window list and small recorders. Engines are built on a factory
// of in-memory settings stores, which initTestCase installs before the tests create any. A test
// makes a controller, acts on it through the interface and destroys it, and several tests then
// expect that no top-level window is left. The recorders reach the callbacks as raw user_data
// pointers, so they must outlive their registration. The last test sets an opener on UrlOpener
// directly, without a controller.
struct OpenerRecord
{
    std::vector<std::string> urls;
    // What the recorder tells its caller: nonzero for an opened address, 0 for a refused one.
    int answer = 1;
};

// The user_data pointer is the OpenerRecord given at registration. The address is copied into a
// std::string, so the record does not depend on how long the caller keeps its buffer.
int recordingOpener(void* user_data, const char* url)
{
    auto* record = static_cast<OpenerRecord*>(user_data);
    record->urls.emplace_back(url);
    return record->answer;
}

void countFrame(void* user_data)
{
    ++*static_cast<int*>(user_data);
}

// Receives the addresses that Qt's own opener would hand to the system.
class BrowserDouble : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name "openUrl", so renaming it means changing the
    // string given to setUrlHandler as well.
    void openUrl(const QUrl& url) { opened << url; }
};

// A failed engine goes straight into the controller call as null, so callers need to check only
// the controller. The project and its arguments are locals, and their pointers end with this call.
RemoteViewController* makeController(int width = 800, int height = 600)
{
    const char* args[] = {"--trace", "ž"};
    const RemoteProject project{"data/assets", "data/icudtl.dat", "data/app.so", 2, args};
    return remote_view_controller_create(width, height, remote_engine_create(&project));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to supply the rows for its namesake.
class TestModuleBoundary : public QObject
{
    Q_OBJECT

private slots:
    // Also called by hand from aFailedSettingsLoadMakesNoEngine, to put the working stores back.
    void initTestCase()
    {
        // The engine loads its settings from stores of the test, never the
        // user's own (nor a keyring, which a plain test run does not have).
        remote::RunSettings::useStoresForTesting([] {
            // Each call builds new objects and hands over their ownership, so no state passes from
            // one pair of stores to the next.
            auto store = std::make_unique<MemorySettingsStore>();
            store->values = {{"url", "ws://127.0.0.1:1"}, {"username", "marko"}};
            auto vault = std::make_unique<MemoryVault>();
            vault->stored = QStringLiteral("tajna");
            return remote::RunSettings::Stores{std::move(store), std::move(vault)};
        });
    }

    void cleanupTestCase() { remote::RunSettings::useStoresForTesting({}); }

    void viewStaysHiddenUntilTheFirstRedraw()
    {
        RemoteViewController* controller = makeController();
        QVERIFY(controller);
        QVERIFY(remote_view_controller_get_engine(controller));
        QVERIFY(remote_view_controller_get_native_window(controller));

        // This list covers the whole application, so the count of 1 also depends on earlier tests
        // having destroyed their windows.
        auto windows = QGuiApplication::topLevelWindows();
        QCOMPARE(windows.size(), 1);
        QWindow* view = windows.constFirst();
        QVERIFY(qobject_cast<QQuickWindow*>(view));
        QVERIFY(!view->isVisible());
        QVERIFY(view->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(view->size(), QSize(800, 600));
        // The root holds the settings, loaded before anything was drawn.
        auto* settings = view->property("appSettings").value<AppSettings*>();
        QVERIFY(settings);
        QCOMPARE(settings->username(), QStringLiteral("marko"));
        QVERIFY(settings->isComplete());

        int frames = 0;
        remote_engine_set_next_frame_callback(remote_view_controller_get_engine(controller), countFrame, &frames);
        // Runs the event loop for a while, so that a frame drawn too early would be counted before
        // the check for 0.
        QTest::qWait(50);
        QCOMPARE(frames, 0);  // nothing is drawn before the host asks for it

        remote_view_controller_force_redraw(controller);
        QVERIFY(view->isVisible());
        // The frame may come in a later turn of the event loop, so this polls instead of comparing
        // at once.
        QTRY_COMPARE(frames, 1);
        // The callback runs once: later frames do not call it again.
        remote_view_controller_force_redraw(controller);
        // If the callback were still registered, the second redraw would raise the count to 2
        // during this wait.
        QTest::qWait(50);
        QCOMPARE(frames, 1);

        remote_view_controller_destroy(controller);
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    }

    // Covers three refusals: no project, no engine, and a good engine with a width of 0.
    void aFailedEngineOrSizeMakesNoView()
    {
        QVERIFY(!remote_engine_create(nullptr));
        QVERIFY(!remote_view_controller_create(800, 600, nullptr));
        QVERIFY(!makeController(0, 600));
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    }

    void aFailedSettingsLoadMakesNoEngine()
    {
        remote::RunSettings::useStoresForTesting([] {
            auto vault = std::make_unique<MemoryVault>();
            vault->failReads = true;
            return remote::RunSettings::Stores{std::make_unique<MemorySettingsStore>(), std::move(vault)};
        });
        const RemoteProject project{"data/assets", "data/icudtl.dat", "data/app.so", 0, nullptr};
        RemoteEngine* engine = remote_engine_create(&project);
        // Restores the stores before the checks, because a failing QVERIFY returns at once and
        // would leave the unreadable vault in place for the later tests.
        initTestCase();
        QVERIFY(!engine);
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    }

    void messagesAndQueriesWithoutAWindowsHost()
    {
        RemoteViewController* controller = makeController();
        QVERIFY(controller);
        // The 7 is a marker: a message that is not handled must return 0 and leave the result as
        // it was.
        intptr_t result = 7;
        QCOMPARE(remote_view_controller_handle_top_level_message(controller, nullptr, 0x001A, 0, 0, &result), 0);
        QCOMPARE(result, intptr_t(7));
        // A null monitor must still give a usable value; 96 is the Windows DPI at 100% scaling.
        QVERIFY(remote_get_dpi_for_monitor(nullptr) >= 96u);
        remote_engine_reload_system_fonts(remote_view_controller_get_engine(controller));
        remote_resync_output_streams();
        remote_view_controller_destroy(controller);
    }

    void theHostsOpenerOpensTheUpdateAddress_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("browser started") << 1;
        QTest::newRow("system refused") << 0;
    }

    void theHostsOpenerOpensTheUpdateAddress()
    {
        QFETCH(int, answer);
        RemoteViewController* controller = makeController();
        QVERIFY(controller);
        OpenerRecord record;
        record.answer = answer;
        remote_engine_register_url_opener(remote_view_controller_get_engine(controller), recordingOpener, &record);

        // The outer spaces must be trimmed and the inner ones encoded, so "Remote Kalmeno 1.3.exe"
        // arrives as "Remote%20Kalmeno%201.3.exe". The return value follows the host's answer: 1
        // gives true, 0 gives false.
        QCOMPARE(UrlOpener::open(QStringLiteral(" https://kalmeno.rs/preuzmi/Remote Kalmeno 1.3.exe ")), answer != 0);
        QCOMPARE(record.urls.size(), std::size_t(1));
        QCOMPARE(record.urls[0], std::string("https://kalmeno.rs/preuzmi/Remote%20Kalmeno%201.3.exe"));

        // Released with the view: Qt's own opener takes over again.
        remote_view_controller_destroy(controller);
        BrowserDouble browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
        QVERIFY(UrlOpener::open(QStringLiteral("https://kalmeno.rs/x")));
        // Unregistered while the double is still alive, since QDesktopServices does not own the
        // handler.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Still 1: the second address did not go to the recorder of the destroyed view.
        QCOMPARE(record.urls.size(), std::size_t(1));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://kalmeno.rs/x"))});
    }

    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://kalmeno.rs/remote.exe" << true;
        QTest::newRow("http, upper-case scheme") << "HTTP://kalmeno.rs/remote.exe" << true;
        QTest::newRow("local file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("program path") << "C:\\Windows\\System32\\calc.exe" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("share") << "\\\\server\\share\\setup.exe" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QStringList seen;
        // This opener accepts whatever it gets, so a false from open() can only come from the
        // check of the address, and an empty list shows that the refused address was not passed
        // on.
        UrlOpener::setOpener([&seen](const QString& u) { seen << u; return true; });
        QCOMPARE(UrlOpener::open(url), opened);
        QCOMPARE(seen.size(), opened ? 1 : 0);
        // The opener refers to the local list, so it must not stay set after the test returns.
        UrlOpener::setOpener({});
    }
};

// The macro creates the application object that windows need. The moc include below it supplies
// the meta-object code for the Q_OBJECT classes defined in this .cpp.
QTEST_MAIN(TestModuleBoundary)
#include "test_module_boundary.moc"
