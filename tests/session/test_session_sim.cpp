// The session screen's model end to end against the relay simulator over a
// real loopback WebSocket: a session that connects and streams frames, a
// busy device, a device that leaves and a relay that drops the connection.
#include "session/session_screen.h"
#include "relay/relay_client.h"
#include "relay_sim.h"

#include <QImage>
#include <QtTest>

namespace {

constexpr int kWait = 10000;

// One simulator, one relay connection on a manual clock, signed in.
struct Session {
    ManualClock clock;
    RelaySim sim{[] {
        RelaySimOptions o;
        o.devices = 8;
        o.frameWidth = 320;
        o.frameHeight = 200;
        o.fps = 30;
        return o;
    }()};
    RelayClient relay{clock};
    std::unique_ptr<SessionScreenModel> model;

    bool signIn()
    {
        if (!sim.listen())
            return false;
        relay.connect(sim.url().toString(), QStringLiteral("demo"), QStringLiteral("demo"));
        return QTest::qWaitFor([&] { return relay.state() == RelayState::authed && !relay.devices().empty(); },
                               kWait);
    }

    // What the home shell's openSession does: connect, then push the page.
    void open(const QString& deviceId)
    {
        relay.connectToDevice(deviceId);
        const Device* device = relay.deviceById(deviceId);
        QVERIFY(device);
        model = std::make_unique<SessionScreenModel>(&relay, *device, clock);
        // Standing in for the remote screen view: every frame that decodes
        // is a picture shown, with the size it decoded to.
        QObject::connect(&relay, &RelayClient::frames, model.get(), [this](const QByteArray& bytes) {
            const QImage picture = QImage::fromData(bytes, "JPG");
            if (!picture.isNull())
                model->_onPictureShown(QSizeF(picture.size()));
        });
    }
};

}  // namespace

class SessionSimTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SessionScreenModel::_resetHintShownOnce(); }

    void connectedSessionShowsFramesAndFps()
    {
        Session s;
        QVERIFY(s.signIn());
        const QString id = s.sim.firstOnlineFreeDevice();
        QVERIFY(!id.isEmpty());
        s.open(id);
        QCOMPARE(s.model->state(), SessionScreenModel::ScreenState::connecting);

        QTRY_VERIFY_WITH_TIMEOUT(s.model->sessionConnected(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(s.model->hasFrame(), kWait);
        QCOMPARE(s.model->state(), SessionScreenModel::ScreenState::showing);
        QCOMPARE(s.model->imageSize(), QSizeF(320, 200));
        QVERIFY(s.model->live());

        // fps counts the pictures shown (here: every frame that decodes).
        QTRY_VERIFY_WITH_TIMEOUT(s.model->frameCount() >= 3, kWait);
        const int counted = s.model->frameCount();
        s.clock.advance(Millis(1000));
        QCOMPARE(s.model->fps(), counted);  // nothing runs between the read and the tick
        QVERIFY2(s.model->subtitle().endsWith(QStringLiteral("%1 fps").arg(s.model->fps())),
                 qPrintable(s.model->subtitle()));
        QCOMPARE(s.model->clockText(), QStringLiteral("00:00:01"));
    }

    void busyDeviceShowsTheRelaysRefusal()
    {
        Session s;
        QVERIFY(s.signIn());
        const QString id = s.sim.firstBusyDevice();
        QVERIFY(!id.isEmpty());
        s.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(s.model->ended(), kWait);
        QVERIFY2(s.model->endMessage().contains(QStringLiteral("zauzet")), qPrintable(s.model->endMessage()));
        QCOMPARE(s.model->endMessage(), s.relay.lastError().value_or(QString()));
        QVERIFY(!s.model->sessionConnected());
    }

    void deviceThatLeavesEndsTheSession()
    {
        Session s;
        QVERIFY(s.signIn());
        const QString id = s.sim.firstOnlineFreeDevice();
        s.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(s.model->hasFrame() && s.model->sessionConnected(), kWait);
        s.clock.advance(Millis(65'000));
        s.sim.setDeviceOnline(id, false);
        QTRY_VERIFY_WITH_TIMEOUT(s.model->ended(), kWait);
        QCOMPARE(s.model->endMessage(),
                 QStringLiteral("Uređaj je prekinuo vezu (ugašen, restartovan ili bez mreže)."));
        QCOMPARE(s.model->durationText(), QStringLiteral("Trajanje: 1 min"));
    }

    void lostRelayEndsTheSession()
    {
        Session s;
        QVERIFY(s.signIn());
        s.open(s.sim.firstOnlineFreeDevice());
        QTRY_VERIFY_WITH_TIMEOUT(s.model->sessionConnected(), kWait);
        s.sim.dropAllConnections();
        QTRY_VERIFY_WITH_TIMEOUT(s.model->ended(), kWait);
        QCOMPARE(s.model->endMessage(), QStringLiteral("Izgubljena veza sa serverom."));
    }
};

QTEST_MAIN(SessionSimTest)
#include "test_session_sim.moc"
