#pragma once
// A slow link in front of the simulator: a TCP relay that carries every
// connection to the real server at a fixed rate in each direction. Its
// sockets keep small buffers and read only what the rate allows, so bytes
// that cannot go yet wait in the sender's own queues, as behind a real
// uplink of that speed.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpSocket;

namespace relaysim {

class SlowLink : public QObject {
public:
    SlowLink(qint64 bitsPerSec, quint16 serverPort, QObject* parent = nullptr);
    ~SlowLink() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return _listener.serverPort(); }

    static constexpr int kBufferBytes = 16 * 1024;

private:
    struct Pair;
    void _accept();
    void _tick();
    void _close(Pair* pair);

    qint64 _bytesPerSec;
    quint16 _serverPort;
    QTcpServer _listener;
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _lastTickNs = 0;
    std::vector<std::unique_ptr<Pair>> _pairs;
};

}  // namespace relaysim
