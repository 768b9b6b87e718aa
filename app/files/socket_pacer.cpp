#include "files/socket_pacer.h"

#include "platform/socket_queue.h"

#include <QAbstractSocket>
#include <QWebSocket>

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
    QObject::connect(&_poll, &QTimer::timeout, this, &SocketPacer::_wakeAll);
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
    // kernel's queue do not, so those are looked at again after 1 ms.
    if (ws->bytesToWrite() == 0 && !_poll.isActive())
        _poll.start(1);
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
                _poll.start(1);
        } else {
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
