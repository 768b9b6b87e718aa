// Qt Quick Test runner for tests/qml/tst_*.qml: the console's own start-up
// (Material style, embedded fonts), the module's QML from its resources, the
// light appearance pinned so that results do not depend on the desktop.
// Pages that need a relay connection get "testRelay": one that is never
// connected; a test drives a page by emitting its streams, e.g.
// testRelay.sessionEvents(Relay.SessionEvent.connected).
// "inputRelay" is a connection with a session open on a scripted relay
// server: what a page sends through sendInput can be read back with
// inputRelay.inputs() ("key 27 down", "text @", "release-all");
// startTransfer() starts a download that waits for the agent (one running
// transfer), abortTransfers() ends it; inputMethod() sends the focused item a
// QInputMethodEvent (what an on-screen keyboard does); sendFrame() sends a
// screen frame (a JPEG, whole or damaged after its header).
// The file views get "fileFixture" (support/file_views_fixture.h): a
// transfer engine whose folder listings the test answers, and a scratch
// local folder.
// Pages that need listed devices get "testFleet": a relay connection on a
// manual clock, signed in to a scripted server that pushes the lists the
// test asks for.
// Pages that need what a server says get "relayFeed": its `relay` is a
// connection of its own that takes each text given to receive() as a message
// from the server.
#include "app_start.h"
#include "fake_relay.h"
#include "file_views_fixture.h"
#include "files/fs_browser.h"
#include "platform/appearance.h"
#include "relay/relay_client.h"
#include "relay_fixture.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QObject>
#include <QDateTime>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <map>
#include <string>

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
    Q_INVOKABLE void startTransfer(const QString& name = QStringLiteral("izvestaj.pdf"))
    {
        _client.files().download(RemoteEntry{name, QStringLiteral("C:\\") + name});
    }
    // One input-method event to the focused item: `commit` replaces
    // `replaceLength` characters from `replaceFrom` (relative to the cursor);
    // `cursor` >= 0 moves the cursor there.
    Q_INVOKABLE void inputMethod(const QString& commit, int replaceFrom = 0, int replaceLength = 0, int cursor = -1)
    {
        QList<QInputMethodEvent::Attribute> attributes;
        if (cursor >= 0)
            attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Selection, cursor, 0);
        QInputMethodEvent event(QString(), attributes);
        event.setCommitString(commit, replaceFrom, replaceLength);
        if (QObject* target = QGuiApplication::focusObject())
            QCoreApplication::sendEvent(target, &event);
    }
    // One screen frame from the agent: a JPEG of width × height; `damaged`
    // keeps its header (which still gives that size) and garbles the rest.
    Q_INVOKABLE void sendFrame(int width, int height, bool damaged = false)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0x60, 0xa0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 80);
        if (damaged) {
            // Everything after the start-of-frame segment (which gives the
            // size) becomes bytes that are no JPEG segment at all.
            const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
            if (sof > 0 && sof + 4 < bytes.size()) {
                const int length = (quint8(bytes[sof + 2]) << 8) | quint8(bytes[sof + 3]);
                bytes.truncate(sof + 2 + length);
                bytes.append(QByteArray(4000, '\x5a'));
            }
        }
        _server.sendBinary(bytes);
    }
    Q_INVOKABLE void abortTransfers() { _client.files().abortAll(QStringLiteral("kraj testa")); }

signals:
    void readyChanged();

private:
    FakeRelay _server;
    RelayClient _client;
    bool _authed = false;
};

class TestFleet : public QObject {
    Q_OBJECT
    Q_PROPERTY(RelayClient* relay READ relay CONSTANT)
public:
    using QObject::QObject;
    RelayClient* relay() { return &_f.client; }

    // Signs in once; true when the connection is ready for lists.
    Q_INVOKABLE bool start() { return _f.client.state() == RelayState::authed || _f.login(); }

    // Pushes `count` devices "pc-0000"… in four clients, every fifth one
    // offline; `notes` maps a device number to its note and `names` to a
    // name other than "Računar nnnn". Returns once the connection has taken
    // the list.
    Q_INVOKABLE bool push(int count, const QVariantMap& notes = {}, const QVariantMap& names = {})
    {
        Json agents = Json::array();
        for (int i = 0; i < count; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 4, 10, QChar(u'0'));
            agents.push_back(Json{{"id", ("pc-" + n).toStdString()},
                                  {"name", names.value(QString::number(i), QStringLiteral("Računar ") + n)
                                               .toString().toStdString()},
                                  {"client", ("Klijent " + QString::number(i % 4)).toStdString()},
                                  {"online", i % 5 != 0},
                                  {"note", notes.value(QString::number(i)).toString().toStdString()}});
        }
        _f.server.sendJson(Json{{"type", "list"}, {"agents", agents}});
        // The server's messages arrive in order: once a marker error sent
        // after the list is seen, the list has been taken.
        const QString marker = QStringLiteral("list-%1").arg(++_lists);
        _f.server.sendJson(Json{{"type", "error"}, {"message", marker.toStdString()}});
        return QTest::qWaitFor([&] { return _f.client.lastError() == marker; }, 30000)
               && int(_f.client.devices().size()) == count;
    }

    // Answers the newest "sessions" or "events" request not yet answered with
    // `count` records: one every 20 minutes back from the relay's "now",
    // devices "pc-0000"… in turn, each session 10 minutes long. Returns once
    // the request has been answered; false when none came.
    Q_INVOKABLE bool answer(const QString& type, int count)
    {
        const std::string kind = type.toStdString();
        QList<Json> asked;
        if (!QTest::qWaitFor([&] { return (asked = _f.server.messagesOfType(kind)).size() > _answered[kind]; }, 5000))
            return false;
        _answered[kind] = int(asked.size());
        const QDateTime now = _f.client.now().toUTC();
        Json records = Json::array();
        for (int i = 0; i < count; ++i) {
            const QDateTime start = now.addSecs(-qint64(i + 1) * 1200);
            const std::string device = QStringLiteral("pc-%1").arg(i % 40, 4, 10, QChar(u'0')).toStdString();
            if (kind == "sessions")
                records.push_back(Json{{"id", "s-" + std::to_string(i)},
                                       {"deviceId", device},
                                       {"technician", "Marko"},
                                       {"start", start.toString(Qt::ISODate).toStdString()},
                                       {"end", start.addSecs(600).toString(Qt::ISODate).toStdString()},
                                       {"durationSec", 600}});
            else
                records.push_back(Json{{"ts", start.toString(Qt::ISODate).toStdString()},
                                       {"type", i % 2 ? "online" : "offline"},
                                       {"deviceId", device}});
        }
        _f.server.sendJson(Json{{"type", kind}, {"reqId", asked.back()["reqId"]}, {kind, records}});
        return true;
    }

    // Moves the connection's clock on (the page's 20 s redraw runs on it).
    Q_INVOKABLE void advance(int ms) { _f.clock.advance(Millis(ms)); }

private:
    RelayFixture _f;
    int _lists = 0;
    std::map<std::string, int> _answered;
};

class RelayFeed : public QObject {
    Q_OBJECT
    Q_PROPERTY(RelayClient* relay READ relay CONSTANT)
public:
    explicit RelayFeed(QObject* parent) : QObject(parent), _relay(new RelayClient(Clock::system(), this)) {}
    RelayClient* relay() const { return _relay; }
    // One text message from the server, through the connection's real dispatch.
    Q_INVOKABLE void receive(const QString& text) { _relay->_onText(text.toUtf8()); }

private:
    RelayClient* _relay;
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
        engine->rootContext()->setContextProperty(QStringLiteral("testFleet"), new TestFleet(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("relayFeed"), new RelayFeed(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(remote_qml, QmlTestSetup)
#include "qml_tests_main.moc"
