// Reading the relay's messages: large texts are read on the reading thread,
// yet every message, text or binary, and the end of the stream are handled in
// exactly the order they arrived.
#include "relay/message_reader.h"

#include <QtTest>

namespace {

// A device list long enough to be read off the UI thread.
QString largeList(int devices, const char* badId = nullptr)
{
    Json agents = Json::array();
    for (int i = 0; i < devices; ++i)
        agents.push_back(Json{{"id", "pc-" + std::to_string(i)},
                              {"name", "Racunar " + std::to_string(i)},
                              {"lastSeen", "2026-12-15T10:00:00.000Z"}});
    if (badId)
        agents.push_back(Json{{"id", 7}, {"name", badId}});
    return QString::fromStdString(wire::encode(Json{{"type", "list"}, {"agents", agents}}));
}

QString small(const char* type) { return QString::fromStdString(wire::encode(Json{{"type", type}})); }

// What the handler saw, one word per message.
struct Log {
    QStringList seen;
    QObject receiver;
    MessageReader reader{&receiver, [this](MessageReader::Message& m) {
                             if (m.binary)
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
        const QString list = largeList(3000);
        QVERIFY(list.size() >= MessageReader::kReadAsideFrom);
        log.reader.text(list);
        log.reader.binary("frame");
        log.reader.text(small("connected"));
        log.reader.text(QStringLiteral("{not json"));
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
};

QTEST_GUILESS_MAIN(MessageReaderTest)
#include "test_message_reader.moc"
