#include "slow_link.h"

#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace relaysim {

struct SlowLink::Pair {
    QTcpSocket* outer = nullptr;  // the console's connection
    QTcpSocket* inner = nullptr;  // to the simulator's server
    double upCredit = 0, downCredit = 0;
    bool closing = false;
};

namespace {

void keepBuffersSmall(QTcpSocket* s)
{
    s->setReadBufferSize(SlowLink::kBufferBytes);
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SlowLink::kBufferBytes);
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// Moves what the credit allows from `from` to `to`; the credit is spent.
void carry(QTcpSocket* from, QTcpSocket* to, double& credit)
{
    // The far side must take it: nothing piles up inside the link.
    if (to->bytesToWrite() >= SlowLink::kBufferBytes) return;
    // Ask for the whole credit, not only what is buffered: once its small
    // read buffer is full the socket stops reading from the kernel, and only
    // a read that wants more than the buffer holds makes it read again.
    // Asking for no more than bytesAvailable() would stall the link for good
    // the first time the buffer filled.
    const QByteArray bytes = from->read(qint64(credit));
    if (bytes.isEmpty()) return;
    to->write(bytes);
    credit -= double(bytes.size());
}

}  // namespace

SlowLink::SlowLink(qint64 bitsPerSec, quint16 serverPort, QObject* parent)
    : QObject(parent), _bytesPerSec(std::max<qint64>(1, bitsPerSec / 8)), _serverPort(serverPort)
{
    connect(&_listener, &QTcpServer::newConnection, this, &SlowLink::_accept);
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(2);
    connect(&_timer, &QTimer::timeout, this, &SlowLink::_tick);
    _clock.start();
}

SlowLink::~SlowLink()
{
    for (auto& p : _pairs) {
        p->outer->disconnect(this);
        p->inner->disconnect(this);
        p->outer->abort();
        p->inner->abort();
        delete p->outer;
        delete p->inner;
    }
}

bool SlowLink::listen(const QHostAddress& address, quint16 port)
{
    if (!_listener.listen(address, port)) return false;
#ifdef Q_OS_UNIX
    // Accepted sockets take the listener's receive buffer, and with it the
    // window offered to the console from the first byte.
    const int size = kBufferBytes;
    ::setsockopt(int(_listener.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
#endif
    _timer.start();
    _lastTickNs = _clock.nsecsElapsed();
    return true;
}

void SlowLink::_accept()
{
    while (QTcpSocket* outer = _listener.nextPendingConnection()) {
        auto pair = std::make_unique<Pair>();
        pair->outer = outer;
        pair->inner = new QTcpSocket;
        keepBuffersSmall(outer);
        keepBuffersSmall(pair->inner);
        Pair* p = pair.get();
        connect(outer, &QTcpSocket::disconnected, this, [this, p] { _close(p); });
        connect(p->inner, &QTcpSocket::disconnected, this, [this, p] { _close(p); });
        p->inner->connectToHost(QHostAddress::LocalHost, _serverPort);
        _pairs.push_back(std::move(pair));
    }
}

void SlowLink::_tick()
{
    const qint64 now = _clock.nsecsElapsed();
    const double earned = double(_bytesPerSec) * double(now - _lastTickNs) / 1e9;
    _lastTickNs = now;
    // At most a few milliseconds of credit is saved up, so bursts stay short.
    const double cap = std::max(double(_bytesPerSec) * 0.004, 2048.0);
    for (auto& p : _pairs) {
        if (p->inner->state() != QAbstractSocket::ConnectedState) continue;
        p->upCredit = std::min(cap, p->upCredit + earned);
        p->downCredit = std::min(cap, p->downCredit + earned);
        carry(p->outer, p->inner, p->upCredit);
        carry(p->inner, p->outer, p->downCredit);
    }
}

void SlowLink::_close(Pair* p)
{
    if (p->closing) return;
    p->closing = true;
    p->outer->disconnect(this);
    p->inner->disconnect(this);
    p->outer->disconnectFromHost();
    p->inner->disconnectFromHost();
    p->outer->deleteLater();
    p->inner->deleteLater();
    std::erase_if(_pairs, [p](const auto& q) { return q.get() == p; });
}

}  // namespace relaysim
