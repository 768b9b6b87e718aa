// Reading the relay's messages: large texts are read on the reading thread,
// yet every message, text or binary, and the end of the stream are handled in
// exactly the order they arrived.
#include "relay/message_reader.h"

#include <QtTest>

namespace {

// A device list long enough to be read off the UI thread.
QByteArray largeList(int devices, const char* badId = nullptr)
{
    Json agents = Json::array();
    for (int i = 0; i < devices; ++i)
        agents.push_back(Json{{"id", "pc-" + std::to_string(i)},
                              {"name", "Racunar " + std::to_string(i)},
                              {"lastSeen", "2026-12-15T10:00:00.000Z"}});
    if (badId)
        agents.push_back(Json{{"id", 7}, {"name", badId}});
    return wire::encodeBytes(Json{{"type", "list"}, {"agents", agents}});
}

QByteArray small(const char* type) { return wire::encodeBytes(Json{{"type", type}}); }

// What the handler saw, one word per message.
struct Log {
    QStringList seen;
    QObject receiver;
    MessageReader reader{&receiver, [this](MessageReader::Message& m) {
                             if (m.oversize)
                                 seen << QStringLiteral("oversize:%1")
                                             .arg(m.reqId ? QString::number(*m.reqId) : QStringLiteral("-"));
                             else if (m.binary)
                                 seen << QStringLiteral("binary:") + QString::fromLatin1(m.bytes);
                             else if (!m.json)
                                 seen << QStringLiteral("unreadable");
                             else if (m.devices)
                                 seen << QStringLiteral("list:%1").arg(m.devices->devices.size());
                             else
                                 seen << QString::fromStdString((*m.json)["type"].get<std::string>());
                         }};
    void after(const char* word)
    {
        reader.after([this, word] { seen << QString::fromLatin1(word); });
    }
};

}  // namespace

class MessageReaderTest : public QObject {
    Q_OBJECT

private slots:
    void smallMessagesAreHandledAtOnce()
    {
        Log log;
        log.reader.text(small("connected"));
        log.reader.binary("frame");
        log.after("end");
        QCOMPARE(log.seen, (QStringList{"connected", "binary:frame", "end"}));
        QVERIFY(!log.reader.busy());
    }

    void whatFollowsALargeTextWaitsForIt()
    {
        Log log;
        const QByteArray list = largeList(3000);
        QVERIFY(list.size() >= MessageReader::kReadAsideFrom);
        log.reader.text(list);
        log.reader.binary("frame");
        log.reader.text(small("connected"));
        log.reader.text("{not json");
        log.reader.text(largeList(3000, "bad record"));
        log.reader.binary("chunk");
        log.after("end");
        // Nothing overtakes the list being read, not even a binary message.
        QCOMPARE(log.seen, QStringList());
        QVERIFY(log.reader.busy());
        QTRY_VERIFY(!log.reader.busy());
        // A list with one unreadable record reads as no list, and is still
        // handed on in its place.
        QCOMPARE(log.seen, (QStringList{"list:3000", "binary:frame", "connected", "unreadable", "list", "binary:chunk",
                                        "end"}));
        // The list's records were taken out of the message once read.
        log.seen.clear();
        log.reader.text(largeList(2500));
        QTRY_COMPARE(log.seen, QStringList{"list:2500"});
    }

    void aDropForgetsWhatWaitsAndNotWhatFollows()
    {
        Log log;
        log.reader.text(largeList(3000));
        log.reader.text(small("connected"));
        log.after("end");
        log.reader.drop();
        // Straight after the drop the old reading may still run; what comes
        // now waits for it, and is handled.
        log.reader.text(small("authed"));
        log.reader.binary("frame");
        QTRY_VERIFY(!log.reader.busy());
        QTRY_COMPARE(log.seen, (QStringList{"authed", "binary:frame"}));
        QTest::qWait(50);
        QCOMPARE(log.seen, (QStringList{"authed", "binary:frame"}));
    }

    void aHandlerThatClosesTheConnectionEndsTheRest()
    {
        Log log;
        log.reader.text(largeList(3000));
        log.reader.after([&log] {
            log.seen << QStringLiteral("lost");
            log.reader.drop();
        });
        log.reader.text(small("connected"));
        log.after("never");
        QTRY_COMPARE(log.seen, (QStringList{"list:3000", "lost"}));
        QTest::qWait(50);
        QCOMPARE(log.seen, (QStringList{"list:3000", "lost"}));
    }

    // Messages over the limit are not read: a text is handed on with the
    // request number its top level names, in its place among the others
    // (small or read aside); a binary one is dropped. The limit counts UTF-8
    // bytes, as the message came.
    void messagesOverTheLimitAreSkipped()
    {
        Log log;
        log.reader.setLimit(200 * 1024);
        const QByteArray big =
            wire::encodeBytes(Json{{"reqId", 7}, {"type", "sessions"}, {"sessions", std::string(300 * 1024, 'x')}});
        log.reader.text(largeList(2000));  // read aside, under the limit
        log.reader.text(big);
        log.reader.binary(QByteArray(300 * 1024, 'j'));
        log.reader.binary("frame");
        log.reader.text(small("connected"));
        log.after("end");
        QTRY_COMPARE(log.seen, (QStringList{"list:2000", "oversize:7", "binary:frame", "connected", "end"}));

        // 70,000 two-byte letters: under the limit in characters, over it in bytes.
        log.seen.clear();
        const QString letters(70'000, QChar(u'ž'));
        log.reader.setLimit(130'000);
        log.reader.text(QStringLiteral("{\"type\":\"error\",\"message\":\"%1\"}").arg(letters).toUtf8());
        log.reader.text(small("connected"));
        QTRY_COMPARE(log.seen, (QStringList{"oversize:-", "connected"}));
    }

    // The request number at the top level, wherever it stands, whatever
    // comes before it; never one inside a nested value or a string.
    void topLevelInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");  // -1: none
        QTest::newRow("first") << "{\"reqId\":12,\"type\":\"sessions\",\"sessions\":[]}" << qint64(12);
        QTest::newRow("last, after nested values")
            << "{\"type\":\"events\",\"events\":[{\"reqId\":3,\"x\":[1,{\"a\":\"}]\"}]}],\"n\":null,\"ok\":true,\"reqId\":42}"
            << qint64(42);
        QTest::newRow("spaces and escapes")
            << "{ \"m\" : \"a \\\" } \\\\\" ,\n \"reqId\" :\t 9 }" << qint64(9);
        QTest::newRow("large number") << "{\"reqId\":9007199254740993}" << qint64(9007199254740993);
        QTest::newRow("negative") << "{\"reqId\":-4}" << qint64(-4);
        QTest::newRow("only nested") << "{\"a\":{\"reqId\":5}}" << qint64(-1);
        QTest::newRow("inside a string") << "{\"a\":\"\\\"reqId\\\":5\"}" << qint64(-1);
        QTest::newRow("not an integer") << "{\"reqId\":\"5\"}" << qint64(-1);
        QTest::newRow("a fraction") << "{\"reqId\":5.5}" << qint64(-1);
        QTest::newRow("cut off before it") << "{\"a\":[1,2" << qint64(-1);
        QTest::newRow("cut off in a string") << "{\"a\":\"abc" << qint64(-1);
        QTest::newRow("an array") << "[{\"reqId\":5}]" << qint64(-1);
        QTest::newRow("empty object") << "{}" << qint64(-1);
        QTest::newRow("empty text") << "" << qint64(-1);
        QTest::newRow("garbage") << "reqId 5" << qint64(-1);
    }
    void topLevelInteger()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const auto n = MessageReader::topLevelInteger(text.toUtf8(), "reqId");
        QCOMPARE(n.value_or(-1), expected);
    }
};

QTEST_GUILESS_MAIN(MessageReaderTest)
#include "test_message_reader.moc"
