// The relay connection's small text helpers and the default download folder.
#include "platform/known_folders.h"
#include "relay/relay_client.h"

#include <QDir>
#include <QtTest>

// Checks RelayClient's static text conversions against tables of input and expected output, and
// the choice of download folder against a substituted folder lookup. Qt Test runs a slot once for
// each row that the _data method of the same name adds. No connection is opened. The folder test
// replaces a lookup shared with the code under test, so it puts the real one back before its final
// checks.
class RelayHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void shortensLongTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString a160(160, QLatin1Char('a'));
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("160 stays whole") << a160 << a160;
        // The limit counts the characters kept, and the ellipsis comes on top: 161 characters
        // become 160 plus the mark, again 161 in all.
        QTest::newRow("161 is cut") << a160 + QLatin1Char('b') << a160 + QChar(0x2026);
        // This letter takes two bytes in UTF-8, so a cut that counted bytes would keep only 80 of
        // them.
        QTest::newRow("long Serbian") << QString(200, QChar(0x0161)) << QString(160, QChar(0x0161)) + QChar(0x2026);
    }

    void shortensLongTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RelayClient::_short(text), expected);
    }

    void httpBaseFromRelayAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // The scheme turns from wss to https and the port stays, while path, query and fragment
        // are dropped.
        QTest::newRow("wss with port and path") << "wss://relay.example.rs:8443/ws?x=1#f" << "https://relay.example.rs:8443";
        QTest::newRow("wss without port") << "wss://relay.example.rs/ws" << "https://relay.example.rs";
        QTest::newRow("ws with port") << "ws://127.0.0.1:9000" << "http://127.0.0.1:9000";
        QTest::newRow("explicit default port kept") << "wss://relay.example.rs:443/ws" << "https://relay.example.rs:443";
        QTest::newRow("other scheme stays") << "http://relay.example.rs:81/a" << "http://relay.example.rs:81";
        QTest::newRow("IPv6 host") << "ws://[::1]:9000/ws" << "http://[::1]:9000";
        QTest::newRow("not an address") << "::nope" << "";
        QTest::newRow("empty") << "" << "";
        // Without a scheme the text parses as a path, so there is no host and the result is empty.
        QTest::newRow("no host") << "relay.example.rs" << "";
    }

    void httpBaseFromRelayAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(RelayClient::_httpBaseFromWs(address), expected);
    }

    void isoUtcOfLocalTimes_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QString>("expected");
        // The tests run in Europe/Belgrade.
        QTest::newRow("winter") << QDateTime(QDate(2025, 1, 5), QTime(9, 7, 3)) << "2025-01-05T08:07:03.000Z";
        // Belgrade is two hours ahead in summer, so half past midnight falls on the previous day
        // in UTC. The 45 ms are padded to three digits.
        QTest::newRow("summer, milliseconds") << QDateTime(QDate(2025, 7, 1), QTime(0, 30, 0, 45))
                                              << "2025-06-30T22:30:00.045Z";
        QTest::newRow("year turn") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "2024-12-31T23:00:00.000Z";
        // A time already in UTC must not be shifted again, even on the day Belgrade moves to
        // summer time.
        QTest::newRow("already UTC") << QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC)
                                     << "2025-03-30T01:00:00.000Z";
    }

    void isoUtcOfLocalTimes()
    {
        QFETCH(QDateTime, local);
        QFETCH(QString, expected);
        QCOMPARE(RelayClient::_isoUtc(local), expected);
    }

    void defaultDownloadDirFallsBackToDocuments()
    {
        using knownFolders::Folder;
        knownFolders::setLookupForTesting([](Folder f) {
            return f == Folder::downloads ? QStringLiteral("/home/t/Preuzimanja") : QStringLiteral("/home/t/Dokumenti");
        });
        QCOMPARE(defaultDownloadDir(), QStringLiteral("/home/t/Preuzimanja/Remote Kalmeno"));
        // An empty downloads path stands for an unknown folder and makes the documents folder the
        // base; the subfolder stays the same.
        knownFolders::setLookupForTesting(
            [](Folder f) { return f == Folder::downloads ? QString() : QStringLiteral("/home/t/Dokumenti"); });
        QCOMPARE(defaultDownloadDir(), QStringLiteral("/home/t/Dokumenti/Remote Kalmeno"));
        // An empty function brings back the real lookup. Its answer differs between machines, so
        // only the ending and the absolute form are checked.
        knownFolders::setLookupForTesting({});
        const QString real = defaultDownloadDir();
        QVERIFY(real.endsWith(QStringLiteral("/Remote Kalmeno")));
        QVERIFY(QDir::isAbsolutePath(real));
    }
};

QTEST_MAIN(RelayHelpersTest)
#include "test_relay_helpers.moc"
