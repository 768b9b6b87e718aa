// Qt Quick Test runner for tests/qml/tst_*.qml: the console's own start-up
// (Material style, embedded fonts), the module's QML from its resources, the
// light appearance pinned so that results do not depend on the desktop.
#include "app_start.h"
#include "platform/appearance.h"

#include <QObject>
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
    }
};

QUICK_TEST_MAIN_WITH_SETUP(remote_qml, QmlTestSetup)
#include "qml_tests_main.moc"
