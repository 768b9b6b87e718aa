/*
 * Builds outgoing WebSocket frames and parses incoming ones with a state machine that takes input
 * cut at any byte. `feed` alternates between collecting a header, which `_startFrame` checks, and
 * copying payload, after which `_finishFrame` emits an event or waits for more fragments. Control
 * payloads gather in a buffer of their own, so a ping between two fragments leaves the message
 * under way untouched. The first violation stays in `_closeCode` and ends the reader for good.
 */
#include "relay/ws_frames.h"

#include "core/format.h"

#include <algorithm>
#include <cstring>

namespace ws {

namespace {

bool isControl(Opcode op) { return (quint8(op) & 0x8) != 0; }

bool isKnown(quint8 op)
{
    // Refuses the reserved opcodes, 3 to 7 and 11 to 15.
    return op <= quint8(Opcode::binary) || (op >= quint8(Opcode::close) && op <= quint8(Opcode::pong));
}

// XORs `size` bytes with the 4-byte mask, eight at a time where it can.
void applyMask(char* data, qint64 size, const unsigned char mask[4])
{
    unsigned char pattern[8];
    // The mask repeated twice fills one word in memory order, so the wide XOR matches the bytewise
    // one on either byte order.
    for (int i = 0; i < 8; ++i)
        pattern[i] = mask[i % 4];
    quint64 wide;
    std::memcpy(&wide, pattern, 8);
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        word ^= wide;
        std::memcpy(data + i, &word, 8);
    }
    // `i` is a multiple of 8 here, so the mask goes on in phase: 13 bytes are one word and five
    // single bytes.
    for (; i < size; ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
}

}  // namespace

QByteArray encodeFrame(Opcode opcode, QByteArrayView payload, std::optional<quint32> mask, bool final)
{
    const qint64 size = payload.size();
    const quint8 masked = mask ? 0x80 : 0x00;
    QByteArray frame;
    // The longest header is 2 bytes, 8 of length and 4 of mask.
    frame.reserve(14 + size);
    frame.append(char((final ? 0x80 : 0x00) | quint8(opcode)));
    // The shortest length form that fits is used: 300 becomes 126, 0x01, 0x2C.
    if (size < 126) {
        frame.append(char(masked | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(masked | 126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xFF));
    } else {
        frame.append(char(masked | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xFF));
    }
    if (!mask) {
        frame.append(payload.data(), size);
        return frame;
    }
    const unsigned char key[4] = {quint8(*mask >> 24), quint8(*mask >> 16), quint8(*mask >> 8), quint8(*mask)};
    frame.append(reinterpret_cast<const char*>(key), 4);
    // Masking works in place on the copy, so the caller's payload stays as it was.
    const qsizetype at = frame.size();
    frame.append(payload.data(), size);
    applyMask(frame.data() + at, size, key);
    return frame;
}

QByteArray closePayload(quint16 code, QByteArrayView reason)
{
    QByteArray payload;
    payload.append(char(code >> 8));
    payload.append(char(code & 0xFF));
    // A control frame holds at most 125 bytes.
    payload.append(reason.first(std::min<qsizetype>(reason.size(), 123)));
    return payload;
}

bool FrameReader::_fail(quint16 code, const QString& text)
{
    _closeCode = code;
    _error = text;
    // Frees the partial message; no later call can complete it.
    _message = QByteArray();
    return false;
}

bool FrameReader::_headerComplete()
{
    if (_headerHave < 2)
        return false;
    const int lengthByte = _header[1] & 0x7F;
    const int extra = lengthByte == 126 ? 2 : lengthByte == 127 ? 8 : 0;
    return _headerHave >= 2 + extra;
}

bool FrameReader::feed(QByteArrayView bytes, const Sink& sink)
{
    // A failure is permanent, while `stop()` lasts only for the call it was made in.
    if (_closeCode != 0)
        return false;
    _stopped = false;
    const char* at = bytes.data();
    qint64 left = bytes.size();
    while (left > 0 && !_stopped) {
        if (!_inPayload) {
            // One byte at a time until the length is known: a header is at
            // most 10 bytes (a server never masks).
            _header[_headerHave++] = static_cast<unsigned char>(*at++);
            --left;
            // Refused at the second byte, so `_headerComplete` need not count a mask key.
            if (_headerHave == 2 && (_header[1] & 0x80))
                return _fail(kCloseProtocolError, QStringLiteral("server je poslao maskiran okvir"));
            if (!_headerComplete())
                continue;
            if (!_startFrame())
                return false;
            // An empty frame must finish here, or its event would wait until the next bytes
            // arrive.
            if (_remaining == 0)
                _finishFrame(sink);
            continue;
        }
        // Stops at the frame's end, since one piece may hold several frames.
        const qint64 take = std::min(left, _remaining);
        (isControl(_opcode) ? _control : _message).append(at, take);
        at += take;
        left -= take;
        _remaining -= take;
        if (_remaining == 0)
            _finishFrame(sink);
    }
    return true;
}

bool FrameReader::_startFrame()
{
    const quint8 first = _header[0];
    const quint8 op = first & 0x0F;
    _fin = (first & 0x80) != 0;
    if (first & 0x70)
        return _fail(kCloseProtocolError, QStringLiteral("server je poslao okvir sa nepoznatim proširenjem"));
    if (!isKnown(op))
        return _fail(kCloseProtocolError, QStringLiteral("server je poslao okvir nepoznate vrste (%1)").arg(op));
    _opcode = Opcode(op);

    const int lengthByte = _header[1] & 0x7F;
    quint64 length = quint64(lengthByte);
    if (lengthByte == 126) {
        length = (quint64(_header[2]) << 8) | _header[3];
    } else if (lengthByte == 127) {
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = (length << 8) | _header[i];
        // With the top bit clear, the cast to the signed `_remaining` cannot turn negative.
        if (length >> 63)
            return _fail(kCloseProtocolError, QStringLiteral("server je poslao okvir neispravne dužine"));
    }

    if (isControl(_opcode)) {
        if (!_fin || length > 125)
            return _fail(kCloseProtocolError, QStringLiteral("server je poslao neispravan kontrolni okvir"));
        _control.clear();
    } else {
        if (_opcode == Opcode::continuation && !_inMessage)
            return _fail(kCloseProtocolError, QStringLiteral("server je poslao nastavak bez početka poruke"));
        if (_opcode != Opcode::continuation && _inMessage)
            return _fail(kCloseProtocolError, QStringLiteral("server je započeo poruku pre kraja prethodne"));
        // Judged on the announced length, before any memory is reserved. Fragments add up: with a
        // limit of 100, 60 bytes held and 50 announced fail.
        const quint64 total = quint64(_message.size()) + length;
        if (length > quint64(_max) || total > quint64(_max))
            return _fail(kCloseTooBig, QStringLiteral("poruka sa servera je prevelika (preko %1)").arg(fmtBytes(_max)));
        if (_opcode != Opcode::continuation) {
            _inMessage = true;
            _messageOpcode = _opcode;
            _message = QByteArray();
        }
        // Room for the whole frame at once: the bytes are copied in as they
        // come, each page touched only then. A message in many frames grows
        // at least twofold, so its bytes are moved a bounded number of times.
        if (qsizetype(total) > _message.capacity())
            _message.reserve(std::max(qsizetype(total), 2 * _message.capacity()));
    }
    _remaining = qint64(length);
    _inPayload = true;
    return true;
}

void FrameReader::_finishFrame(const Sink& sink)
{
    // The state is reset and the payload moved out before the sink runs, so the event owns its
    // bytes.
    _inPayload = false;
    _headerHave = 0;
    if (isControl(_opcode)) {
        Event event{_opcode, std::exchange(_control, QByteArray())};
        sink(event);
        return;
    }
    // `_inMessage` stays set, so the next data frame must be a continuation.
    if (!_fin)
        return;
    _inMessage = false;
    // The last frame may be a continuation, so the type comes from the message's first frame.
    Event event{_messageOpcode, std::exchange(_message, QByteArray())};
    sink(event);
}

}  // namespace ws
