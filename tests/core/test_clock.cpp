// The manual clock is what every time-based test stands on: it must fire
// timers exactly at their due instant, in order, and honour cancellation.
#include "core/clock.h"

#include <QtTest>

// Drives ManualClock by hand, so nothing here waits in real time. Callbacks go in through schedule
// or through a Timer, which ties them to its owner's lifetime. They run only inside advance, which
// moves both the monotonic and the wall time.
class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void firesInDueOrderAtExactInstants()
    {
        ManualClock clock;
        QList<QPair<int, qint64>> fired;
        clock.schedule(Millis(30), false, [&] { fired.append({30, clock.monotonicMs()}); });
        clock.schedule(Millis(10), false, [&] { fired.append({10, clock.monotonicMs()}); });
        clock.schedule(Millis(10), false, [&] { fired.append({11, clock.monotonicMs()}); });
        clock.advance(Millis(9));
        QVERIFY(fired.isEmpty());
        clock.advance(Millis(25));
        // One advance from 9 to 34 runs all three. Each callback sees its own due time, 10 or 30,
        // not 34, and the two due at 10 keep the order they were scheduled in.
        QCOMPARE(fired, (QList<QPair<int, qint64>>{{10, 10}, {11, 10}, {30, 30}}));
        QCOMPARE(clock.monotonicMs(), 34);
    }

    void periodicTimerAndCancellation()
    {
        ManualClock clock;
        Timer tick(clock);
        int count = 0;
        tick.startPeriodic(Millis(1000), [&] { ++count; });
        clock.advance(Millis(3500));
        QCOMPARE(count, 3);
        tick.stop();
        clock.advance(Millis(5000));
        QCOMPARE(count, 3);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void oneShotMayRestartItselfAndDiesWithOwner()
    {
        ManualClock clock;
        int count = 0;
        {
            Timer t(clock);
            std::function<void()> again = [&] {
                // A one-shot is already inactive inside its own callback, so it may start again; a
                // single advance then covers the runs at 5, 10 and 15 ms.
                QVERIFY(!t.isActive());
                if (++count < 3)
                    t.start(Millis(5), again);
            };
            t.start(Millis(5), again);
            clock.advance(Millis(100));
            QCOMPARE(count, 3);
            t.start(Millis(5), [&] { ++count; });
        }
        clock.advance(Millis(100));
        QCOMPARE(count, 3);  // the timer died with its owner
    }

    void wallClockFollowsAdvance()
    {
        const QDateTime start(QDate(2025, 1, 31), QTime(23, 59, 59));
        ManualClock clock(start);
        clock.advance(Millis(1500));
        QCOMPARE(clock.now(), start.addMSecs(1500));
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "test_clock.moc"
