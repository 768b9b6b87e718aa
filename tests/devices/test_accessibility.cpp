// What a screen reader finds on the device page: Qt's accessibility tree of
// the real page (the interface the platform bridges, AT-SPI on Linux, read
// from), with a connected relay listing a free, a busy and an offline device.
#include "app_start.h"
#include "platform/appearance.h"
#include "relay_fixture.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// A flat copy of what the checks need. Nodes keep the order of the walk but not their parent, so
// the tree can be searched later without holding on to Qt's interfaces.
struct Node {
    QAccessible::Role role;
    QString name;
};

// Controls a user operates; each must tell a screen reader what it is.
bool isInteractive(QAccessible::Role role)
{
    // A role missing from this list falls to default, and its controls are then neither counted
    // nor checked for a name at the end of the test.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Walks depth first and appends a parent before its children. The starting node itself is not
// appended, so the window is not in the result.
void collect(QAccessibleInterface* node, QList<Node>& out, int depth = 0)
{
    // A null start leaves the list empty. The depth limit ends the recursion even if a tree were
    // to lead back into itself.
    if (!node || depth > 64)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // Skipping here also skips everything below the child, since the recursion comes after
        // this check.
        if (!child || child->state().invisible)
            continue;
        out.append({child->role(), child->text(QAccessible::Name)});
        collect(child, out, depth + 1);
    }
}

// Returns the first node whose role and full name both match, or null. The pointer leads into the
// caller's list, so it holds only while that list is alive and unchanged.
const Node* findNode(const QList<Node>& nodes, QAccessible::Role role, const QString& name)
{
    for (const Node& n : nodes)
        if (n.role == role && n.name == name)
            return &n;
    return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        remote::prepareApplication();
        Appearance::setOverride(false);
    }

    // Runs after a failed test too. A failing QVERIFY returns from the test at once, so switching
    // accessibility off at the end of the test body would be skipped.
    void cleanup() { QAccessible::setActive(false); }

    void devicePageNamesEveryControl()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.server.sendJson(Json{{"type", "list"},
                               {"agents",
                                Json::array({Json{{"id", "a1"}, {"name", "PRIJEM-PC"}, {"client", "Acme"}, {"online", true}},
                                             Json{{"id", "a2"}, {"name", "KASA-PC"}, {"client", "Acme"}, {"online", true},
                                                  {"busy", true}, {"technician", "marko"}},
                                             Json{{"id", "a3"}, {"name", "MAGACIN-PC"}, {"online", false}}})}});
        // The list arrives through the event loop, so this waits for it; the page is then built
        // with its three devices already there.
        QTRY_COMPARE(int(f.client.devices().size()), 3);

        // Declaration order matters: locals are destroyed in reverse, so the window goes first,
        // then the component, the engine and last the fixture whose client the page uses.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before create(), because the page's binding to testRelay is evaluated while the
        // object is made. The engine does not take ownership of the client.
        engine.rootContext()->setContextProperty(QStringLiteral("testRelay"), &f.client);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Remote
            ApplicationWindow {
                width: 1360
                height: 820
                visible: true
                DevicesPage { anchors.fill: parent; relay: testRelay }
            })",
                          QUrl(QStringLiteral("qrc:/accessibility-test.qml")));
        // The caller owns what create() returns. It is null when the QML fails to load, and the
        // next line then prints the reason.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(100);  // the list's delegates

        // A screen reader switching on: the controls publish their roles.
        QAccessible::setActive(true);
        // Qt keeps and owns the interface, so it is not deleted here.
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        QVERIFY(top);
        QList<Node> nodes;
        collect(top, nodes);

        QVERIFY2(findNode(nodes, QAccessible::EditableText, QStringLiteral("Pretraga (ime, klijent, IP…)")),
                 "the search field");
        QVERIFY2(findNode(nodes, QAccessible::RadioButton, QStringLiteral("Svi (3)")), "filter segment Svi");
        // The busy device counts as online, which gives 2 online and 1 offline out of 3.
        QVERIFY2(findNode(nodes, QAccessible::RadioButton, QStringLiteral("Online (2)")), "filter segment Online");
        QVERIFY2(findNode(nodes, QAccessible::RadioButton, QStringLiteral("Offline (1)")), "filter segment Offline");
        QVERIFY2(findNode(nodes, QAccessible::Button, QStringLiteral("Osveži")), "the refresh button");
        // The three buttons share one name, so they are counted rather than looked up. The walk
        // skips only invisible nodes, so disabled buttons are counted as well.
        int connectButtons = 0;
        for (const Node& n : nodes)
            connectButtons += n.role == QAccessible::Button && n.name == QStringLiteral("Poveži se");
        QCOMPARE(connectButtons, 3);
        // Each device tile is a button named by the device.
        QVERIFY(findNode(nodes, QAccessible::Button, QStringLiteral("PRIJEM-PC")));
        QVERIFY(findNode(nodes, QAccessible::Button, QStringLiteral("MAGACIN-PC")));

        // Tab walks the page top to bottom: refresh, search, the filter's
        // selected segment, then each tile followed by its connect button
        // (a disabled one is skipped).
        QStringList order;
        // Seven stops and one more press, which shows that the focus wraps round to the refresh
        // button.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* focused = window->activeFocusItem();
            // A missing focus item or interface becomes "?", so the comparison below still shows
            // at which step the walk went wrong.
            QAccessibleInterface* a = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            order << (a ? a->text(QAccessible::Name) : QStringLiteral("?"));
        }
        // Only PRIJEM-PC, online and free, is followed by its connect button. KASA-PC is busy and
        // MAGACIN-PC offline, so Tab passes over theirs. KASA-PC comes first although it was sent
        // second.
        QCOMPARE(order.join(u'|'), QStringLiteral("Osveži|Pretraga (ime, klijent, IP…)|Svi (3)|KASA-PC|PRIJEM-PC|Poveži se|"
                                                  "MAGACIN-PC|Osveži"));

        QStringList unnamed;
        int interactive = 0;
        for (const Node& n : nodes) {
            if (!isInteractive(n.role))
                continue;
            ++interactive;
            // A name made only of blanks counts as missing. The role is printed in hexadecimal, so
            // a button would show as 2b.
            if (n.name.trimmed().isEmpty())
                unnamed << QString::number(int(n.role), 16);
        }
        // Without this count the name check below would also pass on an empty tree.
        QCOMPARE(interactive, 11);  // refresh, search, 3 segments, 3 tiles, 3 connect buttons
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("controls without a name (roles): ") + unnamed.join(u' ')));
    }
};

// This test shows a window, so it needs a full GUI application and not the guiless main.
QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
