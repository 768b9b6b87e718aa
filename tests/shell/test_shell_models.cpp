// The home shell's and the settings page's view models against a scripted
// relay over real loopback: start-up, connecting with the stored settings,
// the update notice, error notices, sessions, and saving the settings.
#include "await_result.h"
#include "fake_relay.h"
#include "shell/home_shell.h"
#include "shell/settings_page.h"
#include "platform/password_vault.h"
#include "relay/relay_client.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Settings on in-memory stores, already holding the given values.
struct SettingsFixture {
    // AppSettings is built from the store and the vault, so both must stay declared above it:
    // members are constructed in this order and destroyed in reverse.
    MemorySettingsStore store;
    MemoryVault vault;
    AppSettings settings{store, vault};

    // These setters change only the in-memory settings. The store stays empty until a save, which
    // invalidFieldsSaveNothing relies on when it expects no stored values after a rejected save.
    SettingsFixture(const QString& url, const QString& user, const QString& password)
    {
        settings.setUrl(url);
        settings.setUsername(user);
        settings.setPassword(password);
    }
};

// A shell with a manual clock and a browser that answers `browserWorks`.
struct ShellFixture {
    // Declaration order matters here. The shell takes the clock and is later handed a pointer to
    // the settings, and its browser callback uses `opened` and `browserWorks` through `this`. With
    // the shell last, it is destroyed before everything it refers to.
    ManualClock clock;
    FakeRelay server;
    QStringList opened;
    bool browserWorks = true;
    SettingsFixture s;
    HomeShellModel shell{clock, [this](const QString& url) {
                             opened << url;
                             return browserWorks;
                         }};

    // The user and password are kept exactly as passed, blanks included, so a test can check what
    // the shell trims. An empty one leaves the settings incomplete, and then the shell would not
    // connect.
    explicit ShellFixture(QString user = QStringLiteral("ana"), QString password = QStringLiteral("tajna"))
        : s(QString(), user, password)
    {
        s.settings.setUrl(server.url());
    }

    // Returns once the server has received its first text, which is the sign-in message. The
    // server has not answered at that point, so the client is still connecting; tests that need
    // this in-between state call start() instead of login(). The settings must be handed over
    // before shell.start(), which decides from them whether to connect.
    bool start()
    {
        shell.setSettings(&s.settings);
        shell.start();
        return QTest::qWaitFor([&] { return server.texts().size() >= 1; }, 5000);
    }

    // Answers the sign-in with `authed`, then waits for both the client's state and its next
    // message. Waiting for that second text keeps later counts exact: after login() the server
    // holds two texts, so a third one must come from something the test did itself.
    bool login(Json authed = Json{{"type", "authed"}})
    {
        if (!start())
            return false;
        server.sendJson(authed);
        return QTest::qWaitFor([&] { return shell.relay()->state() == RelayState::authed; }, 5000)
               && QTest::qWaitFor([&] { return server.texts().size() >= 2; }, 5000);
    }

    // Every message sent before has been handled once the marker error is in.
    bool sync()
    {
        // Messages on one connection are handled in the order sent, which is what makes the marker
        // proof that earlier ones are done. It works once per fixture unless another error comes
        // in between, because the marker text otherwise remains the last error and the wait ends
        // at once.
        server.sendJson(Json{{"type", "error"}, {"message", "sync-marker"}});
        return QTest::qWaitFor([&] { return shell.relay()->lastErrorText() == QStringLiteral("sync-marker"); }, 5000);
    }
};

// Builds a sign-in answer that announces a client version. With `withPath` false the download path
// is left out entirely, which is enough to keep the notice hidden however new the version is.
Json authedWithUpdate(const char* version, bool withPath = true)
{
    Json authed{{"type", "authed"}, {"latest", Json{{"client", version}}}};
    if (withPath)
        authed["downloadsPath"] = "/downloads/remote.exe";
    return authed;
}

}  // namespace

// Each test builds its own fixture, so no connection or settings carry over between tests. A slot
// ending in `_data` supplies the rows for the slot of the same name, which Qt Test then runs once
// per row with fresh fixtures.
class ShellModelsTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunOpensOnSettingsAndDoesNotConnect()
    {
        ManualClock clock;
        FakeRelay server;
        SettingsFixture s(server.url(), QString(), QString());
        HomeShellModel shell(clock, [](const QString&) { return true; });
        shell.setSettings(&s.settings);
        shell.start();
        // Page 4 is the settings page; with complete settings the shell starts on page 0 instead.
        QCOMPARE(shell.index(), 4);
        QTest::qWait(100);  // a connection would have arrived by now
        QCOMPARE(server.connectionCount(), 0);
        QCOMPARE(shell.relay()->state(), RelayState::disconnected);
    }

    void completeSettingsConnectWithTrimmedAddressAndUser()
    {
        ShellFixture f(QStringLiteral("  ana "), QStringLiteral(" tajna "));
        // The padded address replaces the plain one before start(), so start() succeeding already
        // shows that the blanks do not stop the connection. The user is checked in the message
        // itself: "  ana " arrives as "ana".
        f.s.settings.setUrl(QStringLiteral("  ") + f.server.url() + QStringLiteral(" "));
        QVERIFY(f.start());
        QCOMPARE(f.shell.index(), 0);
        const Json auth = f.server.messages().first();
        QCOMPARE(auth["user"], "ana");
        QCOMPARE(auth["password"], " tajna ");  // the password as stored
    }

    void badgeIsTheFirstUserPerceivedCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::newRow("plain") << "ana" << "A";
        QTest::newRow("Serbian letter") << "đorđe" << "Đ";
        // The first letter here is two code units, "e" and U+0301. Taking only the first would
        // give a bare "E", so the badge must hold both, uppercased.
        QTest::newRow("combining accent stays with its letter") << QStringLiteral("e\u0301va") << QStringLiteral("E\u0301");
        // This emoji lies outside the 16-bit range and fills two QChars in a QString; cutting
        // after one would leave half a surrogate pair.
        QTest::newRow("emoji is not split") << QStringLiteral("\U0001F600 tim") << QStringLiteral("\U0001F600");
        QTest::newRow("empty gives no badge") << "" << "";
    }

    void badgeIsTheFirstUserPerceivedCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        QCOMPARE(badgeLetter(name), badge);
    }

    // The rows are relative to the running version, 1.2.1, which
    // firstRunGreetsWithTheDefaultAddress also expects. When the application's version changes,
    // the "newer", "same" and "build suffix" rows must move with it.
    void updateNotice_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer patch") << "1.2.2" << true << true;
        QTest::newRow("same") << "1.2.1" << true << false;
        QTest::newRow("older") << "1.1.9" << true << false;
        // The missing patch counts as 0, so 1.3.0 is compared with 1.2.1 and wins on the second
        // number.
        QTest::newRow("1.3 reads as 1.3.0") << "1.3" << true << true;
        QTest::newRow("build suffix ignored") << "1.2.1+7" << true << false;
        // By its numbers 2.0.0 would be newer, but the "-beta" part makes the version unreadable,
        // and an unreadable version shows no notice.
        QTest::newRow("not a number") << "2.0.0-beta" << true << false;
        QTest::newRow("no download path") << "9.0.0" << false << false;
    }

    void updateNotice()
    {
        QFETCH(QString, version);
        QFETCH(bool, withPath);
        QFETCH(bool, shown);
        ShellFixture f;
        // The temporary byte array behind constData() lives until the end of this full expression,
        // so the pointer stays valid while the answer is built.
        QVERIFY(f.login(authedWithUpdate(version.toUtf8().constData(), withPath)));
        QCOMPARE(f.shell.updateVisible(), shown);
        if (shown)
            QCOMPARE(f.shell.updateText(), "Dostupna je novija verzija aplikacije (" + version + ").");
    }

    void dismissedNoticeStaysHiddenAcrossReconnects()
    {
        ShellFixture f;
        QVERIFY(f.login(authedWithUpdate("1.2.2")));
        QVERIFY(f.shell.updateVisible());
        f.shell.dismissUpdate();
        QVERIFY(!f.shell.updateVisible());
        // Reconnects by hand on the same shell, because the dismissal is remembered in the shell
        // object. Waiting for the third text, after the two from login(), makes sure the new
        // connection has sent its sign-in before the server answers it.
        f.shell._connect();
        QVERIFY(QTest::qWaitFor([&] { return f.server.connectionCount() == 2; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return f.server.texts().size() >= 3; }, 5000));
        f.server.sendJson(authedWithUpdate("1.2.2"));
        QVERIFY(QTest::qWaitFor([&] { return f.shell.relay()->state() == RelayState::authed; }, 5000));
        // The same version 1.2.2 was visible after the first sign-in, so only the dismissal can be
        // hiding it now.
        QVERIFY(!f.shell.updateVisible());
    }

    void downloadOpensTheBrowserOrTellsTheAddress()
    {
        ShellFixture f;
        QVERIFY(f.login(authedWithUpdate("1.2.2")));
        const QString url = f.shell.relay()->updateUrl().value();
        QSignalSpy snacks(&f.shell, &HomeShellModel::snack);
        f.shell.downloadUpdate();
        QCOMPARE(f.opened, QStringList{url});
        QCOMPARE(snacks.count(), 0);
        // The browser callback reads this flag on every call, so the same shell now sees the
        // browser fail and falls back to a notice with the address.
        f.browserWorks = false;
        f.shell.downloadUpdate();
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.takeFirst().at(0).toString(), "Otvori u pregledaču: " + url);
    }

    void errorsBecomeNoticesOnlyWithoutASession()
    {
        ShellFixture f;
        QVERIFY(f.login());
        // The spy is attached after login(), so notices from signing in would not be counted.
        QSignalSpy snacks(&f.shell, &HomeShellModel::snack);
        f.server.sendJson(Json{{"type", "error"}, {"message", "nešto nije u redu"}});
        QVERIFY(snacks.wait(5000));
        QCOMPARE(snacks.takeFirst().at(0).toString(), QStringLiteral("nešto nije u redu"));

        // From here a session is open, and the same kind of message that gave a notice above must
        // no longer do so.
        f.shell.openSession(QStringLiteral("pc-1"));
        f.server.sendJson(Json{{"type", "error"}, {"message", "tokom sesije"}});
        QVERIFY(f.sync());
        QTest::qWait(10);  // the stream delivers after the handler returns
        // Texts are compared instead of expecting an empty spy, so a notice caused by the sync
        // marker does not fail the test.
        for (const auto& call : snacks)
            QVERIFY(call.at(0).toString() != QStringLiteral("tokom sesije"));
    }

    void sessionOpensAndEndsWithTheScreen()
    {
        ShellFixture f;
        QVERIFY(f.login());
        QSignalSpy requested(&f.shell, &HomeShellModel::sessionRequested);
        f.shell.openSession(QStringLiteral("pc-1"));
        // The request for the screen is emitted inside openSession(), so it can be checked without
        // running the event loop. The "connect" message travels over the socket and has to be
        // waited for.
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().at(0).toString(), QStringLiteral("pc-1"));
        QVERIFY(QTest::qWaitFor([&] { return !f.server.messagesOfType("connect").isEmpty(); }, 5000));
        QCOMPARE(f.server.messagesOfType("connect").first()["id"], "pc-1");
        f.shell.sessionClosed();
        QVERIFY(QTest::qWaitFor([&] { return !f.server.messagesOfType("end-session").isEmpty(); }, 5000));

        // The device left first: closing the screen sends nothing more.
        f.shell.openSession(QStringLiteral("pc-2"));
        // The relay client closes its session on this message, so by the time the screen closes
        // there is nothing left to end.
        f.server.sendJson(Json{{"type", "agent-disconnected"}});
        QVERIFY(QTest::qWaitFor([&] { return !f.shell.relay()->sessionOpen(); }, 5000));
        f.shell.sessionClosed();
        // Anything sent before this "list" has reached the server once it is there.
        const auto lists = f.server.messagesOfType("list").size();
        f.shell.relay()->refreshList();
        QVERIFY(QTest::qWaitFor([&] { return f.server.messagesOfType("list").size() > lists; }, 5000));
        // The one message counted is from closing pc-1; a second would mean that closing pc-2 had
        // sent its own.
        QCOMPARE(f.server.messagesOfType("end-session").size(), 1);
    }

    // "Poveži se" while the relay connection is down says so at once: no
    // session screen, no connect sent into the void.
    void connectWithoutTheServerSaysSoAtOnce()
    {
        ShellFixture f;
        QVERIFY(f.start());  // connecting: not signed in yet
        QSignalSpy requested(&f.shell, &HomeShellModel::sessionRequested);
        QSignalSpy snacks(&f.shell, &HomeShellModel::snack);
        // The refusal is immediate: the notice is counted right after the call, with no wait.
        f.shell.openSession(QStringLiteral("pc-1"));
        QCOMPARE(requested.count(), 0);
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.first().at(0).toString(), HomeShellModel::kNoServerText);
        QVERIFY(!f.shell.relay()->sessionOpen());
    }

    void onlineCounterAndTooltip()
    {
        ShellFixture f;
        QVERIFY(f.login());
        QCOMPARE(f.shell.onlineCount(), 0);
        QCOMPARE(f.shell.onlineTooltip(), QStringLiteral("0 uređaja online"));
        Json agents = Json::array();
        agents.push_back(Json{{"id", "a"}, {"online", true}});
        agents.push_back(Json{{"id", "b"}, {"online", false}});
        f.server.sendJson(Json{{"type", "list"}, {"agents", agents}});
        // Waits for both devices, not for the online count, so the check below also proves that
        // the offline device "b" is left out: two devices, one online.
        QVERIFY(QTest::qWaitFor([&] { return f.shell.relay()->devices().size() == 2; }, 5000));
        QCOMPARE(f.shell.onlineCount(), 1);
        QCOMPARE(f.shell.onlineTooltip(), QStringLiteral("1 uređaja online"));
    }

    // ---- settings page ----

    void addressAndRequiredChecks_data()
    {
        // An empty expected text means the check passed, since both checks return an optional
        // error and the test turns "no error" into an empty string. An empty address gets the
        // "required" message from both, so the scheme is judged only once there is something to
        // judge.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("address");
        const QString missing = QStringLiteral("Obavezno polje");
        const QString scheme = QStringLiteral("Adresa počinje sa ws:// ili wss://");
        QTest::newRow("empty") << "" << missing << missing;
        QTest::newRow("blanks only") << "   " << missing << missing;
        QTest::newRow("http") << "http://relay.example/ws" << "" << scheme;
        QTest::newRow("no scheme") << "relay.example" << "" << scheme;
        QTest::newRow("ws with blanks around") << "  ws://127.0.0.1:8765 " << "" << "";
        QTest::newRow("wss with port and path") << "wss://relay.example:8443/ws" << "" << "";
    }

    void addressAndRequiredChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, required);
        QFETCH(QString, address);
        QCOMPARE(SettingsPageModel::_required(text).value_or(QString()), required);
        QCOMPARE(SettingsPageModel::_checkAddress(text).value_or(QString()), address);
    }

    void firstRunGreetsWithTheDefaultAddress()
    {
        MemorySettingsStore store;
        MemoryVault vault;
        // Loading reports through a callback; awaitResult turns that into a value the test can use
        // directly. take() then hands over ownership, and the settings are declared before the
        // page so they outlive the pointer it is given.
        auto loaded = awaitResult<std::unique_ptr<AppSettings>>(
            [&](ResultCallback<std::unique_ptr<AppSettings>> done) { AppSettings::load(store, vault, done); });
        QVERIFY(loaded && loaded->ok());
        std::unique_ptr<AppSettings> settings = loaded->take();
        SettingsPageModel page;
        page.setSettings(settings.get());
        QCOMPARE(page.title(), QStringLiteral("Dobro došao"));
        QCOMPARE(page.subtitle(), QStringLiteral("Unesi podatke za povezivanje na server za daljinsku podršku"));
        QCOMPARE(page.property("url").toString(), AppSettings::defaultUrl());
        QCOMPARE(page.versionText(), QStringLiteral("Remote Kalmeno 1.2.1"));
    }

    void saveTrimsAddressAndUserButNotThePassword()
    {
        SettingsFixture s{QString(), QString(), QString()};
        SettingsPageModel page;
        page.setSettings(&s.settings);
        // The fields are set as properties, the way the QML page would fill them.
        page.setProperty("url", QStringLiteral("  ws://127.0.0.1:8765 "));
        page.setProperty("user", QStringLiteral(" marko "));
        page.setProperty("password", QStringLiteral(" ta jna "));
        QSignalSpy saved(&page, &SettingsPageModel::saved);
        // save() returning true means the fields were valid and saving has begun. The outcome
        // comes later through `saved`, so the spy is created before the call.
        QVERIFY(page.save());
        QVERIFY(saved.wait(5000));
        QCOMPARE(s.store.values.at(QStringLiteral("url")), QStringLiteral("ws://127.0.0.1:8765"));
        QCOMPARE(s.store.values.at(QStringLiteral("username")), QStringLiteral("marko"));
        QCOMPARE(s.vault.stored, std::optional<QString>(QStringLiteral(" ta jna ")));
        // The page greets while the settings are incomplete, as on a first run; now that they have
        // been saved it shows its ordinary title.
        QCOMPARE(page.title(), QStringLiteral("Podešavanja"));
        QCOMPARE(page.subtitle(), QStringLiteral("Veza sa relay serverom"));
        QVERIFY(page.urlError().isEmpty() && page.userError().isEmpty() && page.passwordError().isEmpty());
    }

    void invalidFieldsSaveNothing()
    {
        // The password "x" is valid and left alone, so exactly two of the three fields fail. This
        // shows that each field gets its own error and that one bad field is enough to block the
        // whole save.
        SettingsFixture s(QStringLiteral("wss://old.example/ws"), QStringLiteral("ana"), QStringLiteral("x"));
        SettingsPageModel page;
        page.setSettings(&s.settings);
        page.setProperty("url", QStringLiteral("http://relay.example"));
        page.setProperty("user", QStringLiteral("   "));
        QSignalSpy saved(&page, &SettingsPageModel::saved);
        QVERIFY(!page.save());
        QCOMPARE(page.urlError(), QStringLiteral("Adresa počinje sa ws:// ili wss://"));
        QCOMPARE(page.userError(), QStringLiteral("Obavezno polje"));
        QCOMPARE(page.passwordError(), QString());
        QCOMPARE(s.settings.url(), QStringLiteral("wss://old.example/ws"));
        QVERIFY(s.store.values.empty());
        // Gives a late `saved` signal time to arrive before its absence is checked.
        QTest::qWait(20);
        QCOMPARE(saved.count(), 0);
    }

    void failedSaveKeepsThePage()
    {
        SettingsFixture s{QString(), QString(), QString()};
        // Makes the store refuse writes while the fields themselves are valid. save() therefore
        // still returns true, and the failure shows only in `saved` not being emitted; the typed
        // values stay for another try.
        s.store.failWrites = true;
        SettingsPageModel page;
        page.setSettings(&s.settings);
        page.setProperty("url", QStringLiteral("ws://h"));
        page.setProperty("user", QStringLiteral("ana"));
        page.setProperty("password", QStringLiteral("p"));
        QSignalSpy saved(&page, &SettingsPageModel::saved);
        QVERIFY(page.save());
        QTest::qWait(50);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(page.property("user").toString(), QStringLiteral("ana"));
    }

    void disconnectOfferedWhileNotDisconnected()
    {
        ShellFixture f;
        SettingsPageModel page;
        page.setSettings(&f.s.settings);
        // The page watches the shell's own relay client, so what the shell does to the connection
        // decides whether the page offers to disconnect. Being still connecting is enough for the
        // offer; signing in is not required.
        page.setRelay(f.shell.relay());
        QVERIFY(!page.canDisconnect());
        QVERIFY(f.start());  // connecting
        QVERIFY(page.canDisconnect());
        page.disconnectRelay();
        QVERIFY(QTest::qWaitFor([&] { return !page.canDisconnect(); }, 5000));
        QCOMPARE(f.shell.relay()->state(), RelayState::disconnected);
    }
};

// The models need an event loop for sockets and timers but no windows, so this runs on a
// QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(ShellModelsTest)
#include "test_shell_models.moc"
