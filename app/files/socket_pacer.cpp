#include "files/socket_pacer.h"

#include "platform/socket_queue.h"
#include "relay/web_socket.h"

#include <QAbstractSocket>

#include <algorithm>

namespace {

QAbstractSocket* tcpOf(WebSocket* ws) { return ws ? ws->tcp() : nullptr; }

}  // namespace

SocketPacer::SocketPacer(std::function<WebSocket*()> socket, QObject* parent)
    : QObject(parent), _socket(std::move(socket))
{
    _poll.setSingleShot(true);
    _poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_poll, &QTimer::timeout, this, &SocketPacer::_look);
}

SendPacer::Queue SocketPacer::queue()
{
    WebSocket* ws = _socket();
    if (!ws)
        return {};
    _watch(ws);
    const std::int64_t inKernel = _tcp ? socketQueue::unsentBytes(_tcp->socketDescriptor()) : 0;
    return {ws->bytesToWrite() + inKernel, std::max<std::int64_t>(0, _handedToKernel - inKernel)};
}

void SocketPacer::whenDrained(std::function<void()> wake)
{
    _waiting.push_back(std::move(wake));
    WebSocket* ws = _socket();
    if (!ws) {
        // No socket, nothing queued: go on in the next turn.
        _poll.start(0);
        return;
    }
    _watch(ws);
    // Bytes in Qt's buffer announce their leaving (bytesWritten); bytes in the
    // kernel's queue do not, so those are looked at again after a pause.
    if (ws->bytesToWrite() == 0 && !_poll.isActive())
        _pollKernel();
}

void SocketPacer::_pollKernel()
{
    _lastLook = queue().queued;
    _poll.start(int(_pause));
}

void SocketPacer::_look()
{
    ++_looks;
    WebSocket* ws = _socket();
    const std::int64_t queued = ws ? queue().queued : 0;
    if (!ws || queued < _lastLook || queued == 0) {
        _pause = kFirstPause;
        _wakeAll();
        return;
    }
    // Nothing has left since the last look: the link is slow or stalled.
    // Look less often, 1, 2, 4 … up to 64 ms, rather than every millisecond
    // for as long as it stays stalled (the upload's own limit ends it).
    _pause = std::min(_pause * 2, kLongestPause);
    _poll.start(int(_pause));
}

void SocketPacer::_watch(WebSocket* socket)
{
    if (_watched == socket)
        return;
    QObject::disconnect(_written);
    QObject::disconnect(_toKernel);
    _watched = socket;
    _tcp = tcpOf(socket);
    _handedToKernel = 0;
    // Every write to the kernel is counted. bytesWritten is not emitted for
    // a write made while its own handler runs (a chunk sent from a wake-up),
    // channelBytesWritten always is.
    if (_tcp)
        _toKernel = QObject::connect(_tcp, &QIODevice::channelBytesWritten, this,
                                     [this](int, qint64 bytes) { _handedToKernel += bytes; });
    _written = QObject::connect(socket, &WebSocket::bytesWritten, this, [this] {
        if (_waiting.empty())
            return;
        // Some of Qt's buffer has gone to the kernel, which may have sent
        // it on at once: the waiting uploads look again now (a look that
        // finds the kernel still full waits for the next poll).
        _pause = kFirstPause;
        _wakeAll();
    });
}

void SocketPacer::_wakeAll()
{
    _poll.stop();
    auto waiting = std::exchange(_waiting, {});
    for (auto& wake : waiting)
        wake();
}
