// Screen frames end to end: 1920x1080 JPEG frames at 60 fps into a
// RemoteScreenView on screen, against a bare TurboJPEG decode of the same
// frames measured in the same run. By default the frames come from the relay
// simulator (its agent's desktop) through RelayClient, the console's real
// path; `--source loopback` sends pre-encoded frames over a bare WebSocket.
// One file, longer than most: every figure shares one source, one window and
// the bare baseline of the same run.
//
//   frames_bench [--source sim|loopback|relay] [--seconds N] [--fps N] [--quality Q]
//                [--sizes 1920x1080,1600x900,1280x720,960x540,640x360 | --window WxH]
//                [--frames N --memory] [--list-devices N --list-hz N] [--screenshot FILE]
//                [--probe-ms N]
//
// Long sessions: `--source relay --window 1280x720 --frames 100000 --memory`
// streams pre-encoded frames through RelayClient (a tiny relay that signs in,
// lists one device and streams) and prints the resident memory at the first
// frame, after warm-up, in the middle and at the end. `--fps 0` sends
// unpaced, as fast as the console shows them: the sender stays at most two
// frames ahead of the pictures shown, so every frame takes the whole path
// (RelayClient, the view's mailbox, the decoder, the scene graph) and the
// run takes as long as the decoding, not half an hour. Load: `--list-devices
// 2000 --list-hz 10` makes the simulator push its whole list ten times a
// second while it streams.
//
// Without --window it runs once per drawn size (each in a process of its
// own, one after the other) and prints one table line per size; with
// --window it runs that one size and prints the details as well.
//
// Prints: frames shown per second, frames dropped (received but never put on
// screen), the longest UI-thread stall caused by a frame (receiving it plus
// putting its picture into the scene graph), the longest event-loop gap of
// any cause (rendering included), and the console's CPU per shown picture as
// a ratio to the bare full-size decode and to the reference: the same frames
// through the bare picture path (YUV decode, libyuv scale to the drawn size,
// conversion, one copy) in a loop. The sender runs on its own thread and its
// CPU time is not counted for the console.

#include "jpeg_encoder.h"
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "sim_desktop.h"
#include "relay/wire_json.h"
#include "session/remote_screen_view.h"
#include "session/screen_view_controller.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <turbojpeg.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QString loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

// Distinct frames of the simulated desktop: the pointer travels and the
// reader window scrolls, so consecutive frames differ as a live screen does.
std::vector<QByteArray> makeFrames(int count, int quality)
{
    relaysim::SimDesktop desktop(QSize(1920, 1080));
    relaysim::JpegEncoder encoder;
    QImage image;
    std::vector<QByteArray> frames;
    const QDateTime t0(QDate(2025, 3, 10), QTime(12, 0));
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        desktop.pointer("move", 0.5 + 0.35 * std::cos(a), 0.5 + 0.35 * std::sin(a), i * 16);
        if (i % 4 == 0)
            desktop.wheel(-120);
        desktop.render(image, t0.addSecs(i / 60));
        frames.push_back(encoder.encode(image, quality));
    }
    return frames;
}

struct Baseline {
    double fullCpuMs = 0;  // bare tjDecompress2 at full size, CPU ms a frame
    double halfCpuMs = 0;  // the same at 1/2 DCT scale
};

Baseline bareDecode(const std::vector<QByteArray>& frames, int rounds)
{
    tjhandle h = tjInitDecompress();
    QImage full(1920, 1080, QImage::Format_RGB32);
    QImage half(960, 540, QImage::Format_RGB32);
    auto run = [&](QImage& out) {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray& f : frames)
                tjDecompress2(h, reinterpret_cast<const unsigned char*>(f.constData()), f.size(), out.bits(),
                              out.width(), int(out.bytesPerLine()), out.height(), TJPF_BGRX, 0);
        return (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1000 / double(rounds * frames.size());
    };
    run(full);  // warm up
    Baseline b;
    b.fullCpuMs = run(full);
    b.halfCpuMs = run(half);
    tjDestroy(h);
    return b;
}

// The limit for a drawn size: the picture path done bare in a loop on the
// same frames. Decode to YUV planes at the DCT scale the view picks, scale
// the planes to the drawn size with libyuv (bilinear, as the view does),
// convert to BGRX, and copy the picture once (the scene graph's upload).
// CPU ms a frame. 4:2:0 frames only (what the agent and the simulator send).
double referencePipeline(const std::vector<QByteArray>& frames, int rounds, QSize drawn)
{
    tjhandle h = tjInitDecompress();
    const int d = jpegScaleDenominator(QSize(1920, 1080), QSizeF(drawn));
    const int w = (1920 + d - 1) / d, hgt = (1080 + d - 1) / d;
    const int cw = (w + 1) / 2, ch = (hgt + 1) / 2;
    std::vector<unsigned char> planes(std::size_t(w) * hgt + 2 * std::size_t(cw) * ch);
    unsigned char* src[3] = {planes.data(), planes.data() + std::size_t(w) * hgt,
                             planes.data() + std::size_t(w) * hgt + std::size_t(cw) * ch};
    int strides[3] = {w, cw, cw};
    const int dw = drawn.width(), dh = drawn.height(), dcw = (dw + 1) / 2, dch = (dh + 1) / 2;
    std::vector<unsigned char> scaled(std::size_t(dw) * dh + 2 * std::size_t(dcw) * dch);
    unsigned char* dst[3] = {scaled.data(), scaled.data() + std::size_t(dw) * dh,
                             scaled.data() + std::size_t(dw) * dh + std::size_t(dcw) * dch};
    QImage picture(drawn, QImage::Format_RGB32);
    QImage copy(drawn, QImage::Format_RGB32);
    auto run = [&] {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray& f : frames) {
                tjDecompressToYUVPlanes(h, reinterpret_cast<const unsigned char*>(f.constData()), f.size(), src, w,
                                        strides, hgt, 0);
                const unsigned char* y = src[0];
                const unsigned char* u = src[1];
                const unsigned char* v = src[2];
                int ys = w, cs = cw;
                if (w != dw || hgt != dh) {
                    libyuv::I420Scale(src[0], w, src[1], cw, src[2], cw, w, hgt, dst[0], dw, dst[1], dcw, dst[2],
                                      dcw, dw, dh, libyuv::kFilterBilinear);
                    y = dst[0], u = dst[1], v = dst[2], ys = dw, cs = dcw;
                }
                libyuv::J420ToARGB(y, ys, u, cs, v, cs, picture.bits(), int(picture.bytesPerLine()), dw, dh);
                std::memcpy(copy.bits(), picture.constBits(), std::size_t(picture.sizeInBytes()));
            }
        return (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1000 / double(rounds * frames.size());
    };
    run();  // warm up
    const double ms = run();
    tjDestroy(h);
    return ms;
}

// Sends the frames round and round at a fixed rate to whoever connects.
class FrameServer : public QObject {
public:
    // `relay`: speak just enough of the relay protocol for RelayClient
    // ("auth" -> "authed", "list" -> one device, "connect" -> "connected",
    // then stream); otherwise stream to whoever connects.
    FrameServer(std::vector<QByteArray> frames, int fps, qint64 total, bool relay)
        : _frames(std::move(frames)), _periodNs(fps > 0 ? 1e9 / fps : 0), _total(total), _relay(relay)
    {
    }

    quint16 listen()
    {
        _server = new QWebSocketServer("bench", QWebSocketServer::NonSecureMode, this);
        _server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(_server, &QWebSocketServer::newConnection, this, [this] {
            _peer = _server->nextPendingConnection();
            if (!_relay) {
                _startStream();
                return;
            }
            QObject::connect(_peer, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                const auto message = wire::decodeObject(text.toUtf8());
                const Json* type = message ? wire::member(*message, "type") : nullptr;
                if (!type || !type->is_string())
                    return;
                if (*type == "auth")
                    _peer->sendTextMessage(R"({"type":"authed"})");
                else if (*type == "list")
                    _peer->sendTextMessage(R"({"type":"list","agents":[{"id":"bench","name":"Bench"}]})");
                else if (*type == "connect" && !_timer) {
                    _peer->sendTextMessage(R"({"type":"connected"})");
                    _startStream();
                }
            });
        });
        return _server->serverPort();
    }

    double cpuSeconds() const { return _cpu; }
    // Unpaced: frames may be sent up to (not including) number `upTo`.
    void allow(qint64 upTo) { _allowed.store(upTo); }

private:
    void _startStream()
    {
        _clock.start();
        _timer = new QTimer(this);
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, this, [this] { _pump(); });
        _timer->start(1);
    }

    void _pump()
    {
        // A console that falls behind (a busy machine) makes frames wait here,
        // not pile up in this sender's socket buffer, which shares the
        // process (and its resident memory) with the console.
        while (_sent < _total && double(_clock.nsecsElapsed()) >= _sent * _periodNs
               && (_periodNs > 0 || _sent < _allowed.load()) && _peer->bytesToWrite() < kMaxBacklog) {
            _peer->sendBinaryMessage(_frames[std::size_t(_sent) % _frames.size()]);
            ++_sent;
        }
        _cpu = ::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (_sent >= _total) {
            _timer->stop();
            _peer->flush();
        }
    }

    std::vector<QByteArray> _frames;
    double _periodNs;
    static constexpr qint64 kMaxBacklog = 2 * 1024 * 1024;
    qint64 _total;
    bool _relay;
    qint64 _sent = 0;
    double _cpu = 0;
    std::atomic<qint64> _allowed{2};
    QWebSocketServer* _server = nullptr;
    QWebSocket* _peer = nullptr;
    QTimer* _timer = nullptr;
    QElapsedTimer _clock;
};

const char* const tableHeader =
    "drawn      picture          shown   dropped unreadable  UI thread worst: receive / picture sync "
    "(wall, own CPU)   console CPU a shown picture   bare decode   reference   console / reference\n";

// The table: this program once per drawn size, each in a fresh process.
int runTable(const QStringList& sizes, const QStringList& passOn)
{
    std::printf("%s", tableHeader);
    std::fflush(stdout);
    int failures = 0;
    for (const QString& size : sizes) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), passOn + QStringList{"--window", size, "--row-only"});
        run.waitForFinished(-1);
        bool printed = false;
        for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
            if (line.startsWith("row: ")) {
                std::printf("%s\n", line.mid(5).constData());
                printed = true;
            }
        }
        if (!printed) {
            std::printf("%-10s (no result, exit code %d)\n", qPrintable(size), run.exitCode());
            ++failures;
        }
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

// Resident memory of this process in KiB (VmRSS), 0 when unknown. Freed
// heap memory is handed back first: glibc keeps what a busy moment freed,
// and the figure is meant to be the memory in use, not its high-water mark.
qint64 residentKiB()
{
    malloc_trim(0);
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double threadCpuOf(QObject* objectInThread)
{
    double cpu = 0;
    QMetaObject::invokeMethod(objectInThread, [&] { cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID); },
                              Qt::BlockingQueuedConnection);
    return cpu;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"source", "sim: relay simulator + RelayClient; loopback: pre-encoded frames over a bare "
                                  "WebSocket; relay: pre-encoded frames through RelayClient.", "sim|loopback|relay", "sim"},
                       {"frames", "Frames to send (default: fps x seconds).", "n", "0"},
                       {"memory", "Print the resident memory at the start, after warm-up, in the middle and at the end."},
                       {"list-devices", "Simulator: devices in the list it pushes.", "n", "0"},
                       {"list-hz", "Simulator: list pushes a second while streaming.", "n", "0"},
                       {"seconds", "Streaming time.", "s", "10"},
                       {"fps", "Frame rate sent; 0: unpaced, as fast as the console shows them (with --frames).",
                        "n", "60"},
                       {"window", "One drawn size (the window) with details.", "WxH"},
                       {"sizes", "Drawn sizes of the table.", "list",
                        "1920x1080,1600x900,1280x720,960x540,640x360"},
                       {"row-only", "Print only the table line (used by the table)."},
                       {"screenshot", "With --window: save the window as shown at the end (PNG).", "file"},
                       {"quality", "JPEG quality.", "q", "75"},
                       {"probe-ms", "Period of the event-loop gap probe on the UI thread (0: none).", "ms", "1"},
                       {"distinct", "Distinct frames (loopback).", "n", "60"}});
    parser.process(app);
    if (!parser.isSet("window")) {
        const QStringList passOn{"--source", parser.value("source"), "--seconds", parser.value("seconds"),
                                 "--fps", parser.value("fps"), "--quality", parser.value("quality"),
                                 "--distinct", parser.value("distinct"), "--probe-ms", parser.value("probe-ms")};
        std::printf("frames_bench %s; platform %s, scene graph backend '%s'; load average %s\n",
                    qPrintable(passOn.join(' ')), qPrintable(QGuiApplication::platformName()),
                    qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND")), qPrintable(loadAverage()));
        return runTable(parser.value("sizes").split(','), passOn);
    }
    const bool rowOnly = parser.isSet("row-only");
    const QString source = parser.value("source");
    const bool viaSim = source == "sim";
    const bool viaRelay = viaSim || source == "relay";
    const int fps = parser.value("fps").toInt();
    const qint64 frameCount = parser.value("frames").toLongLong();
    const bool unpaced = fps <= 0;
    if (unpaced && (frameCount <= 0 || viaSim)) {
        std::printf("--fps 0 needs --frames and a pre-encoded source (loopback or relay)\n");
        return 2;
    }
    // Unpaced: a time limit only against a stall (at least 20 frames a second).
    const int seconds = unpaced ? int(std::max<qint64>(60, frameCount / 20))
        : frameCount > 0       ? int((frameCount + fps - 1) / fps)
                               : parser.value("seconds").toInt();
    const bool memory = parser.isSet("memory");
    const int listDevices = parser.value("list-devices").toInt();
    const int listHz = parser.value("list-hz").toInt();
    const int quality = parser.value("quality").toInt();
    const int probeMs = parser.value("probe-ms").toInt();
    const QStringList wh = parser.value("window").split('x');
    const QSize windowSize(wh.value(0).toInt(), wh.value(1).toInt());

    // The console side: a window with the view filling it.
    QQuickWindow window;
    window.resize(windowSize);
    ScreenViewController controller;
    auto* view = new RemoteScreenView(window.contentItem());
    view->setSize(windowSize);
    view->setController(&controller);
    view->setImageSize(QSizeF(1920, 1080));
    view->setInputSink([](const Json&) {});
    window.show();

    // The sending side, on its own thread.
    QThread senderThread;
    senderThread.start();
    QObject* sender = nullptr;
    RelayClient relay;
    QWebSocket socket;
    std::vector<QByteArray> sample;  // frames kept for the baseline decode
    if (viaSim) {
        RelaySimOptions opts;
        opts.fps = fps;
        opts.jpegQuality = quality;
        if (listDevices > 0)
            opts.devices = listDevices;
        QUrl url;
        QString device;
        // Made on its thread, so that every object it creates lives there too.
        RelaySim* sim = nullptr;
        QObject anchor;
        anchor.moveToThread(&senderThread);
        QMetaObject::invokeMethod(&anchor, [&] {
            sim = new RelaySim(opts);
            sim->listen(0);
            url = sim->url();
            device = sim->firstOnlineFreeDevice();
            if (listHz > 0) {
                // Another device goes on and off line: each change pushes the whole list.
                QString other;
                for (const QString& id : sim->deviceIds())
                    if (id != device)
                        other = id;
                auto* pusher = new QTimer(sim);
                QObject::connect(pusher, &QTimer::timeout, sim, [sim, other, online = false]() mutable {
                    sim->setDeviceOnline(other, online = !online);
                });
                pusher->start(1000 / listHz);
            }
            if (qEnvironmentVariableIsSet("FRAMES_BENCH_DEBUG"))
                std::printf("sim at %s, device %s\n", qPrintable(url.toString()), qPrintable(device));
        }, Qt::BlockingQueuedConnection);
        sender = sim;
        // Frames take the console's real path: RelayClient::frames into the view.
        view->setRelay(&relay);
        QObject::connect(&relay, &RelayClient::changed, &relay, [&relay, asked = false, device]() mutable {
            if (qEnvironmentVariableIsSet("FRAMES_BENCH_DEBUG"))
                std::printf("relay state %d %s\n", int(relay.state()), qPrintable(relay.lastErrorText()));
            if (!asked && relay.state() == RelayState::authed) {
                asked = true;
                // After the handler that announced the state has returned.
                QTimer::singleShot(0, &relay, [&relay, device] { relay.connectToDevice(device); });
            }
        });
        relay.connect(url.toString(), opts.user, opts.password);
    } else {
        std::printf("encoding %d distinct 1920x1080 frames...\n", parser.value("distinct").toInt());
        sample = makeFrames(parser.value("distinct").toInt(), quality);
        auto* server = new FrameServer(sample, fps, frameCount > 0 ? frameCount : qint64(fps) * seconds, viaRelay);
        server->moveToThread(&senderThread);
        quint16 port = 0;
        QMetaObject::invokeMethod(server, [&] { port = server->listen(); }, Qt::BlockingQueuedConnection);
        sender = server;
        if (unpaced)
            QObject::connect(view, &RemoteScreenView::pictureShown, view,
                             [server, view] { server->allow(view->picturesShown() + 2); });
        const QString url = QString("ws://127.0.0.1:%1").arg(port);
        if (viaRelay) {
            view->setRelay(&relay);
            QObject::connect(&relay, &RelayClient::changed, &relay, [&relay, asked = false]() mutable {
                if (!asked && relay.state() == RelayState::authed) {
                    asked = true;
                    QTimer::singleShot(0, &relay, [&relay] { relay.connectToDevice("bench"); });
                }
            });
            relay.connect(url, "bench", "bench");
        } else {
            socket.setMaxAllowedIncomingMessageSize(16 * 1024 * 1024);
            QObject::connect(&socket, &QWebSocket::binaryMessageReceived, view, &RemoteScreenView::showFrame);
            socket.open(QUrl(url));
        }
    }

    // UI-thread time spent on frames: receiving (the view's frame slot) and
    // the scene-graph sync that uploads a new picture. Wall time suffers from
    // the machine's load (other threads and processes preempt the UI thread);
    // the thread's own CPU time does not.
    double worstReceiveMs = 0, worstReceiveCpuMs = 0, worstSyncMs = 0, worstSyncCpuMs = 0;
    double worstRenderMs = 0, worstGapMs = 0;
    QElapsedTimer syncClock, renderClock;
    double syncCpu0 = 0;
    qint64 shownBeforeSync = 0;
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        syncClock.start();
        syncCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        shownBeforeSync = view->picturesShown();
    }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (view->picturesShown() != shownBeforeSync) {
            worstSyncMs = std::max(worstSyncMs, syncClock.nsecsElapsed() / 1e6);
            worstSyncCpuMs = std::max(worstSyncCpuMs, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - syncCpu0) * 1000);
        }
        renderClock.start();
    }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (renderClock.isValid())
            worstRenderMs = std::max(worstRenderMs, renderClock.nsecsElapsed() / 1e6);
    }, Qt::DirectConnection);

    // Event-loop gaps of any cause, seen by a probe timer (1 ms by default).
    // Its thousand wake-ups a second are the benchmark's, not the console's,
    // but land on the console's UI thread: `--probe-ms 0` leaves it out.
    QElapsedTimer probeClock;
    qint64 lastProbe = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.nsecsElapsed();
        if (lastProbe)
            worstGapMs = std::max(worstGapMs, (now - lastProbe) / 1e6 - 1);
        lastProbe = now;
    });

    // Slots run in connection order: `before` was connected ahead of the
    // view's own slot and `after` behind it, so together they bracket it.
    qint64 received = 0;
    const qint64 expected = frameCount > 0 ? frameCount : qint64(fps) * seconds;
    // Resident memory (KiB) at the first frame, after warm-up, in the middle and at the end.
    const qint64 warmUpAt = std::min<qint64>(std::max<qint64>(1000, expected / 50), expected);
    qint64 rssStart = 0, rssWarm = 0, rssMiddle = 0, rssEnd = 0;
    std::vector<qint64> rssTenths;  // at every tenth of the run
    QElapsedTimer streamClock, frameClock;
    double cpu0 = 0, senderCpu0 = 0, frameCpu0 = 0;
    qint64 shown0 = 0;
    auto before = [&](const QByteArray& jpeg) {
        if (received == 0) {
            streamClock.start();
            cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            senderCpu0 = threadCpuOf(sender);
            shown0 = view->picturesShown();
            probeClock.start();
            if (probeMs > 0)
                probe.start(probeMs);
        }
        ++received;
        if (memory) {
            if (received == 1)
                rssStart = residentKiB();
            if (received == warmUpAt)
                rssWarm = residentKiB();
            if (received == expected / 2)
                rssMiddle = residentKiB();
            if (received == expected)
                rssEnd = residentKiB();
            if (expected >= 10 && received % (expected / 10) == 0)
                rssTenths.push_back(residentKiB());
        }
        if (viaSim && received % 5 == 1 && sample.size() < 120)
            sample.push_back(jpeg);
        frameClock.start();
        frameCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    };
    auto after = [&] {
        worstReceiveCpuMs = std::max(worstReceiveCpuMs, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - frameCpu0) * 1000);
        worstReceiveMs = std::max(worstReceiveMs, frameClock.nsecsElapsed() / 1e6);
    };
    if (viaRelay) {
        // Re-made in this order: before, the view's slot, after.
        view->setRelay(nullptr);
        QObject::connect(&relay, &RelayClient::frames, &relay, before);
        view->setRelay(&relay);
        QObject::connect(&relay, &RelayClient::frames, &relay, after);
    } else {
        QObject::disconnect(&socket, &QWebSocket::binaryMessageReceived, view, &RemoteScreenView::showFrame);
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, before);
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, view, &RemoteScreenView::showFrame);
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, after);
    }

    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (received >= expected || (received > 0 && streamClock.elapsed() > seconds * 1000 + 500))
            app.quit();
    });
    watchdog.start(50);
    QTimer::singleShot((seconds + 20) * 1000, &app, &QGuiApplication::quit);
    app.exec();
    const double elapsed = streamClock.nsecsElapsed() / 1e9;
    if (parser.isSet("screenshot"))
        window.grabWindow().save(parser.value("screenshot"));
    const double senderCpu = threadCpuOf(sender) - senderCpu0;
    const double consoleCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - senderCpu;
    const qint64 shown = view->picturesShown() - shown0;
    const FrameStats st = view->frameStats();
    if (viaSim && qEnvironmentVariableIsSet("FRAMES_BENCH_DEBUG")) {
        auto* sim = static_cast<RelaySim*>(sender);
        QMetaObject::invokeMethod(sim, [sim] {
            for (const auto& m : sim->receivedMessages())
                std::printf("sim got %s\n", m.dump().c_str());
            std::printf("session device '%s'\n", qPrintable(sim->sessionDevice()));
        }, Qt::BlockingQueuedConnection);
    }
    if (memory && !rssEnd)
        rssEnd = residentKiB();
    if (viaRelay)
        relay.disconnect();
    QMetaObject::invokeMethod(sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
    senderThread.quit();
    senderThread.wait();

    if (sample.empty()) {
        std::printf("no frame arrived\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QByteArray& f : sample)
        bytes += f.size();
    const Baseline base = bareDecode(sample, viaSim ? 2 : 3);
    const QSize drawn = view->pictureTarget().size.isEmpty() ? windowSize : view->pictureTarget().size;
    const double reference = referencePipeline(sample, viaSim ? 2 : 3, drawn);
    const double cpuPerFrameMs = consoleCpu * 1000 / double(std::max<qint64>(received, 1));

    const double perPicture = consoleCpu * 1000 / double(std::max<qint64>(st.decoded, 1));
    const double workerPerPicture = st.workerCpuMs / double(std::max<qint64>(st.decoded, 1));
    // Dropped frames cost the receiving alone, so the cost of what the
    // technician sees is the CPU spent per picture shown.
    const double perShownMs = consoleCpu * 1000 / double(std::max<qint64>(shown, 1));
    const QString row = QString::asprintf(
        "%-10s %4dx%-4d 1/%d %5.1f fps %6lld %9lld    %6.2f / %5.2f ms, %6.2f / %5.2f ms     "
        "%6.2f ms = %5.2fx           %6.2f ms     %6.2f ms   %5.2fx",
        qPrintable(QStringLiteral("%1x%2").arg(windowSize.width()).arg(windowSize.height())),
        view->pictureSize().width(), view->pictureSize().height(), view->pictureDenominator(), shown / elapsed,
        (long long)(received - shown), (long long)st.failed, worstReceiveMs, worstReceiveCpuMs, worstSyncMs,
        worstSyncCpuMs, perShownMs, perShownMs / base.fullCpuMs, base.fullCpuMs, reference, perShownMs / reference);
    if (rowOnly) {
        std::printf("row: %s\n", qPrintable(row));
        return 0;
    }
    std::printf("\n%s%s\n", tableHeader, qPrintable(row));

    std::printf("\nsource %s; platform %s, scene graph backend '%s', window %dx%d, dpr %.2f, picture scale 1/%d, "
                "picture %dx%d\n",
                viaSim ? "relay simulator -> RelayClient" : viaRelay ? "pre-encoded frames -> RelayClient" : "loopback WebSocket",
                qPrintable(QGuiApplication::platformName()), qPrintable(QQuickWindow::sceneGraphBackend()),
                windowSize.width(), windowSize.height(), window.effectiveDevicePixelRatio(),
                view->pictureDenominator(), view->pictureSize().width(), view->pictureSize().height());
    std::printf("frames: %lld received in %.2f s (sent %s), average %lld KiB\n", (long long)received, elapsed,
                unpaced ? "unpaced" : qPrintable(QStringLiteral("at %1 fps").arg(fps)),
                (long long)(bytes / qint64(sample.size()) / 1024));
    std::printf("shown: %lld pictures, %.1f fps\n", (long long)shown, shown / elapsed);
    std::printf("dropped: %lld (decoder mailbox replaced %lld, decoded but superseded before a sync %lld, unreadable %lld)\n",
                (long long)(received - shown), (long long)st.dropped,
                (long long)(st.decoded - shown), (long long)st.failed);
    std::printf("UI thread per frame (wall / own CPU): worst receive %.2f / %.2f ms, worst picture sync %.2f / %.2f ms\n",
                worstReceiveMs, worstReceiveCpuMs, worstSyncMs, worstSyncCpuMs);
    std::printf("any cause: worst render %.2f ms, worst event-loop gap %s; load average %s\n", worstRenderMs,
                probeMs > 0 ? qPrintable(QString::asprintf("%.2f ms", worstGapMs)) : "not probed",
                qPrintable(loadAverage()));
    if (listHz > 0)
        std::printf("list load: %d devices pushed %d times a second\n", listDevices, listHz);
    if (memory) {
        const auto mib = [](qint64 kib) { return double(kib) / 1024; };
        std::printf("resident memory: first frame %.1f MiB, after %lld frames (warm-up) %.1f MiB, "
                    "middle %.1f MiB, end %.1f MiB; growth after warm-up %.1f MiB (end / warm-up %.3f)\n",
                    mib(rssStart), (long long)warmUpAt, mib(rssWarm), mib(rssMiddle), mib(rssEnd),
                    mib(rssEnd - rssWarm), double(rssEnd) / double(std::max<qint64>(rssWarm, 1)));
        std::printf("resident memory at each tenth of the run (MiB):");
        for (qint64 kib : rssTenths)
            std::printf(" %.1f", mib(kib));
        std::printf("\n");
    }
    std::printf("bare TurboJPEG decode: %.2f ms CPU a frame (1/2 scale: %.2f ms)\n", base.fullCpuMs, base.halfCpuMs);
    std::printf("reference (bare YUV decode at 1/%d, libyuv scale to %dx%d, convert, one copy): %.2f ms CPU a frame "
                "= %.2fx the bare decode\n",
                jpegScaleDenominator(QSize(1920, 1080), QSizeF(drawn)), drawn.width(), drawn.height(), reference,
                reference / base.fullCpuMs);
    std::printf("console CPU (whole process but the sender thread, %.2f s): %.2f ms a received frame = %.2fx the "
                "bare decode; %.2f ms a decoded picture = %.2fx\n",
                senderCpu, cpuPerFrameMs, cpuPerFrameMs / base.fullCpuMs, perPicture, perPicture / base.fullCpuMs);
    std::printf("decoder thread: %.2f ms CPU a picture = %.2fx the bare decode (room for %.0f pictures/s on a free core)\n",
                workerPerPicture, workerPerPicture / base.fullCpuMs, 1000 / workerPerPicture);
    return 0;
}
