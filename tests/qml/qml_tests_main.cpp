// Qt Quick Test runner for tests/qml/tst_*.qml: the console's own start-up
// (Material style, embedded fonts), the module's QML from its resources, the
// light appearance pinned so that results do not depend on the desktop.
// Pages that need a relay connection get "testRelay": one that is never
// connected; a test drives a page by emitting its streams, e.g.
// testRelay.sessionEvents(Relay.SessionEvent.connected).
#include "app_start.h"
#include "platform/appearance.h"
#include "relay_client.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        remote::prepareApplication();
        Appearance::setOverride(false);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("testRelay"),
                                                  new RelayClient(Clock::system(), engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(remote_qml, QmlTestSetup)
#include "qml_tests_main.moc"
