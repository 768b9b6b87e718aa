// The session screen's state and texts, driven on a ManualClock: the frame
// header reader, the four states, the clock and fps, the end texts, the
// gesture hint once per run, the warning before leaving, transfer notices.
// Kept whole (it is long): every case shares one relay fixture and clock.
#include "files/file_transfer.h"
#include "session/session_screen.h"
#include "relay/relay_client.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The values are int because bytes above 127 would be a narrowing error in a list of signed char;
// the cast keeps the low 8 bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// FF D8, an APP0 segment of 16 (14 bytes of data), then a SOF0 segment for
// 1280 × 800 and a little more.
QByteArray jpeg1280x800()
{
    // The length 0x0010 counts its own two bytes, hence 14 bytes of data. The next marker
    // therefore sits at 2 + 2 + 16 = 20, the offset that the truncated and garbled frames below
    // rely on.
    QByteArray b = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10});
    b.append(QByteArray(14, 'J'));
    // After the length and the precision byte 08, height comes before width: 0x0320 = 800, then
    // 0x0500 = 1280.
    b.append(bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x03, 0x20, 0x05, 0x00, 0x03, 0x01, 0x22, 0x00}));
    return b;
}

// A start-of-frame segment (progressive, SOF2) for width × height, after a
// Huffman table segment that uses the same marker range.
QByteArray jpegAfterHuffman(int width, int height)
{
    // C4 lies among the C0 to CF markers but carries no picture size. A reader that took the whole
    // range as start of frame would read its size from the wrong bytes.
    QByteArray b = bytes({0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x05, 0x00, 0x00, 0x00});
    // Each dimension is split into high and low byte, so it must fit in 16 bits: 1080 is 04 38 and
    // 1920 is 07 80.
    b.append(bytes({0xFF, 0xC2, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03,
                    0x01, 0x22, 0x00}));
    return b;
}

// The client is the one field that varies, because the subtitle is built from it; an empty one
// leaves the subtitle with the fps alone.
Device device(const QString& client)
{
    Device d;
    d.id = QStringLiteral("dev-1");
    d.name = QStringLiteral("RACUNOVODSTVO-PC");
    d.displayName = QStringLiteral("Računovodstvo");
    d.client = client;
    d.version = QStringLiteral("2.4.0");
    return d;
}

// The transfer belongs to no relay until a test passes it to _insert. Fields not set here, such as
// error and localPath, keep their defaults.
FileTransferPtr transfer(TransferDirection direction, TransferStatus status, const QString& name)
{
    auto t = std::make_shared<FileTransfer>();
    t->direction = direction;
    t->status = status;
    t->name = name;
    return t;
}

// A relay connection that is never connected: the model's stream handlers are
// driven directly, and sendInput drops everything (no session, no socket).
struct Fixture {
    // The order of the members matters: the relay is built on the clock, and the model on both.
    // Destruction runs in reverse, so the model goes first while the objects it uses still exist.
    ManualClock clock;
    RelayClient relay{clock};
    // Held by pointer so that a test can destroy the model early and then look at the relay and
    // clock it leaves behind.
    std::unique_ptr<SessionScreenModel> model;

    explicit Fixture(const QString& client = QStringLiteral("Kalmeno d.o.o."), double width = 1360)
    {
        model = std::make_unique<SessionScreenModel>(&relay, device(client), clock);
        model->setWindowWidth(width);
    }
};

}  // namespace

// The cases call the model's underscored handlers directly, in the order a session would, and move
// time with the manual clock. Nothing here waits for real seconds or a real connection.
class SessionScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row. The hint flag is static and
    // outlives the models, so without this the outcome of the hint tests would depend on which
    // test ran earlier.
    void init() { SessionScreenModel::_resetHintShownOnce(); }

    void jpegSizeReadsTheFirstStartOfFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // A default QSizeF is (-1,-1) and so invalid, which lets one column stand for both a size
        // and the lack of one.
        QTest::addColumn<QSizeF>("size");  // invalid: none
        QTest::newRow("APP0 then SOF0") << jpeg1280x800() << QSizeF(1280, 800);
        QTest::newRow("Huffman table skipped") << jpegAfterHuffman(1920, 1080) << QSizeF(1920, 1080);
        QByteArray nearEnd = jpeg1280x800();
        // The nine bytes from FF C0 on already include both dimensions, but the reader asks for
        // ten from the marker, so the frame gives no size. The row after the next cut pins the
        // other side of that limit.
        nearEnd.truncate(20 + 9);  // the SOF starts 9 bytes before the end
        QTest::newRow("SOF fewer than 10 bytes before the end") << nearEnd << QSizeF();
        QByteArray exactly10 = jpeg1280x800();
        exactly10.truncate(20 + 10);
        QTest::newRow("SOF exactly 10 bytes before the end") << exactly10 << QSizeF(1280, 800);
        QTest::newRow("empty") << QByteArray() << QSizeF();
        QTest::newRow("three bytes") << bytes({0xFF, 0xD8, 0xFF}) << QSizeF();
        // The 8 signature bytes and 16 filler bytes make a buffer of 24, so it is the content and
        // not a tiny length that rules it out.
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n0123456789abcdef", 24) << QSizeF();
        QByteArray noMarker = jpeg1280x800();
        // Offset 20 is where the walk lands after the APP0 segment. The reader must give up there
        // rather than search on for an FF byte.
        noMarker[20] = 0x00;  // garbage where the next marker should be
        QTest::newRow("no marker where one belongs") << noMarker << QSizeF();
        // A segment length includes its own two bytes, so 0 is not valid and gives the walk no
        // step forward. The complete start of frame behind it, 32 × 16, must stay unread.
        QByteArray zeroLength = bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00});
        zeroLength.append(bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03}));
        QTest::newRow("zero-length segment ends the walk") << zeroLength << QSizeF();
    }
    void jpegSizeReadsTheFirstStartOfFrame()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QSizeF, size);
        const auto read = jpegSize(frame);
        // Presence is compared first, since QCOMPARE leaves the function on failure; the optional
        // is then read only when it holds a value.
        QCOMPARE(read.has_value(), size.isValid());
        if (read)
            QCOMPARE(*read, size);
    }

    void statesFollowTheirPrecedence()
    {
        // The events come in the order of a normal session, so each check shows one state taking
        // over from the one before: connecting, waiting, showing, ended.
        Fixture f;
        using S = SessionScreenModel::ScreenState;
        QCOMPARE(f.model->state(), S::connecting);
        QCOMPARE(f.model->waitingText(), QStringLiteral("Spajanje sa uređajem…"));
        QVERIFY(!f.model->live());

        f.model->_onSessionEvent(SessionEvent::connected);
        QCOMPARE(f.model->state(), S::waiting);
        QCOMPARE(f.model->waitingText(), QStringLiteral("Čekam sliku ekrana…"));
        QVERIFY(f.model->live());

        // Receiving bytes and showing a picture are two steps. _onFrame stores the data, and only
        // the report through _onPictureShown moves the state on to showing.
        f.model->_onFrame(jpeg1280x800());
        QCOMPARE(f.model->state(), S::waiting);  // not decoded yet
        f.model->_onPictureShown(QSizeF(1280, 800));
        QCOMPARE(f.model->state(), S::showing);
        QCOMPARE(f.model->imageSize(), QSizeF(1280, 800));

        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        // The end outranks a picture that is still held, so the state must be tested for ended
        // before showing.
        QCOMPARE(f.model->state(), S::ended);
        QVERIFY(!f.model->live());
        QVERIFY(f.model->hasFrame());  // the overlay covers the last picture
    }

    void framesBeforeConnectedShowAtOnceWithoutClockOrFps()
    {
        // With no client name the subtitle holds nothing but a possible fps part, so an empty
        // subtitle proves that no fps is given before the connection.
        Fixture f{QString()};
        f.model->_onFrame(jpeg1280x800());
        f.model->_onPictureShown(QSizeF(1280, 800));
        // A shown picture outranks the missing "connected" event, yet live stays false: the state
        // alone doesn't tell whether the session is connected.
        QCOMPARE(f.model->state(), SessionScreenModel::ScreenState::showing);
        QVERIFY(!f.model->live());
        QCOMPARE(f.model->subtitle(), QString());
        QCOMPARE(f.model->durationText(), QString());
    }

    // The size and "has a picture" come from the pictures shown: a damaged
    // frame whose header reads 1920 × 1080 but which never decodes changes
    // neither.
    void sizeComesFromTheLastPictureShown()
    {
        Fixture f;
        f.model->_onFrame(jpeg1280x800());
        f.model->_onPictureShown(QSizeF(1280, 800));
        QByteArray damaged = jpegAfterHuffman(1920, 1080);
        // The filler keeps the header readable while the rest is no picture data. No
        // _onPictureShown follows, which is how the test plays a failed decode.
        damaged.append(QByteArray(64, '\x5a'));
        f.model->_onFrame(damaged);
        // The raw frame is replaced at once, even by bytes that won't decode, so frame() and
        // imageSize() may describe different pictures.
        QCOMPARE(*f.model->frame(), damaged);
        QCOMPARE(f.model->imageSize(), QSizeF(1280, 800));
        f.model->_onFrame(QByteArray("not a jpeg at all"));
        QCOMPARE(f.model->imageSize(), QSizeF(1280, 800));
        f.model->_onPictureShown(QSizeF(1920, 1080));
        QCOMPARE(f.model->imageSize(), QSizeF(1920, 1080));
    }

    void imageSizeIsUnknownUntilAPictureTellsIt()
    {
        Fixture f;
        f.model->_onFrame(jpeg1280x800());  // a header, but no picture yet
        QVERIFY(!f.model->imageSize().isValid());
        QVERIFY(!f.model->hasFrame());
        // A shown picture of unknown size still counts as a picture. Code that needs the
        // dimensions must check imageSize() on its own and not rely on hasFrame().
        f.model->_onPictureShown(QSizeF());
        QVERIFY(f.model->hasFrame());
        QVERIFY(!f.model->imageSize().isValid());
    }

    void fpsCountsTheFramesOfTheLastSecond_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("with client") << "Kalmeno d.o.o." << QStringLiteral("Kalmeno d.o.o. · 3 fps");
        QTest::newRow("without client") << "" << QStringLiteral("3 fps");
    }
    void fpsCountsTheFramesOfTheLastSecond()
    {
        QFETCH(QString, client);
        QFETCH(QString, subtitle);
        Fixture f(client);
        QCOMPARE(f.model->subtitle(), client);  // no fps before "connected"
        f.model->_onSessionEvent(SessionEvent::connected);
        // The count rises with pictures shown, not with frames received: four frames arrive in
        // this second, three are shown, and the tick reports 3.
        for (int i = 0; i < 3; ++i) {
            f.model->_onFrame(jpeg1280x800());
            f.model->_onPictureShown();
        }
        f.model->_onFrame(QByteArray("\xff\xd8 damaged"));  // received, never shown
        QCOMPARE(f.model->fps(), 0);
        // The tick turns the running count into the fps value and sets the count back to 0. Until
        // then fps() keeps its old value, here 0 in spite of three pictures.
        f.clock.advance(Millis(1000));
        QCOMPARE(f.model->subtitle(), subtitle);
        QCOMPARE(f.model->frameCount(), 0);
        f.clock.advance(Millis(1000));  // a second without frames
        QCOMPARE(f.model->fps(), 0);
    }

    void clockStartsAtConnectedAndAdvancesWithTheTicks()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &SessionScreenModel::changed);
        // Five notifications in 5000 ms show a tick each second, already running before the
        // session is connected.
        f.clock.advance(Millis(5000));
        QCOMPARE(changed.count(), 5);  // one redraw per tick
        f.model->_onSessionEvent(SessionEvent::connected);
        QCOMPARE(f.model->clockText(), QStringLiteral("00:00:00"));
        // 3725 s is 1 × 3600 + 2 × 60 + 5. The five seconds before "connected" are not included.
        f.clock.advance(Millis(3725 * 1000));
        QCOMPARE(f.model->clockText(), QStringLiteral("01:02:05"));
    }

    void endTexts_data()
    {
        QTest::addColumn<SessionEvent>("event");
        QTest::addColumn<QString>("text");
        QTest::newRow("device left") << SessionEvent::deviceLeft
                                     << QStringLiteral("Uređaj je prekinuo vezu (ugašen, restartovan ili bez mreže).");
        // The event comes without an error text from the relay, so the model falls back to this
        // fixed sentence.
        QTest::newRow("refused without an error text") << SessionEvent::refused << QStringLiteral("Povezivanje odbijeno.");
        QTest::newRow("connection lost") << SessionEvent::connectionLost << QStringLiteral("Izgubljena veza sa serverom.");
    }
    void endTexts()
    {
        QFETCH(SessionEvent, event);
        QFETCH(QString, text);
        Fixture f;
        f.model->_onSessionEvent(event);
        QVERIFY(f.model->ended());
        QCOMPARE(f.model->endMessage(), text);
        QCOMPARE(f.model->durationText(), QString());  // never connected: no duration line
    }

    void laterEndReplacesEarlierAndConnectedDoesNotClearIt()
    {
        Fixture f;
        f.model->_onSessionEvent(SessionEvent::connected);
        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        f.model->_onSessionEvent(SessionEvent::connectionLost);
        QCOMPARE(f.model->endMessage(), QStringLiteral("Izgubljena veza sa serverom."));
        f.clock.advance(Millis(2000));
        // Two seconds had passed, so 00:00:00 shows that the event moved the start time. The end
        // message stays, because a late "connected" must not bring an ended session back to life.
        f.model->_onSessionEvent(SessionEvent::connected);  // restarts the clock only
        QVERIFY(f.model->ended());
        QCOMPARE(f.model->clockText(), QStringLiteral("00:00:00"));
    }

    // The overlay's duration stops when the session ends: ticks after the
    // drop and a later ending event leave it as it was.
    void endOverlayDurationIsFrozenAtTheEnd()
    {
        Fixture f;
        f.model->_onSessionEvent(SessionEvent::connected);
        f.clock.advance(Millis(59'000));
        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        QCOMPARE(f.model->durationText(), QStringLiteral("Trajanje: 59 s"));
        // The clock and the direct _tick both push time on, so ticks reach the model after the end
        // whether or not its own timer still runs.
        for (int i = 0; i < 30; ++i) {
            f.clock.advance(Millis(1000));
            f.model->_tick();
        }
        QCOMPARE(f.model->durationText(), QStringLiteral("Trajanje: 59 s"));
        // A second ending may replace the message, as an earlier test shows, but it must not take
        // a new end time: the session still lasted 59 s.
        f.model->_onSessionEvent(SessionEvent::connectionLost);
        f.clock.advance(Millis(5000));
        QCOMPARE(f.model->durationText(), QStringLiteral("Trajanje: 59 s"));
    }

    void whatTheLayoutShows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("endButton");
        QTest::addColumn<bool>("shortcutMenu");
        QTest::addColumn<bool>("touchBar");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<double>("drawerWidth");
        QTest::newRow("400") << 400.0 << "Kraj" << false << true << true << 368.0;
        // Below 460 the drawer takes 92 % of the window, and from 460 on a fixed 420. The two
        // rules don't meet: 459 gives 422.28, slightly more than 420, so this is not a plain
        // minimum of both.
        QTest::newRow("459") << 459.0 << "Kraj" << false << true << true << 459 * 0.92;
        QTest::newRow("460") << 460.0 << "Kraj" << false << true << true << 420.0;
        QTest::newRow("639") << 639.0 << "Kraj" << false << true << true << 420.0;
        // 640 itself belongs to the wider layout: the short button text and the touch bar give way
        // to the long text and the shortcut menu in the same step.
        QTest::newRow("640") << 640.0 << "Završi sesiju" << true << false << true << 420.0;
        QTest::newRow("800") << 800.0 << "Završi sesiju" << true << false << true << 420.0;
        QTest::newRow("999") << 999.0 << "Završi sesiju" << true << false << true << 420.0;
        // From 1000 on the drawer is no longer offered, while drawerWidth() still answers 420;
        // showDrawer() must be asked first.
        QTest::newRow("1000") << 1000.0 << "Završi sesiju" << true << false << false << 420.0;
    }
    void whatTheLayoutShows()
    {
        QFETCH(double, width);
        QFETCH(QString, endButton);
        QFETCH(bool, shortcutMenu);
        QFETCH(bool, touchBar);
        QFETCH(bool, drawer);
        QFETCH(double, drawerWidth);
        Fixture f(QString(), width);
        // The row describes a connected session; the same model is ended further down, where the
        // three optional parts must vanish whatever the width.
        f.model->_onSessionEvent(SessionEvent::connected);
        QCOMPARE(f.model->endButtonText(), endButton);
        QCOMPARE(f.model->showShortcutMenu(), shortcutMenu);
        QCOMPARE(f.model->showTouchBar(), touchBar);
        QCOMPARE(f.model->showDrawer(), drawer);
        QCOMPARE(f.model->drawerWidth(), drawerWidth);
        // Once ended only the end button remains.
        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        QVERIFY(!f.model->showShortcutMenu() && !f.model->showTouchBar() && !f.model->showDrawer());
        QCOMPARE(f.model->endButtonText(), endButton);
    }

    void filesOpenInTheDialogWhenWideElseInTheDrawer()
    {
        Fixture f(QString(), 1200);
        f.model->setWindowHeight(900);
        f.model->_onSessionEvent(SessionEvent::connected);
        QSignalSpy dialog(f.model.get(), &SessionScreenModel::filesDialogRequested);
        QSignalSpy drawer(f.model.get(), &SessionScreenModel::filesDrawerRequested);
        f.model->_toggleFiles();
        QCOMPARE(dialog.count(), 1);
        QCOMPARE(f.model->dialogWidth(), 1152.0);
        QCOMPARE(f.model->dialogHeight(), 800.0);
        // 800 lies below the limit of 1000, so the same call now asks for the drawer. The dialog
        // count staying at 1 shows that one press makes one request.
        f.model->setWindowWidth(800);
        f.model->_toggleFiles();
        QCOMPARE(drawer.count(), 1);
        QCOMPARE(dialog.count(), 1);
    }

    void hintOncePerRun()
    {
        {
            // The inner block destroys this model before the second is made, so what the second
            // sees can come only from the static flag.
            Fixture compact(QString(), 400);
            compact.model->_onSessionEvent(SessionEvent::connected);
            compact.model->_onFrame(jpeg1280x800());
            QVERIFY(compact.model->hintVisible());
            // The hint lasts 9 s from the first frame: still there at 8999 ms, gone at 9000.
            compact.clock.advance(Millis(8999));
            QVERIFY(compact.model->hintVisible());
            compact.clock.advance(Millis(1));
            QVERIFY(!compact.model->hintVisible());
        }
        Fixture second(QString(), 400);
        second.model->_onSessionEvent(SessionEvent::connected);
        second.model->_onFrame(jpeg1280x800());
        QVERIFY(!second.model->hintVisible());
        QVERIFY(!second.model->showHint());
    }

    void hintIsUsedUpUnseenWhenTheFirstFrameComesOnAWideWindow()
    {
        {
            Fixture wide(QString(), 1200);
            wide.model->_onSessionEvent(SessionEvent::connected);
            // The first frame on a live session spends the hint even at a width where it isn't
            // displayed. Narrowing the window later, or opening a compact one, won't bring it up.
            wide.model->_onFrame(jpeg1280x800());
            QVERIFY(!wide.model->hintVisible());
            QVERIFY(SessionScreenModel::hintShownOnce());
        }
        Fixture compact(QString(), 400);
        compact.model->_onSessionEvent(SessionEvent::connected);
        compact.model->_onFrame(jpeg1280x800());
        QVERIFY(!compact.model->hintVisible());
    }

    void hintNeedsALiveSession()
    {
        Fixture f(QString(), 400);
        // showHint() says the hint is due, and hintVisible() also requires a live session. A frame
        // that comes early thus prepares the hint, and "connected" reveals it.
        f.model->_onFrame(jpeg1280x800());  // before "connected"
        QVERIFY(f.model->showHint());
        QVERIFY(!f.model->hintVisible());
        f.model->_onSessionEvent(SessionEvent::connected);
        QVERIFY(f.model->hintVisible());
        f.model->_onSessionEvent(SessionEvent::connectionLost);
        QVERIFY(!f.model->hintVisible());
    }

    // The file button's badge: a burst of transfer changes in one turn
    // notifies once, in the next turn, and only when the count changed.
    void transferBadgeNotifiesOncePerTurn()
    {
        Fixture f;
        // Delivers whatever building the fixture may have queued, so that the spy attached next
        // counts the burst alone.
        QCoreApplication::sendPostedEvents();
        QSignalSpy changed(f.model.get(), &SessionScreenModel::changed);
        std::vector<FileTransferPtr> all;
        for (int i = 0; i < 500; ++i) {
            all.push_back(transfer(TransferDirection::download, TransferStatus::waiting, "a.txt"));
            f.relay.files()._insert(all.back());
        }
        QCOMPARE(changed.count(), 0);
        // Stands in for the next turn of the event loop. The 500 inserts have queued a single
        // notification, which is delivered here; the count of 0 before it shows that none went out
        // directly.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model->activeTransfers(), 500);
        // Changes that leave the count as it was notify nothing.
        for (const auto& t : all)
            f.relay.files()._setRunning(*t);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(changed.count(), 1);
        // Done and failed both leave the active count, 500 - 2 = 498, and two endings in one turn
        // again give one notification.
        f.relay.files()._finish(all[0], TransferStatus::done, std::nullopt);
        f.relay.files()._finish(all[1], TransferStatus::failed, QStringLiteral("x"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(f.model->activeTransfers(), 498);
    }

    void leaveWarnsWhileTransfersRun_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<QString>("text");
        // The noun follows the count, prenos for 1 and prenosa for 2 and 5; the rest of the
        // sentence is the same in each row.
        QTest::newRow("one") << 1 << QStringLiteral("Još traje 1 prenos. Ako završiš sesiju, biće prekinut.");
        QTest::newRow("two") << 2 << QStringLiteral("Još traje 2 prenosa. Ako završiš sesiju, biće prekinut.");
        QTest::newRow("five") << 5 << QStringLiteral("Još traje 5 prenosa. Ako završiš sesiju, biće prekinut.");
    }
    void leaveWarnsWhileTransfersRun()
    {
        QFETCH(int, running);
        QFETCH(QString, text);
        Fixture f;
        for (int i = 0; i < running; ++i)
            f.relay.files()._insert(transfer(TransferDirection::download, TransferStatus::running, "a.txt"));
        // A finished transfer stays in the list, so the count has to go by status and not by the
        // length of the list.
        f.relay.files()._insert(transfer(TransferDirection::upload, TransferStatus::done, "old.txt"));
        QSignalSpy ask(f.model.get(), &SessionScreenModel::leaveConfirmationRequested);
        QSignalSpy close(f.model.get(), &SessionScreenModel::closeRequested);
        QCOMPARE(f.model->activeTransfers(), running);
        // With transfers active, leaving is split in two: _leave fixes the text and asks, and
        // closing waits for _confirmLeave.
        f.model->_leave();
        QCOMPARE(ask.count(), 1);
        QCOMPARE(close.count(), 0);  // "Nastavi sesiju" or dismissing: nothing more happens
        QCOMPARE(f.model->leaveTitle(), QStringLiteral("Prenos fajlova je u toku"));
        QCOMPARE(f.model->leaveText(), text);
        // The count is the one at the press: a transfer starting while the
        // dialog is open does not change the text under the user's eyes.
        f.relay.files()._insert(transfer(TransferDirection::upload, TransferStatus::waiting, "late.txt"));
        QCOMPARE(f.model->leaveText(), text);
        // The confirmation closes without asking again, although one more transfer has started
        // since the question was put.
        f.model->_confirmLeave();  // "Završi ipak"
        QCOMPARE(close.count(), 1);
    }

    void leaveClosesAtOnceWithoutTransfersOrAfterTheEnd()
    {
        Fixture f;
        QSignalSpy ask(f.model.get(), &SessionScreenModel::leaveConfirmationRequested);
        QSignalSpy close(f.model.get(), &SessionScreenModel::closeRequested);
        // Nothing is active, so the close request goes out without a question. It is only a
        // signal: the model lives on and is used again below.
        f.model->_leave();
        QCOMPARE(close.count(), 1);
        f.relay.files()._insert(transfer(TransferDirection::upload, TransferStatus::waiting, "b.zip"));
        // The waiting transfer alone would bring up the question. Once the session has ended there
        // is nothing left to keep open, so _leave closes directly.
        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        f.model->_leave();
        QCOMPARE(close.count(), 2);
        QCOMPARE(ask.count(), 0);
    }

    void transferNoticeTexts_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fromAgent");
        QTest::addColumn<QString>("error");  // "-": none
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("text");  // empty: no notice
        QTest::addColumn<bool>("reveal");
        // The table carries both enums as int, and the test casts them back when it builds the
        // transfer.
        const int up = int(TransferDirection::upload), down = int(TransferDirection::download);
        const int done = int(TransferStatus::done), failed = int(TransferStatus::failed),
                  cancelled = int(TransferStatus::cancelled);
        QTest::newRow("upload done") << up << done << false << "-" << "" << "Poslato na udaljeni računar: a.txt" << false;
        // Two finished downloads differ only in fromAgent, which tells a file pushed by the remote
        // user from one fetched from here.
        QTest::newRow("sent by the remote user") << down << done << true << "-" << "/d/a.txt"
                                                 << "Korisnik ti je poslao fajl: a.txt" << true;
        QTest::newRow("download done") << down << done << false << "-" << "/d/a.txt" << "Preuzeto: a.txt" << true;
        // The reveal action depends on a local path and not on the direction alone: without a path
        // there is nothing to show, though the notice itself still appears.
        QTest::newRow("download without a local path") << down << done << false << "-" << "" << "Preuzeto: a.txt" << false;
        QTest::newRow("failed with error") << up << failed << false << "disk pun" << ""
                                           << "Prenos nije uspeo (a.txt): disk pun" << false;
        // A missing error leaves the text after the colon empty, so the sentence ends in a colon
        // and a space.
        QTest::newRow("failed without error") << down << failed << false << "-" << "" << "Prenos nije uspeo (a.txt): "
                                              << false;
        // Cancelling gives no notice even when an error text is set, so the status must be checked
        // before the error.
        QTest::newRow("cancelled") << down << cancelled << false << "otkazano" << "" << "" << false;
    }
    void transferNoticeTexts()
    {
        QFETCH(int, direction);
        QFETCH(int, status);
        QFETCH(bool, fromAgent);
        QFETCH(QString, error);
        QFETCH(QString, localPath);
        QFETCH(QString, text);
        QFETCH(bool, reveal);
        auto t = transfer(TransferDirection(direction), TransferStatus(status), QStringLiteral("a.txt"));
        t->fromAgent = fromAgent;
        // The dash keeps "no error" apart from a real text, so the field is left unset in those
        // rows instead of being given a string.
        if (error != "-")
            t->error = error;
        if (!localPath.isEmpty())
            t->localPath = localPath;

        Fixture f;
        f.model->_onTransferFinished(t);
        QCOMPARE(f.model->noticeVisible(), !text.isEmpty());
        QCOMPARE(f.model->noticeText(), text);
        QCOMPARE(f.model->noticeActionText(), reveal ? QStringLiteral("Prikaži") : QString());
        if (text.isEmpty())
            return;
        // A notice without an action goes away after 6 s. One that offers "Prikaži" has no such
        // limit, since the user would lose the way to the file.
        f.clock.advance(Millis(6000));
        QCOMPARE(f.model->noticeVisible(), reveal);  // "Prikaži" stays until used or dismissed
    }

    void newNoticeReplacesTheOneShown()
    {
        Fixture f;
        auto withPath = transfer(TransferDirection::download, TransferStatus::done, "a.txt");
        withPath->localPath = QStringLiteral("/d/a.txt");
        f.model->_onTransferFinished(withPath);
        // The first notice has an action and would stay. The second arrives at 5000 ms and gets
        // its own full 6 s, gone at exactly 6000 and not at what was left of an earlier period.
        f.clock.advance(Millis(5000));
        f.model->_onTransferFinished(transfer(TransferDirection::upload, TransferStatus::done, "b.txt"));
        QCOMPARE(f.model->noticeText(), QStringLiteral("Poslato na udaljeni računar: b.txt"));
        f.clock.advance(Millis(5999));
        QVERIFY(f.model->noticeVisible());
        f.clock.advance(Millis(1));
        QVERIFY(!f.model->noticeVisible());
    }

    void noNoticesOnceTheSessionEnded()
    {
        Fixture f;
        f.model->_onTransferFinished(transfer(TransferDirection::upload, TransferStatus::failed, "a.txt"));
        QVERIFY(f.model->noticeVisible());  // before the end: reported like any failure
        // Clears the first notice, so that the check at the end can't be met or spoiled by one
        // that was already showing.
        f.model->dismissNotice();
        f.model->_onSessionEvent(SessionEvent::deviceLeft);
        f.model->_onTransferFinished(transfer(TransferDirection::upload, TransferStatus::failed, "b.txt"));
        QVERIFY(!f.model->noticeVisible());
    }

    void finishedTransfersArriveThroughTheEngine()
    {
        Fixture f;
        auto t = transfer(TransferDirection::download, TransferStatus::running, "c.pdf");
        f.relay.files()._insert(t);
        f.relay.files()._finish(t, TransferStatus::failed, QStringLiteral("veza prekinuta"));
        // QTRY_VERIFY runs the event loop while it waits, so the test holds whether the engine
        // reports the end at once or in a later turn.
        QTRY_VERIFY(f.model->noticeVisible());
        QCOMPARE(f.model->noticeText(), QStringLiteral("Prenos nije uspeo (c.pdf): veza prekinuta"));
    }

    void modeChangeShowsItsDescription()
    {
        Fixture f;
        QSignalSpy snack(f.model.get(), &SessionScreenModel::snack);
        QCOMPARE(f.model->mode(), TouchMode::pan);
        f.model->_setMode(int(TouchMode::drag));
        QCOMPARE(f.model->mode(), TouchMode::drag);
        QCOMPARE(snack.count(), 1);
        // The message is built from the mode's name, a colon and its description.
        QCOMPARE(snack[0][0].toString(),
                 QStringLiteral("Prevlačenje: Prevuci prstom da prevlačiš sa pritisnutim levim tasterom: prozore, "
                                "selekciju, fajlove."));
        // The slot takes a plain int, so a value outside the enum can reach it. It must be ignored
        // whole: neither the mode nor the message may change.
        f.model->_setMode(7);  // not a mode
        QCOMPARE(f.model->mode(), TouchMode::drag);
        QCOMPARE(snack.count(), 1);
    }

    void softKeyboardFieldIsResetAfterEachChange()
    {
        Fixture f;
        QSignalSpy reset(f.model.get(), &SessionScreenModel::kbResetRequested);
        // The field always starts from the sentinel text, and what is typed shows up as the
        // difference from it. After a change the field must be put back, or the next difference
        // would include the old one.
        f.model->_onKbChanged(f.model->sentinel() + "ab");
        QCOMPARE(reset.count(), 1);
        // Equal to the sentinel means nothing was typed. This is also the text the field has after
        // a reset, so asking for another one here could go round in a loop.
        f.model->_onKbChanged(f.model->sentinel());
        QCOMPARE(reset.count(), 1);
        // An empty field means the sentinel itself was deleted. That is a change like typing, so
        // the field needs its sentinel again.
        f.model->_onKbChanged(QString());
        QCOMPARE(reset.count(), 2);
    }

    void shortcutGivesTheViewFocusBack()
    {
        Fixture f;
        QSignalSpy focus(f.model.get(), &SessionScreenModel::viewFocusRequested);
        f.model->_onShortcut(QStringLiteral("winr"));
        // Focus is asked for even though the keys themselves go nowhere without a session, so the
        // request doesn't depend on the sending.
        QCOMPARE(focus.count(), 1);
        QCOMPARE(f.model->shortcutMenuItems().size(), 7);
    }

    void subscriptionsEndWithTheModel()
    {
        // disconnect(sender, signal, nullptr, nullptr) drops every listener
        // of that stream and says whether there was one.
        const auto listened = [](RelayClient& relay) {
            const bool frames = QObject::disconnect(&relay, &RelayClient::frames, nullptr, nullptr);
            const bool events = QObject::disconnect(&relay, &RelayClient::sessionEvents, nullptr, nullptr);
            const bool finished =
                QObject::disconnect(&relay.files(), &FileTransferManager::finished, nullptr, nullptr);
            return QList<bool>{frames, events, finished};
        };
        {
            // A living model must give three times true. Without this half, a probe that always
            // said false would let the second half pass.
            Fixture alive;
            QCOMPARE(listened(alive.relay), (QList<bool>{true, true, true}));
        }
        Fixture f;
        // This is the reset of the unique_ptr, which destroys the model while its relay and clock
        // stay alive.
        f.model.reset();
        // The relay's streams no longer reach the (gone) model, and it left no timer behind.
        QCOMPARE(listened(f.relay), (QList<bool>{false, false, false}));
        // Two tick periods pass after the model is gone. A repeating timer left behind would fire
        // into a destroyed object here, or still be pending below.
        f.clock.advance(Millis(2000));
        QCOMPARE(f.clock.pendingTimers(), 0);
    }
};

// The cases need an application object for posted events and for QTRY_VERIFY; QTEST_MAIN creates
// one to suit the Qt modules the test is built with.
QTEST_MAIN(SessionScreenTest)
#include "test_session_screen.moc"
