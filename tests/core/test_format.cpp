// The shared formatting functions and the reporting periods.
// Runs with TZ=Europe/Belgrade: summer time began 30 March 2025 at 02:00
// (clocks to 03:00) and ended 26 October 2025 at 03:00 (back to 02:00).
#include "core/format.h"
#include "core/format_qml.h"
#include "core/period.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Builds the local times for tables that pin the exact texts and period bounds. The formatters
// take durations, byte counts or times and return Serbian text with a decimal comma; periodRange
// turns a period and a current time into optional bounds; Fmt offers the same texts to QML, with
// durations in seconds. The current time is passed in, so results do not depend on the day of the
// run, but they do depend on the zone, since these values are local. Slots ending in _data fill
// the tables their namesakes read.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

}  // namespace

class FormatTest : public QObject {
    Q_OBJECT
private slots:
    void two_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00";
        QTest::newRow("7") << qint64(7) << "07";
        QTest::newRow("42") << qint64(42) << "42";
        QTest::newRow("123") << qint64(123) << "123";
        // Two is a minimum width: 123 is not cut, and -5 already fills two characters.
        QTest::newRow("-5") << qint64(-5) << "-5";
    }
    void two()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        // The :: is needed: inside the class the plain name means the test slot, which hides the
        // global function. The same holds for the other slots named after what they test.
        QCOMPARE(::two(n), text);
    }

    void dateAndTime()
    {
        const QDateTime t = local(2024, 3, 5, 8, 7, 59);
        QCOMPARE(fmtTime(t), u"08:07"_qs);
        QCOMPARE(fmtDate(t), u"05.03.2024."_qs);
        QCOMPARE(fmtDate(QDate(2024, 12, 31)), u"31.12.2024."_qs);
        QCOMPARE(fmtDateTime(t), u"05.03.2024. 08:07"_qs);
        QCOMPARE(fmtDateTime(local(2025, 11, 23, 23, 59)), u"23.11.2025. 23:59"_qs);
        // A UTC value is shown in local time (summer: +2).
        QCOMPARE(fmtDateTime(QDateTime(QDate(2025, 7, 1), QTime(22, 30), Qt::UTC)), u"02.07.2025. 00:30"_qs);
        // An invalid time gives empty text, not a date.
        QCOMPARE(fmtDateTime(QDateTime()), QString());
    }

    void fmtDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 s";
        // Units are cut, not rounded: 59.999 s stays 59 s, and 3599 s stays 59 min.
        QTest::newRow("59.999 s") << qint64(59'999) << "59 s";
        QTest::newRow("60 s") << qint64(60'000) << "1 min";
        QTest::newRow("59 min 59 s") << qint64(3'599'000) << "59 min";
        QTest::newRow("3600 s") << qint64(3'600'000) << "1 h";
        QTest::newRow("3660 s") << qint64(3'660'000) << "1 h 1 min";
        QTest::newRow("23 h 59 min") << qint64(86'340'000) << "23 h 59 min";
        // From one day up the text is days and hours, and the hours stay even at 0. Below a day,
        // zero minutes are left out, as in "1 h".
        QTest::newRow("86400 s") << qint64(86'400'000) << "1 d 0 h";
        QTest::newRow("90000 s") << qint64(90'000'000) << "1 d 1 h";
        QTest::newRow("minutes hidden past a day") << qint64(90'060'000) << "1 d 1 h";
        QTest::newRow("30 days") << qint64(2'592'000'000) << "30 d 0 h";
        QTest::newRow("negative") << qint64(-5'000) << "0 s";
    }
    void fmtDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(::fmtDuration(Millis(ms)), text);
    }

    void fmtAgo_data()
    {
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime now = local(2025, 3, 10, 12, 0);
        // An age under 60 s reads "upravo", and so does a negative one, as with now + 300 s.
        QTest::newRow("59 s") << now.addSecs(-59) << now << "upravo";
        QTest::newRow("future") << now.addSecs(300) << now << "upravo";
        QTest::newRow("60 s") << now.addSecs(-60) << now << "pre 1 min";
        QTest::newRow("59 min 59 s") << now.addSecs(-3599) << now << "pre 59 min";
        QTest::newRow("1 h") << now.addSecs(-3600) << now << "pre 1 h";
        QTest::newRow("just after midnight") << local(2025, 3, 10, 0, 0, 1) << now << "pre 11 h";
        // Yesterday's window includes its upper edge but not its lower one. Today's midnight
        // belongs to it though only 12 h old; the instant 86 400 s earlier does not, and falls
        // through to whole days: 36 h gives 1.
        QTest::newRow("midnight itself is yesterday") << local(2025, 3, 10) << now << "juče u 00:00";
        QTest::newRow("yesterday afternoon") << local(2025, 3, 9, 14, 5) << now << "juče u 14:05";
        QTest::newRow("yesterday's midnight is a day") << local(2025, 3, 9) << now << "pre 1 dana";
        QTest::newRow("six days") << local(2025, 3, 4, 12, 0) << now << "pre 6 dana";
        // An age of 6 days 23:59:59 still counts six whole days; one second more switches to the
        // date.
        QTest::newRow("just under seven days") << local(2025, 3, 3, 12, 0, 1) << now << "pre 6 dana";
        QTest::newRow("seven days") << local(2025, 3, 3, 12, 0) << now << "03.03.2025.";
        QTest::newRow("last year") << local(2024, 12, 24, 9, 0) << now << "24.12.2024.";
        // Midnight of 31 March is CEST; 86 400 s earlier is 29 March 23:00 CET.
        const QDateTime afterDst = local(2025, 3, 31, 12, 0);
        // The window runs from 29 March 23:00 to 31 March 00:00, so this time reads as yesterday
        // though its calendar day is two back. Comparing calendar dates instead would break this
        // row.
        QTest::newRow("dst: window back to 23:00") << local(2025, 3, 29, 23, 30) << afterDst << "juče u 23:30";
        // Real elapsed time is 36 h 1 min, since the night lost an hour; that is one whole day.
        QTest::newRow("dst: before the window") << local(2025, 3, 29, 22, 59) << afterDst << "pre 1 dana";
    }
    void fmtAgo()
    {
        QFETCH(QDateTime, t);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(::fmtAgo(t, now), text);
    }

    void fmtHours_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("5400 s") << qint64(5'400'000) << "1,50 h";
        QTest::newRow("59 s") << qint64(59'000) << "0,02 h";
        QTest::newRow("0") << qint64(0) << "0,00 h";
        QTest::newRow("17 s rounds down") << qint64(17'000) << "0,00 h";
        // At two decimals 18 / 3600 = 0.005 is an exact half and goes up to 0,01, while 17 / 3600
        // = 0.0047 gives 0,00.
        QTest::newRow("18 s is a half, up") << qint64(18'000) << "0,01 h";
        QTest::newRow("54 s is a half, up") << qint64(54'000) << "0,02 h";
        // Rounding 17.999 s to 18 s first would wrongly reach the half and give 0,01.
        QTest::newRow("fraction of a second dropped") << qint64(17'999) << "0,00 h";
        QTest::newRow("1000 h") << qint64(3'600'000'000) << "1000,00 h";
    }
    void fmtHours()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(::fmtHours(Millis(ms)), text);
    }

    void fmtBytes_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        constexpr qint64 KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << KB << "1,00 KB";
        QTest::newRow("1536") << qint64(1536) << "1,50 KB";
        // The number of decimals follows the value before rounding: 10235 / 1024 = 9.995 is below
        // ten, so it keeps two and prints 10,00. 10240 is exactly ten and gets one.
        QTest::newRow("10235 below ten before rounding") << qint64(10235) << "10,00 KB";
        QTest::newRow("10240") << qint64(10240) << "10,0 KB";
        QTest::newRow("exact half goes up") << qint64(10496) << "10,3 KB";  // 10.25 KB
        // The unit too is picked before rounding: 1048525 is below 1 MB (1048576), so 1023.9502 KB
        // becomes 1024,0 KB, not 1,00 MB.
        QTest::newRow("1023.95 KB") << qint64(1048525) << "1024,0 KB";
        QTest::newRow("1023.949 KB") << qint64(1048524) << "1023,9 KB";
        QTest::newRow("1 MB") << MB << "1,00 MB";
        QTest::newRow("1.5 GB") << GB + GB / 2 << "1,50 GB";
        QTest::newRow("1 TB") << TB << "1,00 TB";
        QTest::newRow("1024^5 stays in TB") << TB * KB << "1024,0 TB";
        // 2^63 - 1 bytes is just under 2^23 TB and rounds to 8388608,0. Multiplying the count by
        // ten for the one decimal would overflow qint64.
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "8388608,0 TB";
    }
    void fmtBytes()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(::fmtBytes(n), text);
    }

    void fmtFixedRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("den");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // 9 / 60 is exactly a half at one decimal, but the nearest double to 0.15 lies just below
        // it and could round to 0,1. Passing numerator and denominator as integers keeps the half
        // exact.
        QTest::newRow("0.15 (not exact in binary)") << qint64(9) << qint64(60) << 1 << "0,2";
        QTest::newRow("-0.15") << qint64(-9) << qint64(60) << 1 << "-0,2";
        QTest::newRow("0.25") << qint64(1) << qint64(4) << 1 << "0,3";
        QTest::newRow("0.125") << qint64(1) << qint64(8) << 2 << "0,13";
        QTest::newRow("below half") << qint64(1) << qint64(60) << 1 << "0,0";
        // The value rounds to zero, and the minus sign must go with it.
        QTest::newRow("tiny negative is not -0") << qint64(-1) << qint64(60) << 1 << "0,0";
        QTest::newRow("no decimals") << qint64(5) << qint64(2) << 0 << "3";
        // The quotient is 2562047788015215.502. Multiplying the numerator by 100 to get two
        // decimals would overflow qint64, so this row guards against that shortcut.
        QTest::newRow("large") << std::numeric_limits<qint64>::max() << qint64(3600) << 2 << "2562047788015215,50";
    }
    void fmtFixedRoundsHalvesAwayFromZero()
    {
        QFETCH(qint64, num);
        QFETCH(qint64, den);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(fmtFixed(num, den, decimals), text);
    }

    void fmtClock_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00:00";
        QTest::newRow("3725 s") << qint64(3'725'000) << "01:02:05";
        QTest::newRow("fraction dropped") << qint64(59'999) << "00:00:59";
        // Hours are a running total, not a time of day: they go past 23 and widen to three digits
        // at 100.
        QTest::newRow("24 h not wrapped") << qint64(86'400'000) << "24:00:00";
        QTest::newRow("100 h") << qint64(360'000'000) << "100:00:00";
        QTest::newRow("negative") << qint64(-1000) << "00:00:00";
    }
    void fmtClock()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(::fmtClock(Millis(ms)), text);
    }

    void qmlSingletonTakesSeconds()
    {
        Fmt fmt;
        // The argument is in seconds, while the free function takes Millis: 3660 here equals
        // Millis(3'660'000) there.
        QCOMPARE(fmt.fmtDuration(3660), u"1 h 1 min"_qs);
        QCOMPARE(fmt.fmtHours(5400), u"1,50 h"_qs);
        QCOMPARE(fmt.fmtClock(3725), u"01:02:05"_qs);
        QCOMPARE(fmt.fmtBytes(1536), u"1,50 KB"_qs);
        QCOMPARE(fmt.fmtDateTime(local(2024, 3, 5, 8, 7)), u"05.03.2024. 08:07"_qs);
        QCOMPARE(fmt.periodLabels(), (QStringList{u"Danas"_qs, u"Juče"_qs, u"Poslednjih 7 dana"_qs,
                                                  u"Ovaj mesec"_qs, u"Prošli mesec"_qs, u"Sve"_qs}));
        QCOMPARE(fmt.periodLabel(int(Period::lastMonth)), u"Prošli mesec"_qs);
    }

    void qmlSeesFmtAndPeriod()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // JavaScript months count from 0, so Date(2025, 2, 10) is 10 March. The two dates lie one
        // hour apart, which gives "pre 1 h" below.
        component.setData(R"(
            import QtQml
            import Remote
            QtObject {
                property string duration: Fmt.fmtDuration(3660)
                property string label: Fmt.periodLabel(Period.Period.lastMonth)
                property string ago: Fmt.fmtAgo(new Date(2025, 2, 10, 11, 0), new Date(2025, 2, 10, 12, 0))
                property int week: Period.Period.week
            })", QUrl());
        // create() hands the object to the caller and returns null when the text does not load;
        // errorString then tells why. Being declared after the engine, the object is destroyed
        // before it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("duration").toString(), u"1 h 1 min"_qs);
        QCOMPARE(object->property("label").toString(), u"Prošli mesec"_qs);
        QCOMPARE(object->property("ago").toString(), u"pre 1 h"_qs);
        QCOMPARE(object->property("week").toInt(), int(Period::week));
    }

    // ---- periods -----------------------------------------------------------------

    void periodOrderAndLabels()
    {
        // Only the two ends of kAllPeriods are checked here; the full order of labels is compared
        // in qmlSingletonTakesSeconds.
        QCOMPARE(kAllPeriods.front(), Period::today);
        QCOMPARE(kAllPeriods.back(), Period::all);
        QCOMPARE(periodLabel(Period::today), u"Danas"_qs);
        QCOMPARE(periodLabel(Period::yesterday), u"Juče"_qs);
        QCOMPARE(periodLabel(Period::week), u"Poslednjih 7 dana"_qs);
        QCOMPARE(periodLabel(Period::month), u"Ovaj mesec"_qs);
        QCOMPARE(periodLabel(Period::lastMonth), u"Prošli mesec"_qs);
        QCOMPARE(periodLabel(Period::all), u"Sve"_qs);
    }

    void periodRange_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("from");  // invalid: no bound
        QTest::addColumn<QDateTime>("to");
        // An invalid QDateTime in a bound column means the optional bound must be absent.
        const QDateTime none;
        const QDateTime now = local(2025, 3, 10, 12, 0);
        QTest::newRow("today") << Period::today << now << local(2025, 3, 10) << none;
        QTest::newRow("yesterday") << Period::yesterday << now << local(2025, 3, 9) << local(2025, 3, 10);
        // The seven days include today, so the start is six days back: 10 March gives 4 March.
        QTest::newRow("week") << Period::week << now << local(2025, 3, 4) << none;
        QTest::newRow("month") << Period::month << now << local(2025, 3, 1) << none;
        QTest::newRow("lastMonth") << Period::lastMonth << now << local(2025, 2, 1) << local(2025, 3, 1);
        QTest::newRow("all") << Period::all << now << none << none;
        QTest::newRow("today at midnight") << Period::today << local(2025, 3, 10) << local(2025, 3, 10) << none;
        // January goes back to December of the year before. The upper bound is the first of the
        // current month, here equal to now.
        QTest::newRow("lastMonth on 1 January")
            << Period::lastMonth << local(2025, 1, 1) << local(2024, 12, 1) << local(2025, 1, 1);
        QTest::newRow("lastMonth on 31 January")
            << Period::lastMonth << local(2025, 1, 31, 23, 59, 59) << local(2024, 12, 1) << local(2025, 1, 1);
        // 23:30 UTC on 9 March is 00:30 CET on the 10th, so today starts on the 10th. Taking the
        // date without converting to local time would give the 9th.
        QTest::newRow("UTC now read as local date")
            << Period::today << QDateTime(QDate(2025, 3, 9), QTime(23, 30), Qt::UTC) << local(2025, 3, 10) << none;

        // Day of the spring change: today's midnight is still CET.
        const QDateTime dstDay = local(2025, 3, 30, 12, 0);
        QTest::newRow("dst day: today") << Period::today << dstDay << local(2025, 3, 30) << none;
        QTest::newRow("dst day: yesterday") << Period::yesterday << dstDay << local(2025, 3, 29) << local(2025, 3, 30);
        QTest::newRow("dst day: week") << Period::week << dstDay << local(2025, 3, 24) << none;
        // Day after: midnight is CEST, so exact seconds land one hour earlier.
        const QDateTime dayAfter = local(2025, 3, 31, 12, 0);
        // The lower bound is the same 23:00 edge as in fmtAgo_data; if only one of them changes,
        // the two disagree on what yesterday is.
        QTest::newRow("after dst: yesterday")
            << Period::yesterday << dayAfter << local(2025, 3, 29, 23) << local(2025, 3, 31);
        const QDateTime april = local(2025, 4, 1, 12, 0);
        QTest::newRow("1 April: yesterday") << Period::yesterday << april << local(2025, 3, 31) << local(2025, 4, 1);
        // Six times 86 400 s back from 1 April 00:00 CEST crosses the change and lands on 25 March
        // 23:00 CET. Yesterday, in the row above, does not cross it and stays at midnight.
        QTest::newRow("1 April: week") << Period::week << april << local(2025, 3, 25, 23) << none;
        QTest::newRow("1 April: month") << Period::month << april << local(2025, 4, 1) << none;
        // Month bounds follow the calendar, not seconds: 1 March stays at 00:00 although the
        // clocks changed in between.
        QTest::newRow("1 April: lastMonth") << Period::lastMonth << april << local(2025, 3, 1) << local(2025, 4, 1);
        // Autumn: the day of 26 October has 25 hours.
        QTest::newRow("after autumn change: yesterday")
            << Period::yesterday << local(2025, 10, 27, 12, 0) << local(2025, 10, 26, 1) << local(2025, 10, 27);
    }
    void periodRange()
    {
        QFETCH(Period, period);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        const PeriodRange r = ::periodRange(period, now);
        // Presence must be compared by itself: the ifs below skip a missing bound, so its absence
        // would otherwise pass unnoticed.
        QCOMPARE(r.from.has_value(), from.isValid());
        QCOMPARE(r.to.has_value(), to.isValid());
        // The text comes first because it makes a readable failure; the exact comparison after it
        // is still needed, since fmtDateTime drops the seconds.
        if (r.from)
            QCOMPARE(fmtDateTime(*r.from), fmtDateTime(from));
        if (r.from)
            QCOMPARE(*r.from, from);
        if (r.to)
            QCOMPARE(*r.to, to);
    }
};

// No QGuiApplication is created. The QML test gets by without one because its text uses a plain
// QtObject; a visual item there would call for QTEST_MAIN.
QTEST_GUILESS_MAIN(FormatTest)
#include "test_format.moc"
