// WebSocket frames: what the console writes (masked, lengths in all three
// sizes) and what it makes of the server's bytes, whole or in any pieces,
// fragmented, with control frames in between, and broken.
#include "relay/ws_frames.h"

#include <QtTest>

namespace {

using ws::Opcode;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// What a reader gave back, one word per event, and its payloads.
struct Seen {
    QStringList words;
    QList<QByteArray> payloads;
    ws::FrameReader::Sink sink()
    {
        return [this](ws::FrameReader::Event& e) {
            static const QHash<int, QString> names{{int(Opcode::text), "text"}, {int(Opcode::binary), "binary"},
                                                   {int(Opcode::close), "close"}, {int(Opcode::ping), "ping"},
                                                   {int(Opcode::pong), "pong"}};
            words << names.value(int(e.opcode), QStringLiteral("?"));
            payloads << e.payload;
        };
    }
};

// Feeds `bytes` in pieces of `piece` bytes (0: at once).
bool feed(ws::FrameReader& reader, const QByteArray& bytes, qsizetype piece, Seen& seen)
{
    if (piece == 0)
        return reader.feed(bytes, seen.sink());
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        if (!reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), seen.sink()))
            return false;
    return true;
}

QByteArray server(Opcode op, const QByteArray& payload, bool final = true)
{
    return ws::encodeFrame(op, payload, std::nullopt, final);
}

}  // namespace

class WsFramesTest : public QObject {
    Q_OBJECT

private slots:
    // The examples of the protocol's own text, and the three sizes of length.
    void framesAreWrittenToTheByte_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("masked Hello") << ws::encodeFrame(Opcode::text, "Hello", 0x37fa213d)
                                      << hex("818537fa213d7f9f4d5158");
        QTest::newRow("unmasked Hello") << server(Opcode::text, "Hello") << hex("810548656c6c6f");
        QTest::newRow("first fragment") << server(Opcode::text, "Hel", false) << hex("010348656c");
        QTest::newRow("unmasked ping") << server(Opcode::ping, "Hello") << hex("890548656c6c6f");
        QTest::newRow("close 1000, masked with zeros")
            << ws::encodeFrame(Opcode::close, ws::closePayload(1000), 0) << hex("88820000000003e8");
        QTest::newRow("256 bytes: 16-bit length")
            << server(Opcode::binary, QByteArray(256, 'a')).left(4) << hex("827e0100");
        QTest::newRow("65536 bytes: 64-bit length")
            << server(Opcode::binary, QByteArray(65536, 'a')).left(10) << hex("827f0000000000010000");
        QTest::newRow("125 bytes: 7-bit length") << server(Opcode::binary, QByteArray(125, 'a')).left(2)
                                                 << hex("827d");
    }
    void framesAreWrittenToTheByte()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(), expected.toHex());
    }

    // A masked frame of every length unmasks to its payload (the mask
    // applied eight bytes at a time and then byte by byte).
    void maskingRoundTrips()
    {
        for (const int size : {0, 1, 7, 8, 9, 125, 126, 1000, 65535, 65536, 70001}) {
            QByteArray payload(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                payload[i] = char(i * 31 + 7);
            const QByteArray frame = ws::encodeFrame(Opcode::binary, payload, 0xa1b2c3d4);
            const int header = size < 126 ? 2 : size <= 0xFFFF ? 4 : 10;
            QCOMPARE(frame.size(), header + 4 + size);
            const QByteArray mask = frame.mid(header, 4);
            QCOMPARE(mask.toHex(), QByteArray("a1b2c3d4"));
            QByteArray unmasked = frame.mid(header + 4);
            for (int i = 0; i < size; ++i)
                unmasked[i] = char(unmasked[i] ^ mask[i % 4]);
            QVERIFY2(unmasked == payload, qPrintable(QString::number(size)));
        }
    }

    // The server's bytes in one piece, byte by byte, and in pieces of 7 and
    // 4096: always the same messages, whole, in order.
    void messagesComeWholeFromAnyPieces_data()
    {
        QTest::addColumn<qsizetype>("piece");
        QTest::newRow("at once") << qsizetype(0);
        QTest::newRow("byte by byte") << qsizetype(1);
        QTest::newRow("7 bytes") << qsizetype(7);
        QTest::newRow("4096 bytes") << qsizetype(4096);
    }
    void messagesComeWholeFromAnyPieces()
    {
        QFETCH(qsizetype, piece);
        // "Računar" cut between two frames inside the "č" (0xC4 0x8D), with a
        // ping between the fragments.
        const QByteArray word = QStringLiteral("Računar").toUtf8();
        const qsizetype cut = word.indexOf('\xC4') + 1;
        const QByteArray big(200'000, 'x');
        QByteArray wire;
        wire += server(Opcode::text, "Hello");
        wire += server(Opcode::text, word.left(cut), false);
        wire += server(Opcode::ping, "p");
        wire += server(Opcode::continuation, word.mid(cut));
        wire += server(Opcode::binary, big);
        wire += server(Opcode::text, "");
        wire += server(Opcode::binary, "a", false);
        wire += server(Opcode::continuation, "b", false);
        wire += server(Opcode::continuation, "c");
        wire += server(Opcode::pong, "");
        wire += server(Opcode::close, ws::closePayload(1001, "bye"));

        ws::FrameReader reader(1024 * 1024);
        Seen seen;
        QVERIFY(feed(reader, wire, piece, seen));
        QCOMPARE(seen.words, (QStringList{"text", "ping", "text", "binary", "text", "binary", "pong", "close"}));
        QCOMPARE(seen.payloads[0], QByteArray("Hello"));
        QCOMPARE(seen.payloads[1], QByteArray("p"));
        QCOMPARE(seen.payloads[2], word);
        QCOMPARE(QString::fromUtf8(seen.payloads[2]), QStringLiteral("Računar"));
        QCOMPARE(seen.payloads[3], big);
        QCOMPARE(seen.payloads[4], QByteArray());
        QCOMPARE(seen.payloads[5], QByteArray("abc"));
        QCOMPARE(seen.payloads[7], hex("03e9") + "bye");
        QCOMPARE(reader.pendingMessageBytes(), 0);
    }

    // A broken frame ends the reading with the close code it deserves; what
    // came before it was handed on, nothing after it is.
    void brokenFramesEndTheReading_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<int>("code");
        QTest::newRow("masked by the server") << ws::encodeFrame(Opcode::text, "x", 1) << 1002;
        QTest::newRow("reserved bit") << hex("c10178") << 1002;
        QTest::newRow("unknown opcode") << hex("830178") << 1002;
        QTest::newRow("control frame not final") << hex("090178") << 1002;
        QTest::newRow("control frame over 125 bytes") << hex("897e007e") + QByteArray(126, 'p') << 1002;
        QTest::newRow("continuation without a start") << server(Opcode::continuation, "x") << 1002;
        QTest::newRow("a new message inside another")
            << server(Opcode::text, "a", false) + server(Opcode::text, "b") << 1002;
        QTest::newRow("length with its top bit set") << hex("827f8000000000000001") << 1002;
        QTest::newRow("one frame over the limit") << server(Opcode::binary, QByteArray(1025, 'b')) << 1009;
        QTest::newRow("fragments over the limit")
            << server(Opcode::binary, QByteArray(1000, 'b'), false) + server(Opcode::continuation, QByteArray(25, 'b'))
            << 1009;
    }
    void brokenFramesEndTheReading()
    {
        QFETCH(QByteArray, bad);
        QFETCH(int, code);
        for (const qsizetype piece : {qsizetype(0), qsizetype(1)}) {
            ws::FrameReader reader(1024);
            Seen seen;
            const QByteArray wire = server(Opcode::text, "before") + bad + server(Opcode::text, "after");
            QVERIFY(!feed(reader, wire, piece, seen));
            QCOMPARE(seen.words, QStringList{"text"});
            QCOMPARE(seen.payloads.first(), QByteArray("before"));
            QCOMPARE(int(reader.closeCode()), code);
            QVERIFY(!reader.error().isEmpty());
            // Nothing more is read, whatever comes.
            QVERIFY(!reader.feed(server(Opcode::text, "later"), seen.sink()));
            QCOMPARE(seen.words.size(), 1);
        }
    }

    // A header that names a message over the limit fails before any of its
    // payload is taken in (a hostile length costs nothing).
    void anOversizeLengthFailsAtTheHeader()
    {
        ws::FrameReader reader(64 * 1024 * 1024);
        Seen seen;
        QVERIFY(!reader.feed(hex("827f0000000100000000"), seen.sink()));  // 4 GiB announced
        QCOMPARE(int(reader.closeCode()), 1009);
        QCOMPARE(reader.pendingMessageBytes(), 0);
    }

    // A listener that stops the reading (it closed the connection) gets
    // nothing more from the same bytes.
    void aStoppedReadingHandsOnNothingMore()
    {
        ws::FrameReader reader(1024);
        QStringList seen;
        const QByteArray wire = server(Opcode::text, "a") + server(Opcode::text, "b");
        QVERIFY(reader.feed(wire, [&](ws::FrameReader::Event& e) {
            seen << QString::fromUtf8(e.payload);
            reader.stop();
        }));
        QCOMPARE(seen, QStringList{"a"});
    }
};

QTEST_GUILESS_MAIN(WsFramesTest)
#include "test_ws_frames.moc"
