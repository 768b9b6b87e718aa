// The requests and commands RelayClient sends: requests numbered by "reqId"
// and answered within 15 s ("sessions", "events"), and the commands that have
// no reply (list, device edits, connect, end of session, input).
#include "relay/pending_request.h"
#include "relay/relay_client.h"

#include "files/file_transfer.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

const QString kNotConnected = QStringLiteral("nije povezan na server");

}  // namespace

void RelayClient::_deliver(Pending& pending, Result<Json> result)
{
    if (!pending.callback)
        return;
    QObject* target = pending.hasContext ? pending.context.data() : this;
    if (!target)
        return;  // the asker is gone
    // Posted to the asker: when it dies before the turn comes, nothing runs.
    QMetaObject::invokeMethod(
        target,
        [callback = std::move(pending.callback), result = std::move(result)]() mutable { callback(std::move(result)); },
        Qt::QueuedConnection);
}

void RelayClient::_request(Json object, QObject* context, ResultCallback<Json> callback)
{
    auto request = std::make_unique<Pending>(_clock);
    request->context = context;
    request->hasContext = context != nullptr;
    request->callback = std::move(callback);
    if (_state != RelayState::authed) {
        _deliver(*request, Failure::state(kNotConnected));
        return;
    }
    const qint64 n = ++_reqSeq;
    request->timeout.start(kRequestLimit, [this, n] {
        const auto it = _pending.find(n);
        if (it == _pending.end())
            return;
        auto expired = std::move(it->second);
        _pending.erase(it);
        _deliver(*expired, Failure::timeout(QStringLiteral("server ne odgovara")));
    });
    _pending.emplace(n, std::move(request));
    object["reqId"] = n;
    _send(object);
}

void RelayClient::refreshList() { _send(Json{{"type", "list"}}); }

namespace {

// The records of a reply's list `key`, each read by `Record::fromJson` and
// passed through `join`; one record that does not read fails the whole reply.
template <typename Record, typename Join>
Result<std::vector<Record>> readList(const Json& reply, const char* key, Join join)
{
    const Json* list = wire::member(reply, key);
    if (!list || !list->is_array())
        return Failure::format(QStringLiteral("odgovor servera nema listu \"%1\"").arg(QLatin1String(key)));
    std::vector<Record> records;
    records.reserve(list->size());
    for (const Json& element : *list) {
        QString error;
        auto record = Record::fromJson(element, &error);
        if (!record)
            return Failure::format(error);
        records.push_back(join(std::move(*record)));
    }
    return records;
}

// A "sessions" reply as records, each with its device's current title (and
// client when the record has none), newest first. Runs on the reading thread.
Result<std::vector<SessionRecord>> readSessions(const Json& reply, const DeviceTable* devices)
{
    auto records = readList<SessionRecord>(reply, "sessions", [devices](SessionRecord record) {
        return record.withDevice(devices ? devices->find(record.deviceId) : nullptr);
    });
    if (records)
        std::stable_sort(records.value().begin(), records.value().end(),
                         [](const SessionRecord& a, const SessionRecord& b) { return a.start > b.start; });
    return records;
}

Result<std::vector<RelayEvent>> readEvents(const Json& reply)
{
    return readList<RelayEvent>(reply, "events", [](RelayEvent event) { return event; });
}

}  // namespace

template <typename T, typename Read>
void RelayClient::_readReply(Result<Json> reply, QPointer<QObject> context, bool hasContext, Read read,
                             ResultCallback<T> callback)
{
    if (!reply)
        return callback(reply.failure());
    // The reply is read, joined and freed on the reading thread; the records
    // come back to the asker only while it lives.
    _replyReading.run(
        this, [json = reply.take(), read = std::move(read)]() mutable { return Result<T>(read(json)); },
        [context, hasContext, callback = std::move(callback)](Result<T> records) {
            if (hasContext && !context)
                return;
            callback(std::move(records));
        });
}

void RelayClient::fetchSessions(std::optional<QString> deviceId, std::optional<QDateTime> from,
                                std::optional<QDateTime> to, QObject* context,
                                ResultCallback<std::vector<SessionRecord>> callback)
{
    Json request = Json::object();
    request["type"] = "sessions";
    if (from)
        request["from"] = wire::fromQString(_isoUtc(*from));
    if (to)
        request["to"] = wire::fromQString(_isoUtc(*to));
    if (deviceId)
        request["deviceId"] = wire::fromQString(*deviceId);
    QPointer<RelayClient> self(this);
    QPointer<QObject> asker(context);
    const bool hasContext = context != nullptr;
    _request(std::move(request), context,
             [self, asker, hasContext, callback = std::move(callback)](Result<Json> reply) mutable {
                 if (!self)
                     return;
                 // The list as it is when the reply arrives, shared with the reading.
                 self->_readReply<std::vector<SessionRecord>>(
                     std::move(reply), asker, hasContext,
                     [devices = self->_devices](const Json& json) { return readSessions(json, devices.get()); },
                     std::move(callback));
             });
}

void RelayClient::fetchEvents(int limit, std::optional<QString> deviceId, QObject* context,
                              ResultCallback<std::vector<RelayEvent>> callback)
{
    Json request = Json::object();
    request["type"] = "events";
    if (deviceId)
        request["deviceId"] = wire::fromQString(*deviceId);
    request["limit"] = limit;
    QPointer<RelayClient> self(this);
    QPointer<QObject> asker(context);
    const bool hasContext = context != nullptr;
    _request(std::move(request), context,
             [self, asker, hasContext, callback = std::move(callback)](Result<Json> reply) mutable {
                 if (!self)
                     return;
                 self->_readReply<std::vector<RelayEvent>>(std::move(reply), asker, hasContext,
                                                           [](const Json& json) { return readEvents(json); },
                                                           std::move(callback));
             });
}

void RelayClient::updateDevice(const QString& id, const QString& client, const QString& displayName,
                               const QString& note)
{
    _send(Json{{"type", "update-device"},
               {"id", wire::fromQString(id)},
               {"displayName", wire::fromQString(displayName)},
               {"client", wire::fromQString(client)},
               {"note", wire::fromQString(note)}});
}

void RelayClient::forgetDevice(const QString& id)
{
    _send(Json{{"type", "forget-device"}, {"id", wire::fromQString(id)}});
}

void RelayClient::connectToDevice(const QString& id)
{
    _sessionDeviceId = id;
    _connectedAt.reset();
    _notify();
    // Sent whatever the state: without a socket it is lost and the session
    // screen keeps waiting.
    _send(Json{{"type", "connect"}, {"id", wire::fromQString(id)}});
}

void RelayClient::endSession()
{
    if (!_sessionDeviceId)
        return;
    files().abortAll(QStringLiteral("sesija je završena"));
    _send(Json{{"type", "end-session"}});
    _sessionDeviceId.reset();
    _notify();
}

void RelayClient::sendInput(const Json& payload)
{
    if (!_sessionDeviceId || !_channel)
        return;
    Json message = Json{{"type", "input"}};
    if (payload.is_object())
        for (const auto& [key, value] : payload.items())
            message[key] = value;
    _send(message);
}

const Device* RelayClient::deviceById(const QString& id) const { return _devices ? _devices->find(id) : nullptr; }

QString RelayClient::_isoUtc(const QDateTime& t)
{
    // QDateTime keeps milliseconds only, so the optional microseconds never appear.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}
