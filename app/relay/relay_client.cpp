// The connection half of RelayClient: opening and authenticating the socket,
// reconnecting, and reading and dispatching every incoming message. The
// requests and commands sent over it are in relay_requests.cpp.
#include "relay/relay_client.h"
#include "relay/pending_request.h"

#include "core/format.h"

#include "files/file_transfer.h"
#include "files/socket_pacer.h"
#include "platform/known_folders.h"
#include "relay/web_socket.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QSslError>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

// Reconnect back-off: 2, 4, 8, 15, then 30 s for every further attempt.
constexpr std::array<int, 5> kBackoffSeconds = {2, 4, 8, 15, 30};
// A socket closed from this side gets this long to finish the close handshake.
constexpr Millis kCloseGrace{5'000};

const QString kConnectionBroken = QStringLiteral("veza prekinuta");

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<QString> stringOf(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return wire::toQString(*value);
}

}  // namespace

QString defaultDownloadDir()
{
    QString base = knownFolders::path(knownFolders::Folder::downloads);
    if (base.isEmpty())
        base = knownFolders::path(knownFolders::Folder::documents);
    return QDir(base).filePath(QStringLiteral("Remote Kalmeno"));
}

RelayClient::RelayClient(Clock& clock, QObject* parent)
    : QObject(parent), _clock(clock), _retryTimer(clock), _openTimer(clock)
{
}

RelayClient::~RelayClient()
{
    // Sockets and the transfer engine are children; detach and delete them
    // while this object is still whole, so none of their signals reaches it.
    _disposed = true;
    for (WebSocket* socket : {_opening, _channel}) {
        if (socket) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            delete socket;
        }
    }
    _opening = _channel = nullptr;
    delete _files;
    _files = nullptr;
}

const std::vector<Device>& RelayClient::devices() const
{
    static const std::vector<Device> none;
    return _devices ? _devices->devices : none;
}

int RelayClient::onlineCount() const
{
    return int(std::count_if(devices().begin(), devices().end(), [](const Device& d) { return d.online; }));
}

QDateTime RelayClient::now() const { return _clock.now().addMSecs(_clockOffsetMs); }

FileTransferManager& RelayClient::files()
{
    if (!_files) {
        // Transfer messages go out only during a session; chunks also need a socket.
        _files = new FileTransferManager(
            [this](const Json& message) {
                if (_sessionDeviceId)
                    _send(message);
            },
            [this](const QByteArray& bytes) {
                if (_sessionDeviceId && _channel)
                    _channel->sendBinary(bytes);
            },
            [] { return defaultDownloadDir(); }, _clock, this);
        // Listings ("fs-list") and this connection's requests share one
        // sequence of numbers, so a listing's reply can never be taken for
        // the reply to a request, nor the other way round.
        _files->setRequestNumbers([this] { return ++_reqSeq; });
        _pacer = new SocketPacer([this] { return _channel; }, this);
        _files->setPacer(_pacer);
    }
    return *_files;
}

std::int64_t RelayClient::sendQueueBytes() const
{
    return _pacer ? _pacer->queuedBytes() : 0;
}

template <typename F>
void RelayClient::_emitLater(F emitter)
{
    if (_disposed)
        return;
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

void RelayClient::_notify()
{
    if (!_disposed)
        emit changed();
}

void RelayClient::_set(RelayState s)
{
    _state = s;
    _notify();
}

// ---- life of the connection ------------------------------------------------------

void RelayClient::connect(const QString& url, const QString& user, const QString& password,
                          std::function<void()> done)
{
    if (_disposed)
        return;
    _url = url;
    _user = user;
    _password = password;
    _autoReconnect = true;
    _attempt = 0;
    _open(std::move(done));
}

void RelayClient::_open(std::function<void()> done)
{
    _retryTimer.stop();
    _close();
    _set(RelayState::connecting);

    const QUrl address(_url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    _openDone = std::move(done);
    if (!address.isValid() || (scheme != u"ws" && scheme != u"wss") || address.host().isEmpty()) {
        _onOpenFailed(QStringLiteral("neispravna adresa „%1“").arg(_url));
        return;
    }

    // Certificates of wss servers are verified against the system's trusted
    // authorities; sslErrors is never answered with ignoreSslErrors, so a
    // certificate that is not trusted fails the open, and the technician is
    // told that it was the certificate (the library's own text follows).
    auto* socket = new WebSocket(this);
    socket->setMaxIncomingMessageBytes(kMaxSkippedBytes);
    _opening = socket;
    auto certificateProblem = std::make_shared<QString>();
    QObject::connect(socket, &WebSocket::sslErrors, this, [certificateProblem](const QList<QSslError>& errors) {
        if (!errors.isEmpty() && certificateProblem->isEmpty())
            *certificateProblem = errors.first().errorString();
    });
    QObject::connect(socket, &WebSocket::connected, this, [this, socket] {
        if (socket == _opening)
            _onOpened();
    });
    QObject::connect(socket, &WebSocket::errorOccurred, this,
                     [this, socket, certificateProblem] {
        if (socket != _opening)
            return;
        if (!certificateProblem->isEmpty())
            _onOpenFailed(QStringLiteral("sertifikat servera nije pouzdan (%1)").arg(*certificateProblem));
        else
            _onOpenFailed(socket->errorString());
    });
    QObject::connect(socket, &WebSocket::disconnected, this, [this, socket] {
        if (socket == _opening)
            _onOpenFailed(socket->errorString().isEmpty() ? QStringLiteral("server je zatvorio vezu")
                                                          : socket->errorString());
    });
    _openTimer.start(kOpenLimit, [this] {
        if (_opening)
            _onOpenFailed(QStringLiteral("server se nije javio za 10 sekundi"));
    });
    socket->open(address);
}

void RelayClient::_onOpened()
{
    _openTimer.stop();
    WebSocket* socket = _opening;
    _opening = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);

    // The subscription: messages are dispatched; a stream error or the end of
    // the stream is a loss. A loss detaches the socket first, so one loss is
    // one failed attempt even when the library reports both an error and the
    // close.
    _channel = socket;
    QObject::connect(socket, &WebSocket::textReceived, this, &RelayClient::_onText);
    QObject::connect(socket, &WebSocket::binaryReceived, this, &RelayClient::_onBinary);
    // The loss comes after the messages that arrived before it, some of
    // which may still be being read.
    auto loseAfterReading = [this, guard = QPointer<WebSocket>(socket)](std::optional<QString> text) {
        _reader.after([this, guard, text = std::move(text)] {
            if (guard && guard == _channel)
                _onLost(text);
        });
    };
    QObject::connect(socket, &WebSocket::errorOccurred, this,
                     [socket, loseAfterReading](QAbstractSocket::SocketError e) {
                         // A peer that drops the connection ends the stream; that is no error.
                         if (e == QAbstractSocket::RemoteHostClosedError)
                             return;
                         loseAfterReading(QStringLiteral("Veza: ") + _short(socket->errorString()));
                     });
    QObject::connect(socket, &WebSocket::disconnected, this, [loseAfterReading] { loseAfterReading(std::nullopt); });

    _send(Json{{"type", "auth"}, {"user", wire::fromQString(_user)}, {"password", wire::fromQString(_password)}});
    _finishOpening();
}

void RelayClient::_onOpenFailed(const QString& error)
{
    _openTimer.stop();
    if (WebSocket* socket = std::exchange(_opening, nullptr)) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    _fail(QStringLiteral("Ne mogu da se povežem na server: ") + _short(error));
    _finishOpening();
}

void RelayClient::_finishOpening()
{
    if (auto done = std::exchange(_openDone, nullptr))
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void RelayClient::_onLost(std::optional<QString> text)
{
    _reader.drop();
    if (WebSocket* socket = std::exchange(_channel, nullptr)) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        _retire(socket);
    }
    _fail(std::move(text));
}

void RelayClient::_close()
{
    // Messages still being read belonged to this connection.
    _reader.drop();
    // An unfinished open is abandoned; whoever waits for it is released.
    _openTimer.stop();
    if (WebSocket* socket = std::exchange(_opening, nullptr)) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        _finishOpening();
    }
    // The listener goes first, so a socket closed from this side never fails.
    if (WebSocket* socket = std::exchange(_channel, nullptr)) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        _retire(socket);
    }
}

void RelayClient::_retire(WebSocket* socket)
{
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Let the close handshake finish in the background, within a grace period.
    QObject::connect(socket, &WebSocket::disconnected, socket, &QObject::deleteLater);
    _clock.schedule(kCloseGrace, false, [guard = QPointer<WebSocket>(socket)] {
        if (guard)
            guard->abort();
    });
    socket->close();
}

void RelayClient::_fail(std::optional<QString> text)
{
    if (_sessionDeviceId) {
        _sessionDeviceId.reset();
        files().abortAll(QStringLiteral("veza sa serverom je prekinuta"));
        _emitLater([this] { emit sessionEvents(SessionEvent::connectionLost); });
    }

    auto pending = std::exchange(_pending, {});
    for (auto& [id, request] : pending)
        _deliver(*request, Failure::state(kConnectionBroken));

    if (text) {
        _lastError = *text;
        _emitLater([this, t = *text] { emit errors(t); });
    }
    _set(_autoReconnect ? RelayState::error : RelayState::disconnected);
    if (!_autoReconnect)
        return;

    const int delay = kBackoffSeconds[std::size_t(std::clamp(_attempt, 0, int(kBackoffSeconds.size()) - 1))];
    ++_attempt;
    _retryTimer.start(Millis(delay * 1000), [this] { _open({}); });
}

void RelayClient::disconnect(std::function<void()> done)
{
    _autoReconnect = false;
    _retryTimer.stop();
    if (_sessionDeviceId) {
        files().abortAll(QStringLiteral("veza je prekinuta"));
        _sessionDeviceId.reset();
    }
    _close();
    _reader.retire(std::exchange(_devices, nullptr));
    _set(RelayState::disconnected);
    if (done)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void RelayClient::dispose()
{
    if (_disposed)
        return;
    _autoReconnect = false;
    _retryTimer.stop();
    _close();
    // From here on nothing is emitted: the streams and the notify are closed.
    _disposed = true;
    if (_files)
        _files->dispose();
}

// ---- incoming messages ------------------------------------------------------------

void RelayClient::_onText(const QByteArray& utf8) { _reader.text(utf8); }

void RelayClient::_onBinary(const QByteArray& data) { _reader.binary(data); }

void RelayClient::_onMessage(MessageReader::Message& message)
{
    if (message.oversize)
        _onOversize(message.reqId);
    else if (message.binary)
        _onBinaryMessage(message.bytes);
    else if (message.json)
        _onTextMessage(*message.json, message.devices);
}

void RelayClient::_onOversize(std::optional<qint64> reqId)
{
    // Too large to read: the request waiting for it fails, the connection
    // stays. One that answers nothing is dropped (a list: the devices shown
    // stay).
    const auto it = reqId ? _pending.find(*reqId) : _pending.end();
    if (it == _pending.end())
        return;
    auto request = std::move(it->second);
    _pending.erase(it);
    request->timeout.stop();
    _deliver(*request,
             Failure::other(QStringLiteral("odgovor servera je prevelik (preko %1)").arg(fmtBytes(_reader.limit()))));
}

void RelayClient::_onBinaryMessage(const QByteArray& data)
{
    if (!_sessionDeviceId)
        return;
    if (files().handleBinary(data))
        return;
    // Shared, not copied: the listeners get the socket's own byte array.
    _emitLater([this, data] { emit frames(data); });
}

void RelayClient::_onTextMessage(Json& message, DeviceList& devices)
{
    if (const Json* reqId = wire::member(message, "reqId"); reqId && reqId->is_number_integer()) {
        const auto it = _pending.find(reqId->get<qint64>());
        if (it != _pending.end()) {
            auto request = std::move(it->second);
            _pending.erase(it);
            request->timeout.stop();
            _deliver(*request, std::move(message));
            return;
        }
    }

    const Json* typeValue = wire::member(message, "type");
    if (!typeValue || !typeValue->is_string())
        return;
    const std::string& type = typeValue->get_ref<const std::string&>();

    if (startsWith(type, "file-") || startsWith(type, "fs-")) {
        if (_sessionDeviceId)
            files().handleJson(message);
        return;
    }

    if (type == "authed") {
        _attempt = 0;
        _lastError.reset();
        _syncClock(wire::member(message, "serverTime"));
        _readLatest(wire::member(message, "latest"), wire::member(message, "downloadsPath"));
        _set(RelayState::authed);
        refreshList();
    } else if (type == "list") {
        _onList(message, std::move(devices));
    } else if (type == "connected") {
        _connectedAt = _clock.now();
        _emitLater([this] { emit sessionEvents(SessionEvent::connected); });
    } else if (type == "agent-disconnected") {
        _sessionDeviceId.reset();
        files().abortAll(QStringLiteral("uređaj je prekinuo vezu"));
        _emitLater([this] { emit sessionEvents(SessionEvent::deviceLeft); });
        _notify();
    } else if (type == "error") {
        _onError(message);
        _notify();
    }
}

void RelayClient::_onList(const Json& message, DeviceList devices)
{
    _syncClock(wire::member(message, "serverTime"));
    // An unreadable list was dropped whole: the previous devices stay visible.
    if (!devices)
        return;
    // The previous list (records and index) is freed on the reading thread.
    _reader.retire(std::exchange(_devices, std::move(devices)));
    _notify();
}

void RelayClient::_onError(const Json& message)
{
    const QString text = stringOf(wire::member(message, "message")).value_or(QStringLiteral("greška"));
    // Refused credentials: retrying cannot help, so the coming close ends in
    // "disconnected".
    if (text.contains(u"lozinka") || text == u"pogrešan token" || text == u"invalid token")
        _autoReconnect = false;
    // A busy or offline device refuses the session being opened; without a
    // session the text is only reported.
    if (_sessionDeviceId && (text.contains(u"zauzet") || text.contains(u"nije online"))) {
        _sessionDeviceId.reset();
        _emitLater([this] { emit sessionEvents(SessionEvent::refused); });
    }
    _lastError = text;
    _emitLater([this, text] { emit errors(text); });
}

void RelayClient::_syncClock(const Json* value)
{
    if (const auto t = parseTime(value))
        _clockOffsetMs = _clock.now().msecsTo(*t);
}

void RelayClient::_readLatest(const Json* latest, const Json* downloadsPath)
{
    _latestClient.reset();
    _updateUrl.reset();
    if (!latest || !latest->is_object())
        return;
    if (auto client = stringOf(wire::member(*latest, "client")); client && !client->isEmpty())
        _latestClient = *client;
    if (auto path = stringOf(downloadsPath); path && !path->isEmpty())
        _updateUrl = _httpBaseFromWs(_url) + *path;
}

// ---- sending ---------------------------------------------------------------------------

void RelayClient::_send(const Json& object)
{
    if (_channel)
        _channel->sendText(wire::encodeBytes(object));
}

// ---- helpers --------------------------------------------------------------------------

QString RelayClient::_short(const QString& text)
{
    constexpr qsizetype kLimit = 160;
    return text.size() <= kLimit ? text : text.left(kLimit) + QChar(0x2026);
}

QString RelayClient::_httpBaseFromWs(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QString();
    QString scheme = url.scheme();
    if (scheme == u"wss")
        scheme = QStringLiteral("https");
    else if (scheme == u"ws")
        scheme = QStringLiteral("http");
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    if (url.port() != -1)
        base.setPort(url.port());
    return base.toString(QUrl::FullyEncoded);
}
