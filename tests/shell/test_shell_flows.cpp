// The console's own window (Main.qml with the home shell) against the relay
// simulator, driven by real mouse clicks: saving the settings page connects
// with the new values and shows the devices page (a refused password shows
// only in the connection indicator); the back arrow of a session ends it at
// the relay.
#include "app_start.h"
#include "controls/common.h"
#include "item_search.h"
#include "platform/password_vault.h"
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Whether a visible Text item shows exactly `text` somewhere under `root`.
bool showsText(QQuickItem* root, const QString& text)
{
    if (!root || !root->isVisible())
        return false;
    if (root->inherits("QQuickText") && root->property("text").toString() == text)
        return true;
    for (QQuickItem* child : root->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

// The first visible, enabled item named `name` under `root`.
QQuickItem* firstUsable(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name && root->isEnabled())
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = firstUsable(child, name))
            return found;
    return nullptr;
}

void click(QQuickWindow* window, QQuickItem* item)
{
    QVERIFY(item && item->isVisible() && item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QList<std::string> typesOf(const QList<RelaySim::Json>& messages)
{
    QList<std::string> out;
    for (const auto& m : messages)
        out << m.value("type", std::string());
    return out;
}

struct Console {
    MemorySettingsStore store;
    MemoryVault vault;
    AppSettings settings{store, vault};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    bool load()
    {
        if (!remote::loadRoot(engine, settings))
            return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        return window && QTest::qWaitForWindowExposed(window);
    }
    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }
};

RelaySimOptions simOptions()
{
    RelaySimOptions o;
    o.user = QStringLiteral("ana");
    o.password = QStringLiteral("tajna");
    o.devices = 6;
    o.frameWidth = 160;
    o.frameHeight = 100;
    o.fps = 10;
    return o;
}

}  // namespace

class ShellFlowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { remote::prepareApplication(); }

    void savingTheSettingsConnectsAndShowsTheDevices()
    {
        RelaySim sim(simOptions());
        QVERIFY(sim.listen());
        Console c;
        c.settings.setUrl(sim.url().toString());
        c.settings.setUsername(QStringLiteral("ana"));  // no password yet: the shell opens on the settings page
        QVERIFY(c.load());
        QTRY_VERIFY(c.item(QStringLiteral("passwordField")));
        QVERIFY(sim.receivedMessages().isEmpty());

        c.item(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("tajna"));
        click(c.window, c.item(QStringLiteral("saveButton")));

        QTRY_VERIFY_WITH_TIMEOUT(typesOf(sim.receivedMessages()).contains("list"), 10'000);
        const auto auth = sim.receivedMessages().first();
        QCOMPARE(auth.value("type", std::string()), std::string("auth"));
        QCOMPARE(auth.value("password", std::string()), std::string("tajna"));
        QCOMPARE(c.vault.stored, std::optional<QString>(QStringLiteral("tajna")));
        // The shell went back to the devices page, with the relay's devices.
        QTRY_VERIFY(showsText(c.window->contentItem(), QStringLiteral("Uređaji")));
        QVERIFY(!c.item(QStringLiteral("passwordField")));
    }

    // A refused password after saving: the connection indicator says why
    // (its tooltip), and the settings page, opened again, does not.
    void aRefusedSaveShowsOnlyInTheIndicator()
    {
        RelaySim sim(simOptions());
        QVERIFY(sim.listen());
        Console c;
        c.settings.setUrl(sim.url().toString());
        c.settings.setUsername(QStringLiteral("ana"));
        QVERIFY(c.load());
        QTRY_VERIFY(c.item(QStringLiteral("passwordField")));
        c.item(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("pogrešna"));
        click(c.window, c.item(QStringLiteral("saveButton")));

        auto* shell = c.window->findChild<QObject*>(QStringLiteral("homeShellModel"));
        QVERIFY(shell);
        auto* relay = shell->property("relay").value<RelayClient*>();
        QVERIFY(relay);
        const QString refused = QStringLiteral("Pogrešno korisničko ime ili lozinka");
        QTRY_COMPARE_WITH_TIMEOUT(relay->lastErrorText(), refused, 10'000);
        QTRY_COMPARE(relay->state(), RelayState::disconnected);
        QCOMPARE(connectionTooltip(relay->state(), relay->lastError()), refused);

        QVERIFY(shell->setProperty("index", 4));  // "Podešavanja"
        QTRY_VERIFY(c.item(QStringLiteral("passwordField")));
        // The page itself (the short notice over it may still show the text).
        QQuickItem* page = c.item(QStringLiteral("passwordField"));
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        QVERIFY(page);
        QTest::qWait(100);
        QVERIFY(!showsText(page, refused));
    }

    void leavingTheSessionEndsItAtTheRelay()
    {
        RelaySim sim(simOptions());
        QVERIFY(sim.listen());
        Console c;
        c.settings.setUrl(sim.url().toString());
        c.settings.setUsername(QStringLiteral("ana"));
        c.settings.setPassword(QStringLiteral("tajna"));
        QVERIFY(c.load());

        // A click on the first device that can take a session.
        QQuickItem* connect = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((connect = firstUsable(c.window->contentItem(), QStringLiteral("connectButton"))),
                                 10'000);
        click(c.window, connect);
        QTRY_VERIFY_WITH_TIMEOUT(!sim.sessionDevice().isEmpty(), 10'000);
        QTRY_VERIFY(firstUsable(c.window->contentItem(), QStringLiteral("backButton")));
        QTRY_VERIFY(!c.item(QStringLiteral("shellStack"))->property("busy").toBool());  // the push has finished

        // The back arrow leaves the screen and ends the session at the relay, once.
        click(c.window, firstUsable(c.window->contentItem(), QStringLiteral("backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(typesOf(sim.receivedMessages()).contains("end-session"), 10'000);
        QTRY_VERIFY(!firstUsable(c.window->contentItem(), QStringLiteral("backButton")));
        QTRY_VERIFY(showsText(c.window->contentItem(), QStringLiteral("Uređaji")));
        QCOMPARE(typesOf(sim.receivedMessages()).count("end-session"), 1);
    }
};

QTEST_MAIN(ShellFlowsTest)
#include "test_shell_flows.moc"
