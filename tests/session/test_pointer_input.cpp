// Pointer and touch input on the remote image, driven by synthetic events on
// a ManualClock. The view is 1000 x 600 with a 1920 x 1080 image, so the image
// fills (0, 18.75)-(1000, 581.25) and the bands above and below are letterbox.
// Kept whole (it is long): every case shares this geometry and clock.

#include "core/clock.h"
#include "platform/haptics.h"
#include "session/pointer_input.h"
#include "session/screen_view_controller.h"

#include <QtTest>

namespace {

// Counts the impacts instead of vibrating, so a case can tell one long press from none.
class CountingHaptics final : public Haptics {
public:
    void mediumImpact() override { ++impacts; }
    int impacts = 0;
};

// One onFeedback call. The color tells a tap, a double tap and a long press apart, which the
// messages sent cannot always do.
struct Feedback {
    QPointF at;
    QColor color;
};

// A pointer input on a laid-out controller that records what it sends.
struct Rig {
    // The callbacks capture this, so a Rig must stay where it was built; a copy or a moved Rig
    // would go on recording into the old object. The cases therefore keep it as a plain local.
    Rig()
    {
        const QSizeF view(1000, 600);
        controller.setLayout(view, _containRect(view, 1920.0 / 1080));
        input.setController(&controller);
        input.onInput = [this](const Json& m) { sent.push_back(m); };
        input.onFeedback = [this](QPointF at, QColor c) { feedback.push_back({at, c}); };
        input.onFocusRequest = [this] { ++focusRequests; };
    }

    // Messages as short texts: "down 0.25 0.5", "wheel 360".
    QStringList texts() const
    {
        // Positions are cut to four significant digits, which keeps the expected texts short. A
        // case that needs the exact value reads the number from sent instead.
        QStringList out;
        for (const Json& m : sent) {
            QString t = QString::fromStdString(m["kind"].get<std::string>());
            // Wheel messages carry a delta and no position; whatever has no delta is expected to
            // have both x and y.
            if (m.contains("delta"))
                t += " " + QString::number(m["delta"].get<int>());
            else
                t += " " + QString::number(m["x"].get<double>(), 'g', 4) + " "
                     + QString::number(m["y"].get<double>(), 'g', 4);
            out << t;
        }
        return out;
    }
    // Press and lift happen at the same clock time and point, so neither the long press nor the
    // movement limit can interfere.
    void tap(QPointF at, int id = 1)
    {
        input._down(id, at);
        input._end(id, at);
    }
    // Time passes only through this call, and timers that fall due, such as the long press, run
    // inside it.
    void later(int ms) { clock.advance(Millis(ms)); }

    ManualClock clock;
    CountingHaptics haptics;
    ScreenViewController controller;
    // Declared after clock and haptics because members are initialised in declaration order and
    // this one is built from those two. It is also destroyed before them.
    PointerInput input{clock, haptics};
    std::vector<Json> sent;
    std::vector<Feedback> feedback;
    int focusRequests = 0;
};

// (250, 300) is remote (0.25, 0.5); (500, 10) is in the top letterbox band.
const QPointF quarter(250, 300);
const QPointF letterbox(500, 10);

}  // namespace

// The cases call the input's underscored handlers directly, without a window or real events. Each
// builds its own Rig, so no held button, finger or remembered tap passes from one case to the
// next.
class TestPointerInput : public QObject {
    Q_OBJECT

private slots:
    // ---- mouse ----
    void clickSendsDownAndUp_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("left") << 1 << QStringList{"down 0.25 0.5", "up 0.25 0.5"};
        QTest::newRow("right") << 2 << QStringList{"rdown 0.25 0.5", "rup 0.25 0.5"};
        QTest::newRow("middle counts as left") << 4 << QStringList{"down 0.25 0.5", "up 0.25 0.5"};
        // The buttons form a bit mask, 3 = 1 + 2. With both bits in a single press the secondary
        // button wins and no plain "down" goes out.
        QTest::newRow("left and right held") << 3 << QStringList{"rdown 0.25 0.5", "rup 0.25 0.5"};
    }
    void clickSendsDownAndUp()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, expected);
        Rig r;
        r.input._mouseDown(quarter, buttons);
        // No button is named here, and the release still matches the kind of the press: "rup"
        // after "rdown", "up" after "down".
        r.input._mouseUp(quarter);
        QCOMPARE(r.texts(), expected);
        // The press asks for focus; the release must not ask again.
        QCOMPARE(r.focusRequests, 1);
    }

    void messagesPutKindFirst()
    {
        Rig r;
        r.input._mouseDown(quarter, 1);
        r.input._signal(quarter, 100);
        // The encoded text is compared because key order is lost when fields are looked up by
        // name.
        QCOMPARE(QString::fromStdString(wire::encode(r.sent[0])), QString(R"({"kind":"down","x":0.25,"y":0.5})"));
        QCOMPARE(QString::fromStdString(wire::encode(r.sent[1])), QString(R"({"kind":"wheel","delta":-120})"));
    }

    // The remote has two buttons: the secondary one and the left one, which
    // every other button maps to. A remote button goes down with the first
    // button that maps to it and up after the last, whatever the order;
    // nothing stays held on the remote computer.
    void chordReleasesEveryButton_data()
    {
        QTest::addColumn<QList<int>>("steps");  // +bit press, -bit release
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("left, right, left up, right up")
            << QList<int>{1, 2, -1, -2} << QStringList{"down 0.25 0.5", "rdown 0.25 0.5", "up 0.25 0.5", "rup 0.25 0.5"};
        QTest::newRow("left, right, right up, left up")
            << QList<int>{1, 2, -2, -1} << QStringList{"down 0.25 0.5", "rdown 0.25 0.5", "rup 0.25 0.5", "up 0.25 0.5"};
        QTest::newRow("right, middle, right up, middle up")
            << QList<int>{2, 4, -2, -4} << QStringList{"rdown 0.25 0.5", "down 0.25 0.5", "rup 0.25 0.5", "up 0.25 0.5"};
        // Left and middle share the remote's left button, so the middle press and release in
        // between send nothing: the left one is still holding it.
        QTest::newRow("left, middle, middle up, left up")
            << QList<int>{1, 4, -4, -1} << QStringList{"down 0.25 0.5", "up 0.25 0.5"};
        QTest::newRow("middle, left, middle up, left up")
            << QList<int>{4, 1, -4, -1} << QStringList{"down 0.25 0.5", "up 0.25 0.5"};
        // Without a press before it, a release must not reach the remote as a stray "up".
        QTest::newRow("release of a button never pressed") << QList<int>{-1} << QStringList{};
    }
    void chordReleasesEveryButton()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QStringList, expected);
        Rig r;
        for (int step : steps) {
            if (step > 0)
                r.input._mouseDown(quarter, step);
            else
                r.input._mouseUp(quarter, -step);
        }
        QCOMPARE(r.texts(), expected);
        // The messages could balance while the input still believed a button was down, which would
        // turn later hovers into drags.
        QVERIFY(!r.input.mousePressed());
    }

    // Qt Quick repeats the hover of a resting mouse on every repaint.
    void restingMouseSendsOneMove()
    {
        Rig r;
        for (int i = 0; i < 10; ++i) {
            // 33 ms is well past the 16 ms throttle, so the nine repeats are dropped for being at
            // the same point and not for coming too soon.
            r.later(33);
            r.input._mouseMove(quarter);
        }
        QCOMPARE(r.texts(), QStringList{"move 0.25 0.5"});
        // The same view point on a zoomed image is another remote point.
        r.controller.zoomAt(QPointF(500, 300), 2);
        // At zoom 2 about the middle, view x 250 shows layout x 500 - 250 / 2 = 375, so this move
        // is for remote x 0.375 and no longer 0.25.
        r.later(33);
        r.input._mouseMove(quarter);
        QCOMPARE(r.sent.size(), std::size_t(2));
    }

    void cancelledPressIsReleasedWhereThePointerWasLastSeen()
    {
        Rig r;
        r.input._mouseDown(quarter, 1);
        r.later(20);
        r.input._mouseMove(QPointF(600, 300));
        // A cancel brings no position, so the release uses the last move, 600 / 1000 = 0.6. The
        // button must not stay down on the remote.
        r.input._mouseCancel();
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "move 0.6 0.5", "up 0.6 0.5"}));
        r.input._mouseCancel();  // nothing held any more
        QCOMPARE(r.sent.size(), std::size_t(3));
    }

    void letterboxPressAndReleaseSendNothing()
    {
        Rig r;
        r.input._mouseDown(letterbox, 1);
        r.input._mouseUp(letterbox);
        // This point is inside the image, yet nothing goes out: the press in the letterbox was
        // never sent, so there is nothing to release.
        r.input._mouseUp(quarter);
        QVERIFY(r.sent.empty());
        QCOMPARE(r.focusRequests, 1);  // the press still gives the view focus
    }

    void moveThrottle_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("moves");
        QTest::newRow("10 ms apart") << 10 << 1;
        QTest::newRow("15 ms apart") << 15 << 1;
        // The limit is inclusive: a move goes out once at least 16 ms have passed since the last
        // one sent.
        QTest::newRow("16 ms apart") << 16 << 2;
        QTest::newRow("20 ms apart") << 20 << 2;
    }
    void moveThrottle()
    {
        QFETCH(int, gapMs);
        QFETCH(int, moves);
        Rig r;
        r.later(1000);
        r.input._mouseMove(quarter);
        r.later(gapMs);
        // A different point from the first move, since a repeat at the same point would be dropped
        // whatever the gap.
        r.input._mouseMove(QPointF(300, 300));
        QCOMPARE(int(r.sent.size()), moves);
    }

    void hoverOutsideIsDroppedWithoutTouchingTheThrottle()
    {
        Rig r;
        // With no button held, a point outside the image is dropped, not clamped, and must not
        // start the 16 ms wait.
        r.input._mouseMove(letterbox);
        r.later(5);
        r.input._mouseMove(quarter);  // 5 ms later, but the dropped hover did not count
        QCOMPARE(r.texts(), QStringList{"move 0.25 0.5"});
    }

    void moveWhilePressedIsClampedToTheImage()
    {
        Rig r;
        r.input._mouseDown(quarter, 1);
        r.later(20);
        // While a button is held, points outside are pulled to the nearest edge: x -40 becomes 0,
        // and y 5, above the image's top at 18.75, becomes 0 too. A drag that leaves the image
        // goes on and its release still arrives.
        r.input._mouseMove(QPointF(-40, 5));
        r.later(20);
        r.input._mouseUp(QPointF(1200, 700));
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "move 0 0", "up 1 1"}));
    }

    void wheel_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<double>("dy");
        QTest::addColumn<QStringList>("expected");
        // The delta is -dy / 100 * 120, rounded: scrolling toward the user is positive in dy and
        // negative on the wire.
        QTest::newRow("one notch toward the user") << quarter << 100.0 << QStringList{"wheel -120"};
        QTest::newRow("two and a half notches away") << quarter << -250.0 << QStringList{"wheel 300"};
        // 2000 would give -2400; a single message is limited to 1200 either way.
        QTest::newRow("clamped") << quarter << 2000.0 << QStringList{"wheel -1200"};
        QTest::newRow("clamped the other way") << quarter << -5000.0 << QStringList{"wheel 1200"};
        // 0.2 gives -0.24, which rounds to 0, and a wheel message of 0 is not sent at all.
        QTest::newRow("rounds to nothing") << quarter << 0.2 << QStringList{};
        // 7 * 1.2 = 8.4, sent as 8 with the sign turned.
        QTest::newRow("trackpad pixels") << quarter << 7.0 << QStringList{"wheel -8"};
        QTest::newRow("outside the image") << letterbox << 100.0 << QStringList{};
    }
    void wheel()
    {
        QFETCH(QPointF, at);
        QFETCH(double, dy);
        QFETCH(QStringList, expected);
        Rig r;
        r.input._signal(at, dy);
        QCOMPARE(r.texts(), expected);
    }

    void wheelRoundsHalvesAwayFromZero()
    {
        // 1.25 and -1.25 notch-hundredths: -dy / 100 * 120 = -1.5 and 1.5.
        QCOMPARE(PointerInput::wheelDelta(1.25), -2);
        // Both signs are checked because rounding halves upward would pass here but give -1 for
        // the line above.
        QCOMPARE(PointerInput::wheelDelta(-1.25), 2);
    }

    // ---- taps ----
    void tapClicksAndShowsFeedback()
    {
        Rig r;
        r.tap(quarter);
        // No time has passed since the lift: a tap clicks at once and does not wait to see whether
        // a second one follows.
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "up 0.25 0.5"}));
        QCOMPARE(r.feedback.size(), std::size_t(1));
        QCOMPARE(r.feedback[0].at, quarter);
        QCOMPARE(r.feedback[0].color, PointerInput::tapColor());
    }

    void doubleTapClicksTwiceAtTheFirstPoint()
    {
        Rig r;
        r.tap(quarter);
        r.later(300);
        r.tap(QPointF(270, 300));  // 20 px away
        // The second click repeats x 0.25 although the finger came down at 0.27. Both clicks on
        // the same remote point let the remote take them as a double click.
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "up 0.25 0.5", "down 0.25 0.5", "up 0.25 0.5"}));
        QCOMPARE(r.feedback.back().at, quarter);
        QCOMPARE(r.feedback.back().color, PointerInput::doubleTapColor());

        // A third tap 300 ms later is a new single tap at its own point.
        r.sent.clear();
        r.later(300);
        r.tap(QPointF(500, 300));
        QCOMPARE(r.texts(), (QStringList{"down 0.5 0.5", "up 0.5 0.5"}));
        QCOMPARE(r.feedback.back().color, PointerInput::tapColor());
    }

    void secondTapOutsideTheWindowIsSingle_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<bool>("isDouble");
        // Both limits are inclusive: up to 380 ms and up to 48 px from the first tap count as a
        // double tap.
        QTest::newRow("380 ms, same place") << 380 << quarter << true;
        QTest::newRow("381 ms") << 381 << quarter << false;
        QTest::newRow("48 px away") << 100 << QPointF(250, 348) << true;
        QTest::newRow("49 px away") << 100 << QPointF(250, 349) << false;
    }
    void secondTapOutsideTheWindowIsSingle()
    {
        QFETCH(int, gapMs);
        QFETCH(QPointF, second);
        QFETCH(bool, isDouble);
        Rig r;
        r.tap(quarter);
        r.later(gapMs);
        r.tap(second);
        // A double tap is expected at the first tap's point, a single one at its own. Both cases
        // send four messages, so only the position and the color tell them apart.
        const QPointF n = r.controller.toNormalized(isDouble ? quarter : second);
        QCOMPARE(r.sent.size(), std::size_t(4));
        QCOMPARE(r.sent[2]["x"].get<double>(), n.x());
        QCOMPARE(r.sent[2]["y"].get<double>(), n.y());
        QCOMPARE(r.feedback.back().color, isDouble ? PointerInput::doubleTapColor() : PointerInput::tapColor());
    }

    void tapInLetterboxSendsNothingAndKeepsTheLastTap()
    {
        Rig r;
        r.tap(quarter);
        r.later(100);
        r.tap(letterbox);
        r.later(100);
        // Had the letterbox tap been remembered, this one would be measured from (500, 10), far
        // beyond 48 px, and count as single.
        r.tap(quarter);  // still within 380 ms of the first: a double tap
        QCOMPARE(r.sent.size(), std::size_t(4));
        QCOMPARE(r.feedback.back().color, PointerInput::doubleTapColor());
    }

    void cancelledTouchIsNoTap()
    {
        Rig r;
        r.input._down(1, quarter);
        // The third argument marks the lift as cancelled; the same calls without it would be a
        // tap.
        r.input._end(1, quarter, true);
        QVERIFY(r.sent.empty());
    }

    // ---- long press ----
    void longPressRightClicksAndLiftSendsNothing()
    {
        Rig r;
        r.input._down(1, quarter);
        // One millisecond short of the 450 ms limit, so the next step shows that the press fires
        // exactly at 450 and while the finger is still down.
        r.later(449);
        QVERIFY(r.sent.empty());
        r.later(1);
        QCOMPARE(r.texts(), (QStringList{"rdown 0.25 0.5", "rup 0.25 0.5"}));
        QCOMPARE(r.haptics.impacts, 1);
        QCOMPARE(r.feedback.back().color, PointerInput::longPressColor());
        // The long press has used up this touch; the lift must not add a left click to the right
        // click.
        r.input._end(1, quarter);
        QCOMPARE(r.sent.size(), std::size_t(2));
    }

    void longPressTimer_data()
    {
        QTest::addColumn<double>("travel");
        QTest::addColumn<int>("rightClicks");
        QTest::newRow("9 px is still a press") << 9.0 << 1;
        // From 10 px on the touch counts as a movement and the pending long press is dropped;
        // below that, the finger may tremble.
        QTest::newRow("10 px cancels it") << 10.0 << 0;
    }
    void longPressTimer()
    {
        QFETCH(double, travel);
        QFETCH(int, rightClicks);
        Rig r;
        r.input._down(1, quarter);
        r.later(100);
        r.input._move(1, quarter + QPointF(travel, 0));
        // 500 ms after the press in all, past the 450 ms limit, so a timer that was still running
        // has fired by now.
        r.later(400);
        QCOMPARE(int(r.texts().filter("rdown").size()), rightClicks);
        r.input._end(1, quarter + QPointF(travel, 0));
        // The pattern is anchored because a plain "down" would also match "rdown".
        QVERIFY(r.texts().filter(QRegularExpression("^down")).isEmpty());  // no click on lifting either way
    }

    void longPressInLetterboxSendsNothing()
    {
        Rig r;
        r.input._down(1, letterbox);
        r.later(500);
        r.input._end(1, letterbox);
        QVERIFY(r.sent.empty());
        // The vibration tells the user that a right click was sent, so it has to stay out when
        // none was.
        QCOMPARE(r.haptics.impacts, 0);
    }

    // ---- one-finger modes ----
    void panModeMovesTheZoomedImage()
    {
        Rig r;
        // The image must be zoomed to have room to pan. Zooming about the middle of the view
        // leaves the offset at zero, so the offset below is the panning alone.
        r.controller.zoomAt(QPointF(500, 300), 2);
        r.input._down(1, quarter);
        r.input._move(1, quarter + QPointF(30, 0));   // past the slop: pans by all 30
        r.input._move(1, quarter + QPointF(50, 10));  // then by the step since the last event
        // 30 from the first move, then 20 across and 10 down from the second. Dropping the part
        // below the slop would make the image lag behind the finger.
        QCOMPARE(r.controller.offset(), QPointF(50, 10));
        r.input._end(1, quarter + QPointF(50, 10));
        QVERIFY(r.sent.empty());
    }

    void dragModeHoldsTheLeftButton()
    {
        Rig r;
        r.input.setMode(TouchMode::drag);
        r.input._down(1, quarter);
        r.later(10);
        r.input._move(1, QPointF(300, 300));  // 50 px: down at the start, move here at once
        r.later(5);
        // Only 5 ms after the move that opened the drag, which therefore does not count for the
        // throttle.
        r.input._move(1, QPointF(310, 300));  // first throttled move goes out
        r.later(5);
        r.input._move(1, QPointF(320, 300));  // 5 ms later: dropped
        r.later(11);
        // 5 + 11 ms since 0.31 was sent. The dropped move in between did not restart the wait; if
        // it had, only 11 ms would have passed.
        r.input._move(1, QPointF(330, 300));  // 16 ms after the last sent one
        // No time has passed since the last move, but a release is never held back by the throttle
        // and carries its own position.
        r.input._end(1, QPointF(400, 300));
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "move 0.3 0.5", "move 0.31 0.5", "move 0.33 0.5",
                                         "up 0.4 0.5"}));
    }

    void secondFingerReleasesTheDragAtItsStart()
    {
        Rig r;
        r.input.setMode(TouchMode::drag);
        r.input._down(1, quarter);
        r.input._move(1, QPointF(300, 300));
        r.input._down(2, QPointF(600, 300));
        // The button goes up at 0.25, where the drag began, and not at 0.3, where the finger is.
        QCOMPARE(r.texts(), (QStringList{"down 0.25 0.5", "move 0.3 0.5", "up 0.25 0.5"}));
        QVERIFY(r.input.pinching());
        QVERIFY(!r.input.dragging());
        r.input._move(2, QPointF(700, 300));
        r.input._end(2, QPointF(700, 300));
        r.input._end(1, QPointF(300, 300));
        // The rest of the sequence belongs to the pinch, so neither the move nor the two lifts
        // send anything.
        QCOMPARE(r.sent.size(), std::size_t(3));
    }

    void cancelledDragIsReleased()
    {
        Rig r;
        r.input.setMode(TouchMode::drag);
        r.input._down(1, quarter);
        r.input._move(1, QPointF(300, 300));
        // Unlike a cancelled tap, a cancelled drag still sends its "up", at the position given
        // here, or the remote would keep the button held.
        r.input._end(1, QPointF(320, 300), true);
        QCOMPARE(r.texts().last(), QString("up 0.32 0.5"));
    }

    void scrollModeTurnsTheWheel_data()
    {
        QTest::addColumn<double>("firstMove");
        QTest::addColumn<double>("secondMove");
        QTest::addColumn<QStringList>("wheels");
        QTest::addColumn<double>("remainder");
        // A notch of 120 is sent per 30 px: 95 = 3 * 30 + 5 sends 360 and keeps 5, then 5 + 25 =
        // 30 sends 120 and keeps 0.
        QTest::newRow("95 down keeps 5, 25 more is a notch") << 95.0 << 25.0 << QStringList{"wheel 360", "wheel 120"} << 0.0;
        // The remainder keeps its sign: -65 sends -240 and leaves -5, and -4 more makes -9, still
        // short of a step.
        QTest::newRow("65 up") << -65.0 << -4.0 << QStringList{"wheel -240"} << -9.0;
        QTest::newRow("below a step") << 20.0 << 9.0 << QStringList{} << 29.0;
    }
    void scrollModeTurnsTheWheel()
    {
        QFETCH(double, firstMove);
        QFETCH(double, secondMove);
        QFETCH(QStringList, wheels);
        QFETCH(double, remainder);
        Rig r;
        r.input.setMode(TouchMode::scroll);
        const QPointF start(250, 300);
        r.input._down(1, start);
        r.input._move(1, start + QPointF(0, firstMove));
        r.input._move(1, start + QPointF(0, firstMove + secondMove));
        // Scrolling first moves the remote pointer to where the finger came down, so the wheel
        // acts on what is there. This happens even if no full step follows.
        QStringList expected{"move 0.25 0.5"};
        expected << wheels;
        QCOMPARE(r.texts(), expected);
        QCOMPARE(r.input.scrollRemainder(), remainder);
    }

    void modeIsReadAtEachMove()
    {
        Rig r;
        r.input._down(1, quarter);
        r.input._move(1, quarter + QPointF(0, 20));  // pan (nothing to pan at zoom 1)
        r.input.setMode(TouchMode::scroll);
        r.input._move(1, quarter + QPointF(0, 50));  // now scrolls by the 30 px step
        // Only the 30 px since the last event count, not the 20 panned before. No "move" goes out
        // either, since this touch had already started as a pan.
        QCOMPARE(r.texts(), QStringList{"wheel 120"});
    }

    // ---- pinch ----
    void pinch_data()
    {
        QTest::addColumn<double>("spreadTo");
        QTest::addColumn<double>("scale");
        QTest::newRow("100 to 200 doubles") << 200.0 << 2.0;
        // The spread asks for 10 times, and the scale is held between 1 and 8.
        QTest::newRow("100 to 1000 stops at 8") << 1000.0 << 8.0;
        QTest::newRow("100 to 50 stays at 1") << 50.0 << 1.0;
    }
    void pinch()
    {
        QFETCH(double, spreadTo);
        QFETCH(double, scale);
        Rig r;
        r.input._down(1, QPointF(450, 300));
        r.input._down(2, QPointF(550, 300));
        // The fingers move one event at a time, so the scale passes through a value in between:
        // for a spread of 200, 150 / 100 = 1.5 and then 2.
        r.input._move(1, QPointF(500 - spreadTo / 2, 300));
        r.input._move(2, QPointF(500 + spreadTo / 2, 300));
        QCOMPARE(r.controller.scale(), scale);
        r.input._end(1, QPointF(500 - spreadTo / 2, 300));
        r.input._end(2, QPointF(500 + spreadTo / 2, 300));
        // Long enough for a long press left over from the first finger to fire, so the check below
        // covers it as well as the taps.
        r.later(1000);
        QVERIFY(r.sent.empty());
    }

    void pinchZoomsAboutTheMidpoint()
    {
        Rig r;
        r.input._down(1, QPointF(300, 300));
        r.input._down(2, QPointF(400, 300));
        // Both fingers in one step would need two events; move one and check
        // that the layout point under the new midpoint did not move.
        const QPointF before = r.controller.toImagePoint(QPointF(375, 300));
        r.input._move(2, QPointF(450, 300));  // midpoint 350 -> 375, distance 100 -> 150
        QCOMPARE(r.controller.scale(), 1.5);
        // The zoom has to be about the new midpoint. About the old one, 350, the point shown at
        // 375 would become 350 + 25 / 1.5 = 366.7.
        const QPointF after = r.controller.toImagePoint(QPointF(375, 300));
        QVERIFY(qAbs(after.x() - before.x()) < 1e-9 && qAbs(after.y() - before.y()) < 1e-9);
    }

    void thirdFingerIsOnlyRecorded()
    {
        Rig r;
        r.input._down(1, QPointF(450, 300));
        r.input._down(2, QPointF(550, 300));
        r.input._down(3, QPointF(800, 500));
        r.input._move(3, QPointF(900, 100));
        QCOMPARE(r.input.pointerCount(), 3);
        // The pinch follows the first two fingers only, so moving the third leaves the scale
        // alone.
        QCOMPARE(r.controller.scale(), 1.0);
        // Lifting the second finger pinches on with the first and the third.
        r.input._end(2, QPointF(550, 300));
        r.input._move(3, QPointF(1000, 300));  // 100 -> 550 apart: zooms in
        QVERIFY(r.controller.scale() > 1.0);
        QVERIFY(r.sent.empty());
    }

    void liftingToOneFingerKeepsItInert()
    {
        Rig r;
        // At zoom 3 the image can pan, so a remaining finger that wrongly panned would change the
        // offset.
        r.controller.zoomAt(QPointF(500, 300), 3);
        r.input._down(1, QPointF(450, 300));
        r.input._down(2, QPointF(550, 300));
        r.input._end(2, QPointF(550, 300));
        const QPointF offset = r.controller.offset();
        r.input._move(1, QPointF(250, 200));
        // Beyond the 450 ms limit: the finger left over must not pan, long-press or, when lifted
        // below, tap.
        r.later(600);
        r.input._end(1, QPointF(250, 200));
        QCOMPARE(r.controller.offset(), offset);
        QVERIFY(r.sent.empty());
        QVERIFY(!r.input.pinching());
        // The next sequence starts afresh.
        r.tap(quarter);
        // Inertness ends with the last finger lifted; the new touch clicks as usual, one "down"
        // and one "up".
        QCOMPARE(r.sent.size(), std::size_t(2));
    }

    void unknownPointersAreIgnored()
    {
        Rig r;
        // Pointer 7 never came down, so its move and its end must neither send anything nor add it
        // to the recorded pointers.
        r.input._move(7, quarter);
        r.input._end(7, quarter);
        QVERIFY(r.sent.empty());
        QCOMPARE(r.input.pointerCount(), 0);
    }

    void disposeStopsTheLongPress()
    {
        Rig r;
        r.input._down(1, quarter);
        // The finger is still down with the long press pending. Disposing has to cancel that
        // timer, as the clock goes on running past 450 ms.
        r.input.dispose();
        r.later(1000);
        QVERIFY(r.sent.empty());
    }
};

// No window is opened, so a core application without the GUI is enough. The .moc include below is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPointerInput)
#include "test_pointer_input.moc"
