#pragma once
// The relay connection's queue as uploads see it: how much of this
// console's outgoing data has not yet left for the network (Qt's socket
// buffer plus the kernel's queue of unsent bytes), how much has left so far
// (what the socket handed to the kernel, less what the kernel still holds:
// the link's rate follows from it), and a wake-up when the queue may have
// gone down. Uploads ask it before every chunk, so mouse and key messages
// sent during an upload wait behind at most about one budget of file data.

#include "files/file_transfer.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QAbstractSocket;
class WebSocket;

class SocketPacer final : public QObject, public SendPacer {
public:
    // `socket` gives the connection's current socket (null when there is none).
    explicit SocketPacer(std::function<WebSocket*()> socket, QObject* parent = nullptr);

    Queue queue() override;
    void whenDrained(std::function<void()> wake) override;

    // Looks at the kernel's queue so far while waiting (tests).
    int kernelLooks() const { return _looks; }

private:
    static constexpr std::int64_t kFirstPause = 1;     // ms
    static constexpr std::int64_t kLongestPause = 64;  // ms
    void _pollKernel();
    void _look();
    void _watch(WebSocket* socket);
    void _wakeAll();

    std::function<WebSocket*()> _socket;
    QPointer<WebSocket> _watched;
    QPointer<QAbstractSocket> _tcp;  // the TCP socket under _watched
    QMetaObject::Connection _written;
    QMetaObject::Connection _toKernel;
    std::int64_t _handedToKernel = 0;  // by _tcp, since it was first watched
    std::vector<std::function<void()>> _waiting;
    // The kernel says nothing when its queue shrinks, so while only the
    // kernel holds bytes the budget is looked at again after a short pause.
    // This is I/O pacing, not a time-out: it runs on real time. While nothing
    // leaves the pause between looks grows, so a stalled link costs little.
    QTimer _poll;
    std::int64_t _pause = kFirstPause;  // until the next look, ms; doubles while nothing leaves
    std::int64_t _lastLook = 0;         // queued bytes at the previous look
    int _looks = 0;
};
