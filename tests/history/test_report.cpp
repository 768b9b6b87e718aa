// The report's aggregation: clients with nested devices, technicians, the
// bar shares against the largest client, and the avatar letter.
#include "history/report_aggregate.h"

#include <QtTest>

namespace {

// The device name doubles as its id, so the same device can appear under two clients. The id is
// put together before client is moved from. No end is set: the aggregation has to work from the
// start and durationSec.
SessionRecord session(QString client, QString device, QString technician, qint64 seconds, int day)
{
    SessionRecord s;
    s.id = client + device + QString::number(day);
    s.deviceId = device;
    s.deviceName = device;
    s.client = std::move(client);
    s.technician = std::move(technician);
    s.start = QDateTime(QDate(2025, 3, day), QTime(10, 0));
    s.durationSec = seconds;
    return s;
}

// The pointer refers into r.clients, so it is valid until the report is filled again; null means
// no such client.
const ClientGroup* findClient(const ReportData& r, const QString& name)
{
    for (const auto& c : r.clients)
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void clientsDevicesAndTechnicians()
    {
        const std::vector<SessionRecord> sessions{
            session("Alfa", "PC-1", "ana", 600, 3),  session("Alfa", "PC-2", "ana", 1200, 5),
            session("Beta", "PC-1", "", 3600, 4),    // the same device under another client
            session("", "PC-9", "marko", 0, 6),      session("Alfa", "PC-1", "marko", 60, 2)};
        ReportData r;
        aggregateReport(sessions, r);

        // Alfa has 600 + 1200 + 60 = 1860 s, Beta 3600 s and the nameless client 0 s, together
        // 5460 s.
        QCOMPARE(r.sessionCount, 5);
        QCOMPARE(r.totalSec, 5460);
        QCOMPARE(r.clients.size(), std::size_t(3));
        QCOMPARE(r.clients[0].name, QStringLiteral("Beta"));  // largest first
        QCOMPARE(r.clients[0].share, 1.0);

        const ClientGroup* alfa = findClient(r, "Alfa");
        QVERIFY(alfa);
        QCOMPARE(alfa->agg->count, 3);
        QCOMPARE(alfa->agg->totalSec, 1860);
        // The latest start counts, not the last record in the list, which is from 2 March.
        QCOMPARE(alfa->agg->last, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        QCOMPARE(alfa->share, 1860.0 / 3600.0);
        QCOMPARE(alfa->devices.size(), std::size_t(2));
        // Devices are ordered by time too: PC-2 has 1200 s, PC-1 600 + 60 = 660 s.
        QCOMPARE(alfa->devices[0].name, QStringLiteral("PC-2"));
        QCOMPARE(alfa->devices[1].agg->count, 2);  // two sessions of PC-1 fall in one row
        QCOMPARE(findClient(r, "Beta")->devices[0].name, QStringLiteral("PC-1"));

        const ClientGroup* none = findClient(r, "Bez klijenta");
        QVERIFY(none);
        QCOMPARE(none->share, 0.0);

        QCOMPARE(r.technicians.size(), std::size_t(3));
        // Unlike an empty client, which is listed as "Bez klijenta", an empty technician keeps the
        // empty name.
        QCOMPARE(r.technicians[0].name, QString());  // 3600 s under an empty name
        QCOMPARE(::avatarLetter(r.technicians[0].name), QStringLiteral("?"));
    }

    // With a largest total of 0 the shares are divided by 1, giving 0 instead of 0/0. The same
    // report object is then filled from an empty list, which must clear the earlier clients.
    void allZeroTotalsUseReferenceOne()
    {
        ReportData r;
        aggregateReport({session("A", "x", "t", 0, 1), session("B", "y", "t", 0, 2)}, r);
        for (const auto& c : r.clients)
            QCOMPARE(c.share, 0.0);
        aggregateReport({}, r);
        QVERIFY(r.clients.empty());
        QCOMPARE(r.totalSec, 0);
    }

    void avatarLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("plain") << "marko" << "M";
        QTest::newRow("accented") << QString::fromUtf8("šime") << QString::fromUtf8("Š");
        // The letter is a whole character as the reader sees it: a base with its combining mark,
        // or both halves of a surrogate pair.
        QTest::newRow("combining") << QString::fromUtf8("e\u0301va") << QString::fromUtf8("E\u0301");
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600x") << QString::fromUtf8("\U0001F600");
        QTest::newRow("empty") << "" << "?";
    }
    void avatarLetter()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        // The qualifier is needed because the test slot of the same name hides the free function.
        QCOMPARE(::avatarLetter(name), letter);
    }
};

QTEST_GUILESS_MAIN(ReportTest)
#include "test_report.moc"
