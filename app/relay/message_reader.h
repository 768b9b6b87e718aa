#pragma once
// Reads what the relay sends, in arrival order, without stalling the UI
// thread on a large message.
//
// A small text is read at once: parsed, and handed on before `text` returns.
// A large one (a device list of a big fleet, a long history) is parsed on the
// reading thread, and a device list's records are read there too. Whatever
// arrives while a reading is under way, text or binary, waits behind it, so
// the handler always sees the messages in exactly the order they came.
//
// A message over the size limit is not read: a text is handed on as
// `oversize` with the "reqId" its top level names (found by a scan that
// builds nothing), so that only the request waiting for it fails; a binary
// one is dropped.

#include "relay/device_order.h"
#include "relay/records.h"
#include "relay/wire_json.h"
#include "core/worker_thread.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QByteArrayView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A device list as read, with its index by id (made on the reading thread):
// shared by the connection, which shows it, the reader, which reads the next
// list against it, and the readings of history replies, which join their
// records to it off the UI thread.
struct DeviceTable {
    std::vector<Device> devices;
    QHash<QString, std::size_t> byId;  // position in `devices`
    DeviceListStats stats;              // the header's counts
    // Each list read gets its own serial. Against the list read before it
    // (`previousSerial`, 0: none): whether it holds the same ids in the
    // same order, and if so the positions whose record differs, so that
    // whoever showed that list looks only at those.
    quint64 serial = 0;
    quint64 previousSerial = 0;
    bool sameIds = false;
    std::vector<std::size_t> changed;
    // The devices' facts and order, made with the list (empty when the
    // table was made otherwise).
    DeviceOrder order;
    // The device with this id, else null: one hash look-up.
    const Device* find(const QString& id) const
    {
        const auto it = byId.constFind(id);
        return it == byId.cend() ? nullptr : &devices[*it];
    }
};
using DeviceList = std::shared_ptr<const DeviceTable>;

class MessageReader {
public:
    // One incoming message, read.
    struct Message {
        bool binary = false;
        QByteArray bytes;           // a binary message
        std::optional<Json> json;   // a text that reads as a JSON object
        // A "list" whose records all read, taken out of `json`'s "agents";
        // none when the list is unreadable (it is then dropped whole).
        DeviceList devices;
        // A text over the limit, not read; the request it answers, when its
        // top level names one.
        bool oversize = false;
        std::optional<qint64> reqId;
    };
    using Handler = std::function<void(Message&)>;

    // Texts of this many bytes and more are read on the reading thread.
    static constexpr qsizetype kReadAsideFrom = 128 * 1024;
    // Messages over this many bytes are not read.
    static constexpr qsizetype kLimitBytes = 64 * 1024 * 1024;

    // Results come back on `receiver`'s thread and only while it lives.
    MessageReader(QObject* receiver, Handler handler);

    // A text as it came: UTF-8, never decoded on the way.
    void text(const QByteArray& text);
    void binary(const QByteArray& bytes);
    // Runs `action` once every message received so far has been handled
    // (at once when none waits): the end of the stream comes after its
    // last message.
    void after(std::function<void()> action);
    // Forgets every message not yet handled (the connection they came on is
    // gone); readings under way finish unseen.
    void drop();
    // Whether messages wait for a reading to finish.
    bool busy() const { return !_waiting.empty(); }

    // Lets go of a device list on the reading thread: the last reference to
    // a big list frees its records there, not on the UI thread.
    void retire(DeviceList list);

    // Messages over `bytes` are not read (tests use a small limit).
    void setLimit(qsizetype bytes) { _limit = bytes; }
    qsizetype limit() const { return _limit; }

    // The integer under `key` at the top level of the JSON object `text`;
    // none when the text is no object, has no such member or it is no
    // integer. One pass, nothing built: nested values are skipped.
    static std::optional<qint64> topLevelInteger(QByteArrayView text, QByteArrayView key);

    // A "list" message's devices, read here and now (benchmarks and tests).
    DeviceList readListNow(const Json& message);

    // What one list leaves for reading the next: its local times (each read
    // once), and its records, whose texts an unchanged device shares, so
    // that telling changed devices from unchanged ones is cheap; an
    // unchanged device keeps its facts too.
    struct ListMemory {
        LocalTimeMemo times;
        DeviceList previous;
        DeviceGroups groups;
    };

private:
    struct Waiting {
        Message message;
        bool ready = false;
        std::function<void()> action;  // instead of a message
    };
    void _readAside(const QByteArray& text);
    void _handleReady();

    QObject* _receiver;
    Handler _handler;
    qsizetype _limit = kLimitBytes;
    std::deque<Waiting> _waiting;
    int _readingsUnderWay = 0;  // posted and not yet back, dropped ones included
    quint64 _generation = 0;    // bumped by drop(): later results are stale
    // Used by one reading at a time: on this thread only while no reading
    // is under way.
    ListMemory _lists;
    // Last: it goes first, waiting for a reading that still uses the memo.
    WorkerThread _thread{QStringLiteral("message reading")};
};
