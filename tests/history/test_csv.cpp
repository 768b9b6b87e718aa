// The CSV export, byte for byte, and the clipboard it goes to.
#include "history/csv.h"
#include "platform/clipboard.h"

#include <QtTest>

namespace {

// Records built here share one start, and the end follows from the duration, so expected texts
// differ just by the arguments. The start has 30 seconds on purpose of the check: 08:07:30 must
// print as 08:07, cut to the minute and not rounded up.
SessionRecord session(QString client, QString device, qint64 durationSec)
{
    SessionRecord s;
    s.id = "s";
    s.deviceId = "d";
    s.client = std::move(client);
    s.deviceName = std::move(device);
    s.technician = "marko";
    s.start = QDateTime(QDate(2025, 3, 5), QTime(8, 7, 30));
    s.end = s.start.addSecs(durationSec);
    s.durationSec = durationSec;
    return s;
}

const char* const kHeader = "Klijent;Uređaj;Tehničar;Početak;Kraj;Trajanje (min);Trajanje (h);Razlog završetka\n";

}  // namespace

class CsvTest : public QObject {
    Q_OBJECT
private slots:
    void emptyListIsTheHeaderAlone()
    {
        QCOMPARE(sessionsCsv({}).toUtf8(), QByteArray(kHeader));
    }

    void wholeTextByteForByte()
    {
        SessionRecord done = session("Apoteka \"Lek\"", "Kasa;1", 2700);
        done.endReason = "viewer-ended";
        SessionRecord running = session("", "PC\nsala", 90);
        // Without an end the row reads "u toku", while the duration columns still come from
        // durationSec: 90 s is 1,5 min and 0.025 h, a half that goes up to 0,03.
        running.end.reset();
        running.technician = "";
        SessionRecord unknown = session("Pekara", "Server", 0);
        unknown.endReason = "power-cut";

        // Text is quoted even when empty, with inner quotes doubled, so a semicolon or line break
        // inside a field does not split it. Numbers stay bare with a decimal comma. A known end
        // reason is translated; an unknown one such as power-cut passes through as it came.
        const QByteArray expected = QByteArray(kHeader)
            + "\"Apoteka \"\"Lek\"\"\";\"Kasa;1\";\"marko\";\"05.03.2025. 08:07\";\"05.03.2025. 08:52\";45,0;0,75;\"završio tehničar\"\n"
            + "\"\";\"PC\nsala\";\"\";\"05.03.2025. 08:07\";\"u toku\";1,5;0,03;\"\"\n"
            + "\"Pekara\";\"Server\";\"marko\";\"05.03.2025. 08:07\";\"05.03.2025. 08:07\";0,0;0,00;\"power-cut\"\n";
        const QByteArray csv = sessionsCsv({done, running, unknown}).toUtf8();
        QCOMPARE(csv, expected);
        QVERIFY(!csv.contains('\r'));
        QVERIFY(csv.startsWith("Klijent"));  // no byte-order mark
    }

    void durationColumns_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("hours");
        QTest::newRow("2700 s") << qint64(2700) << "45,0" << "0,75";
        QTest::newRow("90 s") << qint64(90) << "1,5" << "0,03";
        QTest::newRow("0 s") << qint64(0) << "0,0" << "0,00";
        QTest::newRow("3 s: half a tenth of a minute") << qint64(3) << "0,1" << "0,00";
        // A double nearest to 0.15 lies slightly below it, so plain floating-point formatting can
        // give 0,1 here.
        QTest::newRow("9 s: 0.15 min is a half") << qint64(9) << "0,2" << "0,00";
        QTest::newRow("18 s: 0.005 h is a half") << qint64(18) << "0,3" << "0,01";
        QTest::newRow("no thousands separator") << qint64(7'200'000) << "120000,0" << "2000,00";
        // The hours are -0.0025, which rounds to zero and must not keep a minus sign.
        QTest::newRow("negative, half away from zero") << qint64(-9) << "-0,2" << "0,00";
    }
    void durationColumns()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, minutes);
        QFETCH(QString, hours);
        // Splitting on bare separators works because K and D contain neither a semicolon nor a
        // line break.
        const QStringList lines = sessionsCsv({session("K", "D", seconds)}).split(u'\n');
        QCOMPARE(lines.size(), 3);  // header, the session, and "" after the last LF
        const QStringList fields = lines[1].split(u';');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[5], minutes);
        QCOMPARE(fields[6], hours);
    }

    void copyGoesThroughTheAdapterThenCompletes()
    {
        MemoryClipboard memory;
        setClipboardAdapter(&memory);
        int completions = 0;
        copyToClipboard(u"a;b\n"_qs, [&] {
            QCOMPARE(memory.text(), u"a;b\n"_qs);  // already there when told
            ++completions;
        });
        // The adapter is a local object, so it is unplugged before it goes out of scope.
        setClipboardAdapter(nullptr);
        QCOMPARE(completions, 1);
        QCOMPARE(memory.text(), u"a;b\n"_qs);
    }

    void systemClipboardHoldsTheText()
    {
        const QString csv = sessionsCsv({session("Žito", "Kasa", 60)});
        int completions = 0;
        copyToClipboard(csv, [&] { ++completions; });
        QCOMPARE(completions, 1);
        QCOMPARE(QtClipboard().text(), csv);
    }
};

// The system clipboard needs a QGuiApplication, which the guiless main does not create.
QTEST_MAIN(CsvTest)
#include "test_csv.moc"
