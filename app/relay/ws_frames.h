#pragma once
// WebSocket frames as a client speaks them: frames written (always masked,
// each message in one frame) and a reader that takes the server's bytes in
// whatever pieces the network hands over and gives back whole messages.
//
// The reader never decodes a text: it hands on the UTF-8 bytes as they came,
// so a text cut between frames inside a letter is whole again once its last
// frame is in, and a large one costs the thread that reads the socket only
// its copy, a piece per turn of the event loop. Whether a text is valid
// UTF-8 is for its reader to find (a JSON parser refuses it): one bad text
// costs only itself.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace ws {

enum class Opcode : quint8 { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA };

// Close codes this side sends.
constexpr quint16 kCloseNormal = 1000;
constexpr quint16 kCloseProtocolError = 1002;
constexpr quint16 kCloseTooBig = 1009;

// One frame. A client masks every frame it sends (`mask`); a server sends
// them unmasked (no mask: the peers of tests and benchmarks). `final`
// clear: more frames of the same message follow.
QByteArray encodeFrame(Opcode opcode, QByteArrayView payload, std::optional<quint32> mask, bool final = true);
// A close frame's payload: the code, big-endian, then the reason in UTF-8.
QByteArray closePayload(quint16 code, QByteArrayView reason = {});

class FrameReader {
public:
    // A whole message or control frame, as it came.
    struct Event {
        Opcode opcode;  // text, binary, close, ping or pong
        QByteArray payload;
    };
    using Sink = std::function<void(Event&)>;

    // Messages of more than `maxMessageBytes` end the reading (close code 1009).
    explicit FrameReader(qint64 maxMessageBytes) : _max(maxMessageBytes) {}

    // Reads what arrived; every message completed by it goes to `sink` in
    // order. Returns false on a violation of the protocol: then `error()`
    // and `closeCode()` say which, and nothing more is read. The sink may
    // stop the reading (`stop()`): the rest of `bytes` is then left unread.
    bool feed(QByteArrayView bytes, const Sink& sink);
    void stop() { _stopped = true; }

    const QString& error() const { return _error; }
    quint16 closeCode() const { return _closeCode; }
    // Bytes of the message being put together (a test looks at memory).
    qint64 pendingMessageBytes() const { return _message.size(); }

private:
    bool _fail(quint16 code, const QString& text);
    bool _headerComplete();
    bool _startFrame();
    void _finishFrame(const Sink& sink);

    qint64 _max;
    // The header being read: 2 bytes, 2 or 8 of length, 4 of mask.
    unsigned char _header[14] = {};
    int _headerHave = 0;
    bool _inPayload = false;
    // The frame being read.
    Opcode _opcode = Opcode::continuation;
    bool _fin = false;
    qint64 _remaining = 0;
    QByteArray _control;  // a control frame's payload (at most 125 bytes)
    // The message being put together from its frames.
    bool _inMessage = false;
    Opcode _messageOpcode = Opcode::text;
    QByteArray _message;
    bool _stopped = false;
    QString _error;
    quint16 _closeCode = 0;
};

}  // namespace ws
