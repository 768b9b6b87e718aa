#pragma once
// The console's one connection to the relay server: authentication,
// reconnection with back-off, dispatch of every incoming message, the device
// list, and the requests and commands the pages send.

#include "core/clock.h"
#include "files/file_transfer.h"
#include "relay/message_reader.h"
#include "relay/records.h"
#include "core/relay_types.h"
#include "core/result.h"
#include "relay/wire_json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class WebSocket;
class SocketPacer;

// Downloads folder (else Documents) + "Remote Kalmeno"; named, not created.
QString defaultDownloadDir();

class RelayClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home shell owns the one relay connection")
    Q_PROPERTY(Relay::State state READ state NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
    Q_PROPERTY(bool sessionOpen READ sessionOpen NOTIFY changed)
    Q_PROPERTY(QString sessionDeviceId READ sessionDeviceIdText NOTIFY changed)

public:
    explicit RelayClient(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~RelayClient() override;

    // ---- observable fields (every change emits `changed`, the "notify") ----
    RelayState state() const { return _state; }
    const std::vector<Device>& devices() const;
    const std::optional<QString>& sessionDeviceId() const { return _sessionDeviceId; }
    bool sessionOpen() const { return _sessionDeviceId.has_value(); }
    QString sessionDeviceIdText() const { return _sessionDeviceId.value_or(QString()); }
    const std::optional<QDateTime>& connectedAt() const { return _connectedAt; }
    const std::optional<QString>& lastError() const { return _lastError; }
    QString lastErrorText() const { return _lastError.value_or(QString()); }
    qint64 clockOffsetMs() const { return _clockOffsetMs; }
    const std::optional<QString>& latestClient() const { return _latestClient; }
    const std::optional<QString>& updateUrl() const { return _updateUrl; }
    const QString& url() const { return _url; }
    const QString& user() const { return _user; }
    int onlineCount() const;
    // Local time corrected by the server's clock; pages compare server times with it.
    QDateTime now() const;
    Clock& clock() const { return _clock; }

    // The transfer engine of this connection, made at first use.
    FileTransferManager& files();
    // Bytes of this console not yet on the wire (the socket's buffer and the
    // kernel's unsent queue); uploads keep it within their send budget.
    std::int64_t sendQueueBytes() const;

    // ---- life of the connection ----
    // Stores the three values, turns reconnecting on and opens the socket;
    // `done` runs once the authentication is sent or the attempt failed.
    void connect(const QString& url, const QString& user, const QString& password,
                 std::function<void()> done = {});
    void disconnect(std::function<void()> done = {});
    void dispose();

    // ---- requests and commands ----
    Q_INVOKABLE void refreshList();
    // Replies are delivered to `callback` only while `context` is alive.
    void fetchSessions(std::optional<QString> deviceId, std::optional<QDateTime> from,
                       std::optional<QDateTime> to, QObject* context,
                       ResultCallback<std::vector<SessionRecord>> callback);
    void fetchEvents(int limit, std::optional<QString> deviceId, QObject* context,
                     ResultCallback<std::vector<RelayEvent>> callback);
    Q_INVOKABLE void updateDevice(const QString& id, const QString& client, const QString& displayName,
                      const QString& note);
    Q_INVOKABLE void forgetDevice(const QString& id);
    Q_INVOKABLE void connectToDevice(const QString& id);
    Q_INVOKABLE void endSession();
    // Sends {"type":"input", ...payload} while a session and a socket exist.
    void sendInput(const Json& payload);
    // One look-up in the list's index.
    const Device* deviceById(const QString& id) const;
    // The device list with its index, shared: history replies are joined to
    // it off the UI thread. None before the first list.
    const DeviceList& deviceTable() const { return _devices; }

    // Sends a request and waits for the reply with its reqId (15 s limit).
    // The result is delivered in a later turn of the event loop, and only
    // while `context` (when one is given) is alive.
    void _request(Json object, QObject* context, ResultCallback<Json> callback);
    // Sends one text message when a socket is open; otherwise does nothing.
    void _send(const Json& object);
    // Takes a "list" message as if the server had sent it, read here and now
    // (benchmarks).
    void _takeList(const Json& message) { _onList(message, _reader.readListNow(message)); }
    // One incoming message as the socket delivers it: every message from the
    // relay goes through these two (the fuzz harness drives them directly).
    // A large text is read off the UI thread, and what follows it waits.
    void _onText(const QByteArray& utf8);
    void _onBinary(const QByteArray& data);
    // Whether received messages still wait for a reading to finish.
    bool _reading() const { return _reader.busy(); }

    // Largest incoming message read (a full-HD JPEG is well under 1 MiB and a
    // transfer chunk 64 KiB): a larger reply fails only its request. The
    // socket takes frames and messages up to four times that, to be skipped;
    // beyond that it drops the connection (the library default is ~2 GiB).
    static constexpr qint64 kMaxIncomingBytes = MessageReader::kLimitBytes;
    static constexpr qint64 kMaxSkippedBytes = 4 * kMaxIncomingBytes;
    // Messages over `bytes` are not read (tests).
    void _setMessageLimit(qsizetype bytes) { _reader.setLimit(bytes); }
    static constexpr Millis kOpenLimit{10'000};
    static constexpr Millis kRequestLimit{15'000};

    static QString _short(const QString& text);
    static QString _httpBaseFromWs(const QString& address);
    // Formats a local time as UTC ISO-8601 with milliseconds and "Z".
    static QString _isoUtc(const QDateTime& t);

signals:
    void changed();
    // Streams: delivered after the emitting handler has returned.
    void frames(const QByteArray& jpeg);
    void errors(const QString& text);
    void sessionEvents(Relay::SessionEvent event);

private:
    void _open(std::function<void()> done);
    void _onOpened();
    void _onOpenFailed(const QString& error);
    void _finishOpening();
    void _onLost(std::optional<QString> text);
    void _close();
    void _retire(WebSocket* socket);
    void _fail(std::optional<QString> text);
    void _set(RelayState s);
    void _onMessage(MessageReader::Message& message);
    void _onOversize(std::optional<qint64> reqId);
    // A reply to a request is moved on to it (a long one is freed off the UI thread).
    void _onTextMessage(Json& message, DeviceList& devices);
    void _onBinaryMessage(const QByteArray& data);
    void _onError(const Json& message);
    void _onList(const Json& message, DeviceList devices);
    void _syncClock(const Json* value);
    void _readLatest(const Json* latest, const Json* downloadsPath);
    void _notify();
    // Runs `emitter` in a later turn of the event loop, unless the streams
    // are closed by then (dispose).
    template <typename F>
    void _emitLater(F emitter);

    struct Pending;
    void _deliver(Pending& pending, Result<Json> result);
    // Reads a reply with `read` on the reply-reading thread, then hands the
    // result to `callback` on this thread (while `context` lives).
    template <typename T, typename Read>
    void _readReply(Result<Json> reply, QPointer<QObject> context, bool hasContext, Read read,
                    ResultCallback<T> callback);

    Clock& _clock;
    RelayState _state = RelayState::disconnected;
    DeviceList _devices;  // none before the first list and after a disconnect
    std::optional<QString> _sessionDeviceId;
    std::optional<QDateTime> _connectedAt;
    std::optional<QString> _lastError;
    qint64 _clockOffsetMs = 0;
    std::optional<QString> _latestClient;
    std::optional<QString> _updateUrl;
    QString _url;
    QString _user;
    QString _password;
    FileTransferManager* _files = nullptr;
    SocketPacer* _pacer = nullptr;
    bool _autoReconnect = false;
    int _attempt = 0;
    Timer _retryTimer;
    qint64 _reqSeq = 0;
    std::map<qint64, std::unique_ptr<Pending>> _pending;
    WebSocket* _channel = nullptr;  // open and authenticated or waiting for "authed"
    WebSocket* _opening = nullptr;  // handshake in progress
    Timer _openTimer;
    std::function<void()> _openDone;
    bool _disposed = false;
    // Reads history replies into records joined to the device list.
    WorkerThread _replyReading{QStringLiteral("reply reading")};
    MessageReader _reader{this, [this](MessageReader::Message& m) { _onMessage(m); }};
};
