// The WebSocket frame reader on whatever a server or the network sends:
// the bytes cut into pieces as the first byte says, read twice (whole and
// in pieces), must give the same messages, each within the limit.
#include "relay/ws_frames.h"
#include "fuzz_support.h"

#include <QList>

namespace {

struct Read {
    QList<QByteArray> events;
    bool ok = true;
    quint16 code = 0;
};

Read readAll(QByteArrayView input, qsizetype piece)
{
    constexpr qint64 kLimit = 4096;
    ws::FrameReader reader(kLimit);
    Read r;
    const auto sink = [&r](ws::FrameReader::Event& e) {
        fuzz::require(e.payload.size() <= kLimit);
        r.events << QByteArray::number(int(e.opcode)) + ':' + e.payload;
    };
    for (qsizetype at = 0; at < input.size() && r.ok; at += piece)
        r.ok = reader.feed(input.sliced(at, std::min(piece, input.size() - at)), sink);
    r.code = reader.closeCode();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    const Read whole = readAll(input, std::max<qsizetype>(1, input.size()));
    const Read pieces = readAll(input, 1 + data[0] % 17);
    fuzz::require(whole.events == pieces.events);
    fuzz::require(whole.ok == pieces.ok);
    fuzz::require(whole.code == pieces.code);
    return 0;
}
