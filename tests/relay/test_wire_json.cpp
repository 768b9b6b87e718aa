// Wire JSON keeps key order and never throws on what the network sends.
#include "relay/wire_json.h"

#include <QtTest>

// Checks the conversion between bytes and JSON objects in both directions. Decoding must give an
// empty result for input that is not one whole object, and encoding must keep the order of
// insertion and cope with broken text. The encoding tests decode their own output again, so they
// also show that the two directions agree.
class WireJsonTest : public QObject {
    Q_OBJECT
private slots:
    void decodeRejectsWhatIsNotAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("{not json");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("string") << QByteArray("\"type\"");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("truncated") << QByteArray("{\"type\":\"list\",\"agents\":[");
        // The bytes FF and FE occur nowhere in valid UTF-8; the object around them is well formed,
        // so they alone cause the refusal.
        QTest::newRow("bad utf8") << QByteArray("{\"a\":\"\xff\xfe\"}");
        // The first object is complete, but the input must end with it.
        QTest::newRow("trailing") << QByteArray("{} {}");
    }
    void decodeRejectsWhatIsNotAnObject()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!wire::decodeObject(text).has_value());
    }

    void encodeKeepsInsertionOrder()
    {
        Json o;
        // The keys are deliberately out of alphabetical order: a sorting container would put
        // "from" first, both in the text and after decoding.
        o["type"] = "sessions";
        o["from"] = "a";
        o["to"] = "b";
        o["reqId"] = 1;
        QCOMPARE(QByteArray::fromStdString(wire::encode(o)),
                 QByteArray(R"({"type":"sessions","from":"a","to":"b","reqId":1})"));
        auto back = wire::decodeObject(wire::encodeBytes(o));
        QVERIFY(back);
        QCOMPARE(back->begin().key(), std::string("type"));
    }

    void nullCountsAsAbsent()
    {
        auto o = wire::decodeObject(QByteArray(R"({"a":null,"b":"x"})"));
        QVERIFY(o);
        // A null value and a missing key both give nullptr, so one pointer check covers both
        // before the value is used.
        QVERIFY(wire::member(*o, "a") == nullptr);
        QVERIFY(wire::member(*o, "missing") == nullptr);
        QCOMPARE(wire::toQString(*wire::member(*o, "b")), QStringLiteral("x"));
    }

    void encodeReplacesInvalidUtf8InsteadOfThrowing()
    {
        Json o;
        // The literal is split because a hex escape takes in every hex digit that follows, and "b"
        // is one.
        o["text"] = std::string("a\xff" "b");
        o["next"] = "c";
        // Valid JSON that reads back with U+FFFD in place of the bad byte and
        // the rest of the object intact.
        const std::string text = wire::encode(o);
        const auto back = wire::decodeObject(text);
        QVERIFY2(back, text.c_str());
        QCOMPARE(wire::toQString(*wire::member(*back, "text")), QStringLiteral("a\uFFFDb"));
        QCOMPARE(wire::toQString(*wire::member(*back, "next")), QStringLiteral("c"));
    }
};

QTEST_GUILESS_MAIN(WireJsonTest)
#include "test_wire_json.moc"
