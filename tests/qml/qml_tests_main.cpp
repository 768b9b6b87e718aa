// Qt Quick Test runner for tests/qml/tst_*.qml: the console's own start-up
// (Material style, embedded fonts), the module's QML from its resources, the
// light appearance pinned so that results do not depend on the desktop.
// Pages that need a relay connection get "testRelay": one that is never
// connected; a test drives a page by emitting its streams, e.g.
// testRelay.sessionEvents(Relay.SessionEvent.connected).
// "inputRelay" is a connection with a session open on a scripted relay
// server: what a page sends through sendInput can be read back with
// inputRelay.inputs() ("key 27 down", "text @", "release-all").
// The file views get "fileFixture" (support/file_views_fixture.h): a
// transfer engine whose folder listings the test answers, and a scratch
// local folder.
#include "app_start.h"
#include "fake_relay.h"
#include "file_views_fixture.h"
#include "platform/appearance.h"
#include "relay_client.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class InputRelay : public QObject {
    Q_OBJECT
    Q_PROPERTY(RelayClient* relay READ relay CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit InputRelay(QObject* parent) : QObject(parent), _client(Clock::system(), this)
    {
        connect(&_server, &FakeRelay::received, this, [this] {
            if (!_authed && _server.texts().size() == 1) {
                _authed = true;
                _server.sendJson(Json{{"type", "authed"}});
            }
        });
        connect(&_client, &RelayClient::changed, this, [this] {
            if (_client.state() == RelayState::authed && !_client.sessionOpen()) {
                _client.connectToDevice(QStringLiteral("dev-1"));
                emit readyChanged();
            }
        });
        _client.connect(_server.url(), QStringLiteral("tehničar"), QStringLiteral("tajna"));
    }

    RelayClient* relay() { return &_client; }
    bool ready() const { return _client.state() == RelayState::authed && _client.sessionOpen(); }

    Q_INVOKABLE QStringList inputs() const
    {
        QStringList out;
        for (const Json& m : _server.messagesOfType("input")) {
            const std::string kind = m.value("kind", "");
            if (kind == "key")
                out << QStringLiteral("key %1 %2").arg(m["vk"].get<int>()).arg(m["down"].get<bool>() ? "down" : "up");
            else if (kind == "text")
                out << QStringLiteral("text ") + QString::fromStdString(m["text"].get<std::string>());
            else
                out << QString::fromStdString(kind);
        }
        return out;
    }
    Q_INVOKABLE void clear() { _server.clearReceived(); }

signals:
    void readyChanged();

private:
    FakeRelay _server;
    RelayClient _client;
    bool _authed = false;
};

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
        engine->rootContext()->setContextProperty(QStringLiteral("inputRelay"), new InputRelay(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("fileFixture"), new FileViewsFixture(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(remote_qml, QmlTestSetup)
#include "qml_tests_main.moc"
