#include "files/socket_pacer.h"

#include "platform/socket_queue.h"

#include <QAbstractSocket>
#include <QWebSocket>

#include <algorithm>

namespace {

// The TCP socket under a WebSocket: the library makes it as the WebSocket's child.
QAbstractSocket* tcpOf(QWebSocket* ws)
{
    return ws ? ws->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

SocketPacer::SocketPacer(std::function<QWebSocket*()> socket, QObject* parent)
    : QObject(parent), _socket(std::move(socket))
{
    _poll.setSingleShot(true);
    _poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_poll, &QTimer::timeout, this, &SocketPacer::_look);
}

std::int64_t SocketPacer::queuedBytes() const
{
    QWebSocket* ws = _socket();
    if (!ws)
        return 0;
    std::int64_t queued = ws->bytesToWrite();
    if (QAbstractSocket* tcp = tcpOf(ws))
        queued += socketQueue::unsentBytes(tcp->socketDescriptor());
    return queued;
}

void SocketPacer::whenDrained(std::function<void()> wake)
{
    _waiting.push_back(std::move(wake));
    QWebSocket* ws = _socket();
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
    _lastLook = queuedBytes();
    _poll.start(int(_pause));
}

void SocketPacer::_look()
{
    ++_looks;
    QWebSocket* ws = _socket();
    const std::int64_t queued = ws ? queuedBytes() : 0;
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

void SocketPacer::_watch(QWebSocket* socket)
{
    if (_watched == socket)
        return;
    QObject::disconnect(_written);
    _watched = socket;
    _written = QObject::connect(socket, &QWebSocket::bytesWritten, this, [this] {
        if (_waiting.empty())
            return;
        // Once Qt's buffer is empty the rest is in the kernel: poll from here.
        // A look already due is left to come: restarting it on every write
        // (each mouse move is one) would put it off for as long as input flows.
        if (_watched && _watched->bytesToWrite() == 0) {
            if (!_poll.isActive())
                _pollKernel();
        } else {
            _pause = kFirstPause;
            _wakeAll();
        }
    });
}

void SocketPacer::_wakeAll()
{
    _poll.stop();
    auto waiting = std::exchange(_waiting, {});
    for (auto& wake : waiting)
        wake();
}
