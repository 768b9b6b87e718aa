// File transfers end to end, over loopback, through the relay simulator (on
// its own thread) and the console's RelayClient and transfer engine.
// One file, longer than most: every figure shares the same simulator, the
// same bare baseline and the same rounds, and reads best in one place.
//
//   transfer_bench [--mib N] [--rounds N] [--only download|upload] [--slow-mib N] [--rate MBIT]
//                  [--skip-fast] [--skip-slow] [--unpaced] [--bare-checks] [--marks]
//
// 1. Throughput: a download and an upload of N MiB (default 256), each as a
//    ratio to a bare loopback WebSocket moving the same bytes the same way (the
//    client on the UI thread, the server on another) in 64 KiB
//    messages in the same run; both files are checked by SHA-256. While each
//    transfer runs, a 1 ms timer on the UI thread records the longest gap
//    between its ticks (the longest stall of the UI thread); the bare runs
//    give the same figure for comparison. --unpaced uploads there without
//    the console's send budget. With --rounds N the bare and the console's
//    transfers take turns N times (bare download, download, bare upload,
//    upload, ...), so a change in the machine's load falls on both sides of
//    a ratio; each round's ratios are printed, then their medians.
//    With rounds, the CPU time each transfer took is printed too (the UI
//    thread's and all threads'), against the bare run's: unlike the wall
//    time it hardly depends on the machine's load. The test peer's thread
//    (the simulator, the bare server) is also given apart: the simulator
//    makes its file's bytes as it sends them, the bare server sends one
//    buffer again and again, so "all but the peer's thread" is the
//    console's own side (UI and disk threads) against the bare client. --only keeps one
//    direction (for profiling it alone). --bare-checks makes the bare
//    upload's receiver hash what it receives, as the simulator hashes an
//    upload to check it: the ratio then leaves out the test peer's check.
//    --marks prints the span of each transfer on CLOCK_MONOTONIC, for a
//    profile of the transfers alone (`perf record -k CLOCK_MONOTONIC`, then
//    `perf report --time` with the spans of the console's transfers).
// 2. Input under upload: the simulator behind a slow link (default 20 Mbit/s,
//    small receive buffers, so unsent bytes wait on the console's side, as on
//    a real uplink). A mouse move is sent every 50 ms: first on the idle link
//    (the baseline), then during an upload of --slow-mib MiB (default 8) with
//    the console's send budget and without it; each move's delay runs from
//    the console's send to the simulator reading it.
// 3. Floods (--skip-flood leaves them out): a burst of 2,000 offers of 1 KiB
//    from the remote user (each sent with its bytes and its end once
//    accepted) into the transfer engine with its transfers list, and a
//    20,000-entry listing into a pane. The messages reach the console in
//    turns of at most 64 KiB (one socket read each), one turn per pass of
//    its event loop, as the connection hands them on. Each is set against a
//    plain pass over the same data in the same run (the messages read, the
//    files written with QFile; the entries read into a vector): the UI
//    thread's worst stall (goal: 16 ms at most) and the CPU time against the
//    plain pass (goal: 3x at most). The listing's text is read before the
//    clock starts on both sides, as the connection reads a text that large
//    on its reading thread.

#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "files/pane_controller.h"
#include "files/transfers_model.h"
#include "relay/relay_client.h"
#include "relay/wire_json.h"
#include "relay_sim.h"
#include "sha256.h"
#include "files/upload_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;

QElapsedTimer& monotonic()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

// Runs this thread's event loop until `done` (looked at every 2 ms) or the limit.
bool runUntil(const std::function<bool()>& done, int limitMs)
{
    if (done())
        return true;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > limitMs)
            loop.quit();
    });
    look.start(2);
    loop.exec();
    return done();
}

// The longest gap between ticks of a 1 ms timer on this thread.
struct StallProbe {
    QTimer timer;
    qint64 last = 0, worstNs = 0;
    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = monotonic().nsecsElapsed();
            if (last)
                worstNs = std::max(worstNs, now - last);
            last = now;
        });
    }
    void start()
    {
        // From now: work done before the first tick counts as a stall too.
        last = monotonic().nsecsElapsed();
        worstNs = 0;
        timer.start();
    }
    double stopMs()
    {
        timer.stop();
        worstNs = std::max(worstNs, monotonic().nsecsElapsed() - last);  // the gap up to now
        return double(worstNs) / 1e6;
    }
};

// ---- the bare WebSocket baseline ------------------------------------------------------

// Moves `bytes` in 64 KiB messages (plus the 8 bytes a chunk header takes),
// keeping at most 2 MiB queued, and counts what arrives.
class BarePump : public QObject {
public:
    void send(QWebSocket* ws, qint64 bytes)
    {
        _out = ws;
        _bytes = bytes;
        connect(ws, &QWebSocket::bytesWritten, this, [this] { _pump(); });
        _pump();
    }
    // Counts what arrives; with `checks`, hashes it too.
    void count(QWebSocket* ws, bool checks = false)
    {
        connect(ws, &QWebSocket::binaryMessageReceived, this, [this, checks](const QByteArray& b) {
            if (checks)
                _hash.addData(QByteArrayView(b).sliced(8));
            received += b.size() - 8;
        });
    }
    std::atomic<qint64> received{0};

private:
    void _pump()
    {
        static const QByteArray payload(kChunk + 8, 'x');
        while (_sent < _bytes && _out->bytesToWrite() < 2 * kMiB) {
            _out->sendBinaryMessage(payload);
            _sent += kChunk;
        }
    }
    QWebSocket* _out = nullptr;
    qint64 _bytes = 0;
    qint64 _sent = 0;
    relaysim::Sha256 _hash;
};

// The server end: says "ready" to its first client, then sends (download)
// or receives (upload).
class BareServer : public BarePump {
public:
    quint16 listen(qint64 bytes, bool sends, bool checks)
    {
        _server = new QWebSocketServer(QStringLiteral("bare"), QWebSocketServer::NonSecureMode, this);
        _server->listen(QHostAddress::LocalHost, 0);
        connect(_server, &QWebSocketServer::newConnection, this, [this, bytes, sends, checks] {
            QWebSocket* ws = _server->nextPendingConnection();
            ws->setParent(this);
            ws->setMaxAllowedIncomingMessageSize(64 * kMiB);
            count(ws, checks);
            ws->sendTextMessage(QStringLiteral("ready"));
            if (sends)
                send(ws, bytes);
        });
        return _server->serverPort();
    }

private:
    QWebSocketServer* _server = nullptr;
};

// The client end: receives (download) or, once the server said "ready",
// sends (upload). Bytes a client sends before the server has its socket
// are not delivered, so the upload waits for that word as the console
// waits for the relay's replies.
class BareClient : public BarePump {
public:
    void open(quint16 port, qint64 bytes, bool sends)
    {
        _ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        _ws->setMaxAllowedIncomingMessageSize(64 * kMiB);
        count(_ws);
        connect(_ws, &QWebSocket::textMessageReceived, this, [this, bytes, sends](const QString&) {
            if (sends)
                send(_ws, bytes);
        });
        _ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }

private:
    QWebSocket* _ws = nullptr;
};

// Seconds to move `bytes` over a bare loopback WebSocket in 64 KiB messages,
// in the transfer's direction: the client (this thread) receives for a
// download and sends for an upload; the server is on `thread`.
double bareSeconds(QThread& thread, qint64 bytes, bool upload, bool checks)
{
    auto* server = new BareServer;
    auto* client = new BareClient;
    server->moveToThread(&thread);
    QElapsedTimer t;
    t.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(server, [&] { port = server->listen(bytes, !upload, upload && checks); }, Qt::BlockingQueuedConnection);
    client->open(port, bytes, upload);
    BarePump* receiver = upload ? static_cast<BarePump*>(server) : client;
    const bool ok = runUntil([&] { return receiver->received >= bytes; }, 600'000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    delete client;
    return ok ? seconds : -1;
}

// ---- the simulator on its own thread -------------------------------------------------

// The simulator lives on a thread of its own, made and destroyed there.
struct SimOnThread {
    explicit SimOnThread(const RelaySimOptions& opts)
    {
        thread.start();
        anchor = new QObject;
        anchor->moveToThread(&thread);
        QMetaObject::invokeMethod(anchor, [&] {
            sim = new RelaySim(opts);
            sim->listen(0);
            url = sim->url();
            // The device's agent must move files (version 1.1 and later).
            for (const auto& d : sim->agentsJson())
                if (d["online"] == true && d["busy"] == false
                    && QString::fromStdString(d["version"].get<std::string>()).startsWith("1.2")) {
                    device = QString::fromStdString(d["id"].get<std::string>());
                    break;
                }
            QObject::connect(sim, &RelaySim::messageReceived, sim, [this](const QString& type) {
                if (type == u"input") {
                    std::lock_guard lock(mutex);
                    inputArrivals.push_back(monotonic().nsecsElapsed());
                }
            }, Qt::DirectConnection);
        }, Qt::BlockingQueuedConnection);
    }
    ~SimOnThread()
    {
        QMetaObject::invokeMethod(anchor, [this] {
            delete sim;
            anchor->deleteLater();
        }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    template <typename F>
    auto call(F f)
    {
        decltype(f(*sim)) out{};
        QMetaObject::invokeMethod(anchor, [&] { out = f(*sim); }, Qt::BlockingQueuedConnection);
        return out;
    }
    std::vector<qint64> arrivals()
    {
        std::lock_guard lock(mutex);
        return inputArrivals;
    }

    QThread thread;
    QObject* anchor = nullptr;
    RelaySim* sim = nullptr;
    QUrl url;
    QString device;
    std::mutex mutex;
    std::vector<qint64> inputArrivals;
};

// Signs in and opens a session with the simulator's device; without
// `paced` the session's uploads go without the send budget. Says so when no
// session opens.
bool openSession(RelayClient& relay, const SimOnThread& s, bool paced)
{
    relay.connect(s.url.toString(), QStringLiteral("demo"), QStringLiteral("demo"));
    bool connected = false;
    if (runUntil([&] { return relay.state() == RelayState::authed; }, 10'000)) {
        const auto watch = QObject::connect(&relay, &RelayClient::sessionEvents, &relay,
                                            [&](SessionEvent e) { connected = e == SessionEvent::connected; });
        relay.connectToDevice(s.device);
        runUntil([&] { return connected; }, 10'000);
        QObject::disconnect(watch);
    }
    if (!connected) {
        std::printf("  no session with the simulator\n");
        return false;
    }
    if (!paced)
        relay.files().setPacer(nullptr);
    return true;
}

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    relaysim::Sha256 h;
    QByteArray block(4 * kMiB, Qt::Uninitialized);
    for (qint64 n; (n = f.read(block.data(), block.size())) > 0;)
        h.addData(QByteArrayView(block.constData(), n));
    return h.result();
}

bool writePattern(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(kMiB, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += block.size()) {
        for (qint64 i = 0; i < block.size(); ++i)
            block[i] = char(((at + i) * 2654435761u) >> 13);
        if (f.write(block.constData(), std::min<qint64>(block.size(), size - at)) < 0)
            return false;
    }
    return true;
}

// CPU seconds used so far by the calling thread and by the whole process
// (all threads: the UI thread, the simulator's or the bare server's, the
// disk's). Unlike the wall time, they hardly change with the machine's load.
// The test peer's thread (the simulator's or the bare server's), whose CPU
// time is also given apart: all threads but the peer's are the console's
// own side (UI thread, disk threads) or the bare client.
std::optional<clockid_t> g_peerClock;

struct CpuTimes {
    double thread = 0;
    double process = 0;
    double peer = 0;

    static CpuTimes now()
    {
        const auto seconds = [](clockid_t id) {
            timespec ts{};
            clock_gettime(id, &ts);
            return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
        };
        return {seconds(CLOCK_THREAD_CPUTIME_ID), seconds(CLOCK_PROCESS_CPUTIME_ID),
                g_peerClock ? seconds(*g_peerClock) : 0.0};
    }
    CpuTimes since(const CpuTimes& start) const
    {
        return {thread - start.thread, process - start.process, peer - start.peer};
    }
    double ownSide() const { return process - peer; }
};

// The CPU clock of the thread `context` lives on.
clockid_t cpuClockOf(QObject* context)
{
    clockid_t id{};
    QMetaObject::invokeMethod(context, [&] { pthread_getcpuclockid(pthread_self(), &id); }, Qt::BlockingQueuedConnection);
    return id;
}

// --marks: "mark <what> <start> <end>" in seconds of CLOCK_MONOTONIC.
bool g_marks = false;

double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void mark(const char* what, double start)
{
    if (g_marks)
        std::printf("mark %s %.6f %.6f\n", what, start, monotonicSeconds());
}

struct Timed {
    double seconds = -1;
    double stallMs = 0;
    bool intact = false;
    CpuTimes cpu;
};

Timed timeTransfer(const FileTransferPtr& t, StallProbe& probe, const std::function<bool()>& intact)
{
    QElapsedTimer clock;
    clock.start();
    probe.start();
    const CpuTimes cpu = CpuTimes::now();
    const double startedAt = monotonicSeconds();
    const bool ended = runUntil([&] { return !t->isActive(); }, 1'200'000);
    mark(t->direction == TransferDirection::upload ? "console-upload" : "console-download", startedAt);
    Timed out;
    out.cpu = CpuTimes::now().since(cpu);
    out.stallMs = probe.stopMs();
    out.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ended || t->status != TransferStatus::done) {
        std::printf("  transfer ended %d: %s\n", int(t->status), qPrintable(t->error.value_or(QString())));
        out.seconds = -1;
        return out;
    }
    out.intact = intact();
    return out;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Directions {
    bool down = true;
    bool up = true;
};

void throughput(qint64 mib, bool paced, int rounds, Directions dirs, bool bareChecks)
{
    const qint64 bytes = mib * kMiB;
    QTemporaryDir tmp;
    StallProbe probe;

    std::printf("throughput, %lld MiB each way (load average %s)\n", static_cast<long long>(mib),
                qPrintable(QString::fromLatin1([] {
                    QFile f("/proc/loadavg");
                    return f.open(QIODevice::ReadOnly) ? f.readAll().left(14) : QByteArray("?");
                }())));
    QThread bareThread;
    bareThread.start();
    QObject onBareThread;
    onBareThread.moveToThread(&bareThread);
    const clockid_t bareClock = cpuClockOf(&onBareThread);
    const auto bare = [&](bool upload, double& stallMs, CpuTimes& cpu) {
        g_peerClock = bareClock;
        probe.start();
        const CpuTimes start = CpuTimes::now();
        const double startedAt = monotonicSeconds();
        const double seconds = bareSeconds(bareThread, bytes, upload, bareChecks);
        mark(upload ? "bare-upload" : "bare-download", startedAt);
        cpu = CpuTimes::now().since(start);
        stallMs = probe.stopMs();
        return seconds;
    };

    const QString remote = QStringLiteral("C:\\Prenos\\bench.bin");
    SimOnThread s([] {
        RelaySimOptions o;
        o.streamFrames = false;
        return o;
    }());
    s.call([&](RelaySim& sim) {
        sim.addAgentFile(s.device, remote, bytes);
        return 0;
    });
    const clockid_t simClock = cpuClockOf(s.anchor);
    RelayClient relay;
    if (!openSession(relay, s, paced))
        return;
    QByteArray remoteSha, localSha;
    if (dirs.down)
        remoteSha = s.call([&](RelaySim& sim) { return sim.agentFileSha256(s.device, remote).value_or(QByteArray()); });
    const QString local = QDir(tmp.path()).filePath("otprema.bin");
    if (dirs.up) {
        writePattern(local, bytes);
        localSha = sha256Of(local);
    }

    const auto line = [&](const char* what, const Timed& t, double bare, double bareStall) {
        std::printf("  %-8s console %6.2f s (%6.1f MiB/s), bare WebSocket %6.2f s: ratio %.2f; %s; "
                    "longest UI stall %.1f ms (bare run %.1f ms)\n",
                    what, t.seconds, double(mib) / t.seconds, bare, bare / t.seconds,
                    t.intact ? "SHA-256 equal" : "CONTENT DIFFERS", t.stallMs, bareStall);
    };
    // With rounds, the CPU each side used: the UI thread's, and the whole
    // process's (on a machine with few cores, this is what bounds the speed).
    // Apart: the test peer's thread, and all the others (the console's own side).
    const auto cpuLine = [&](const Timed& t, const CpuTimes& bare) {
        std::printf("           CPU: console UI thread %.2f s, all threads %.2f s (peer %.2f s, own side %.2f s); bare "
                    "UI thread %.2f s, all threads %.2f s (peer %.2f s, own side %.2f s)\n",
                    t.cpu.thread, t.cpu.process, t.cpu.peer, t.cpu.ownSide(), bare.thread, bare.process, bare.peer,
                    bare.ownSide());
    };
    // Each round's figures of one direction, against its bare run.
    struct Figures {
        std::vector<double> ratios, cpu, uiCpu, ownCpu;
        void report(const char* what, const Timed& t, double bare, double bareStall, const CpuTimes& bareCpu,
                    int rounds, const std::function<void(const char*, const Timed&, double, double)>& line,
                    const std::function<void(const Timed&, const CpuTimes&)>& cpuLine)
        {
            line(what, t, bare, bareStall);
            ratios.push_back(t.seconds > 0 && t.intact ? bare / t.seconds : 0);
            if (rounds > 1) {
                cpuLine(t, bareCpu);
                cpu.push_back(t.cpu.process / bareCpu.process);
                uiCpu.push_back(t.cpu.thread / bareCpu.thread);
                ownCpu.push_back(t.cpu.ownSide() / bareCpu.ownSide());
            }
        }
    };
    Figures downFigures, upFigures;
    for (int round = 1; round <= rounds; ++round) {
        double bareDown = -1, bareUp = -1, bareDownStall = 0, bareUpStall = 0;
        CpuTimes bareDownCpu, bareUpCpu;
        Timed d, u;
        if (dirs.down) {
            bareDown = bare(false, bareDownStall, bareDownCpu);
            g_peerClock = simClock;
            const auto down = relay.files().download(RemoteEntry{"bench.bin", remote, false, "file", bytes, {}}, tmp.path());
            d = timeTransfer(down, probe, [&] { return down->localPath && sha256Of(*down->localPath) == remoteSha; });
            if (down->localPath)
                QFile::remove(*down->localPath);
        }
        if (dirs.up) {
            bareUp = bare(true, bareUpStall, bareUpCpu);
            g_peerClock = simClock;
            const auto up = relay.files().upload(UploadSource::fromPath(local).take(), QStringLiteral("C:\\Prenos"));
            u = timeTransfer(up, probe, [&] {
                return up->path && localSha == s.call([&](RelaySim& sim) {
                           return sim.agentFileSha256(s.device, *up->path).value_or(QByteArray());
                       });
            });
        }
        if (rounds == 1 && dirs.down && dirs.up)
            std::printf("  bare WebSocket: download %.2f s, upload %.2f s\n", bareDown, bareUp);
        else if (rounds == 1)
            std::printf("  bare WebSocket: %s %.2f s\n", dirs.down ? "download" : "upload", dirs.down ? bareDown : bareUp);
        else
            std::printf(" round %d\n", round);
        if (dirs.down)
            downFigures.report("download", d, bareDown, bareDownStall, bareDownCpu, rounds, line, cpuLine);
        if (dirs.up)
            upFigures.report("upload", u, bareUp, bareUpStall, bareUpCpu, rounds, line, cpuLine);
    }
    if (rounds > 1) {
        const auto list = [](const std::vector<double>& v) {
            QString out;
            for (double r : v)
                out += QString::asprintf(" %.2f", r);
            return out;
        };
        const auto summary = [&](const char* what, const Figures& f) {
            std::printf("  %-8s ratio median %.2f over %d rounds (%s); CPU against bare, median: all threads %.2fx, "
                        "UI thread %.2fx, all but the test peer's thread %.2fx\n",
                        what, median(f.ratios), rounds, qPrintable(list(f.ratios).trimmed()), median(f.cpu),
                        median(f.uiCpu), median(f.ownCpu));
        };
        if (dirs.down)
            summary("download", downFigures);
        if (dirs.up)
            summary("upload", upFigures);
    }
    g_peerClock.reset();
    QMetaObject::invokeMethod(&onBareThread, [&] { onBareThread.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    bareThread.quit();
    bareThread.wait();
    relay.dispose();
}

void inputUnderUpload(qint64 mib, int mbit, bool paced)
{
    QTemporaryDir tmp;
    RelaySimOptions o;
    o.streamFrames = false;
    o.linkBitsPerSec = qint64(mbit) * 1000 * 1000;
    SimOnThread s(o);
    RelayClient relay;
    if (!openSession(relay, s, paced))
        return;
    // No upload (mib 0): the idle link, for 3 s.
    FileTransferPtr t;
    if (mib > 0) {
        const QString local = QDir(tmp.path()).filePath("otprema.bin");
        writePattern(local, mib * kMiB);
        t = relay.files().upload(UploadSource::fromPath(local).take(), QStringLiteral("C:\\Prenos"));
    }
    const auto moving = [&] { return t ? t->isActive() : false; };
    std::vector<qint64> sentAt;
    QTimer mouse;
    int n = 0;
    QObject::connect(&mouse, &QTimer::timeout, [&] {
        if (t && t->status != TransferStatus::running)
            return;
        sentAt.push_back(monotonic().nsecsElapsed());
        relay.sendInput(Json{{"kind", "move"}, {"x", double(++n % 1000) / 1000.0}, {"y", 0.5}});
    });
    mouse.start(50);
    QElapsedTimer clock;
    clock.start();
    if (t)
        runUntil([&] { return !moving(); }, 1'200'000);
    else
        runUntil([&] { return clock.elapsed() >= 3000; }, 10'000);
    mouse.stop();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    runUntil([&] { return s.arrivals().size() >= sentAt.size(); }, 30'000);
    const std::vector<qint64> arrived = s.arrivals();
    std::vector<double> delays;
    for (size_t i = 0; i < std::min(sentAt.size(), arrived.size()); ++i)
        delays.push_back(double(arrived[i] - sentAt[i]) / 1e6);
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays.empty() ? -1.0 : delays[size_t(q * double(delays.size() - 1))]; };
    if (!t)
        std::printf("  idle link: %zu mouse moves: delay median %.1f ms, 90%% %.1f ms, max %.1f ms\n", delays.size(),
                    at(0.5), at(0.9), at(1.0));
    else
        std::printf("  %-7s upload %lld MiB in %.1f s (%.1f Mbit/s, %s); %zu of %zu mouse moves arrived: delay "
                    "median %.1f ms, 90%% %.1f ms, max %.1f ms\n",
                    paced ? "paced" : "unpaced", static_cast<long long>(mib), seconds,
                    double(mib * kMiB * 8) / seconds / 1e6, t->status == TransferStatus::done ? "done" : "FAILED",
                    delays.size(), sentAt.size(), at(0.5), at(0.9), at(1.0));
    relay.dispose();
}

// ---- floods -----------------------------------------------------------------------------

QString loadAverage()
{
    QFile f("/proc/loadavg");
    return QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readAll().left(14) : QByteArray("?"));
}

// The agent's side of the wire: messages wait here and reach the console in
// turns of at most 64 KiB, one turn per pass of the event loop.
struct TurnWire {
    struct Message {
        bool binary = false;
        QByteArray bytes;
    };
    std::deque<Message> queue;
    std::function<void(const Message&)> deliver;
    QTimer turn;
    static constexpr qint64 kTurnBytes = 64 * 1024;

    TurnWire()
    {
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [this] {
            qint64 budget = kTurnBytes;
            while (!queue.empty() && budget > 0) {
                const Message m = std::move(queue.front());
                queue.pop_front();
                budget -= m.bytes.size();
                deliver(m);
            }
            if (queue.empty())
                turn.stop();
        });
    }
    void push(bool binary, QByteArray bytes)
    {
        queue.push_back({binary, std::move(bytes)});
        if (!turn.isActive())
            turn.start();
    }
};

struct FloodRun {
    double seconds = -1;
    double stallMs = 0;
    CpuTimes cpu;
};

FloodRun measured(StallProbe& probe, const std::function<void()>& begin, const std::function<bool()>& done)
{
    FloodRun out;
    QElapsedTimer clock;
    clock.start();
    probe.start();
    const CpuTimes cpu = CpuTimes::now();
    begin();
    const bool ended = runUntil(done, 120'000);
    out.cpu = CpuTimes::now().since(cpu);
    out.stallMs = probe.stopMs();
    out.seconds = ended ? double(clock.nsecsElapsed()) / 1e9 : -1;
    return out;
}

constexpr int kFloodOffers = 2000;
constexpr qint64 kFloodFileSize = 1024;
constexpr int kListingEntries = 20000;

QByteArray offerText(int i)
{
    return wire::encodeBytes(Json{{"type", "file-offer"},
                                  {"tid", 100'000 + i},
                                  {"name", "slika " + std::to_string(i) + ".jpg"},
                                  {"size", kFloodFileSize},
                                  {"fromAgent", true}});
}

// What the agent sends once an offer is accepted: the bytes and the end.
void sendFile(TurnWire& wire, std::int64_t tid)
{
    wire.push(true, chunk::header(std::uint32_t(tid)) + QByteArray(kFloodFileSize, char(tid)));
    wire.push(false, wire::encodeBytes(Json{{"type", "file-end"}, {"tid", tid}}));
}

FloodRun offersThroughTheEngine(const QString& dir, StallProbe& probe)
{
    TurnWire wire;
    FileTransferManager files(
        [&](const Json& m) {
            if (m["type"] == "file-accept")
                sendFile(wire, m["tid"].get<std::int64_t>());
        },
        [](const QByteArray&) {}, [dir] { return dir; });
    TransfersModel model(&files, Clock::system());
    int ended = 0;
    QObject::connect(&files, &FileTransferManager::finished, [&](const FileTransferPtr& t) {
        if (t->status != TransferStatus::done)
            std::printf("  flood transfer ended %d: %s\n", int(t->status), qPrintable(t->error.value_or(QString())));
        ++ended;
    });
    wire.deliver = [&](const TurnWire::Message& m) {
        if (m.binary) {
            files.handleBinary(m.bytes);
        } else if (const auto json = wire::decodeObject(m.bytes)) {
            files.handleJson(*json);
        }
    };
    FloodRun run = measured(
        probe, [&] { for (int i = 0; i < kFloodOffers; ++i) wire.push(false, offerText(i)); },
        [&] { return ended == kFloodOffers; });
    if (model.rowCount() != kFloodOffers)
        std::printf("  transfers list: %d rows\n", model.rowCount());
    return run;
}

FloodRun offersPlain(const QString& dir, StallProbe& probe)
{
    TurnWire wire;
    std::map<std::int64_t, std::unique_ptr<QFile>> open;
    int ended = 0;
    wire.deliver = [&](const TurnWire::Message& m) {
        if (m.binary) {
            if (const auto tid = chunk::readHeader(m.bytes))
                if (const auto it = open.find(*tid); it != open.end())
                    it->second->write(m.bytes.constData() + chunk::kHeaderSize, m.bytes.size() - chunk::kHeaderSize);
            return;
        }
        const auto json = wire::decodeObject(m.bytes);
        if (!json)
            return;
        const std::int64_t tid = (*json)["tid"].get<std::int64_t>();
        if ((*json)["type"] == "file-offer") {
            auto file = std::make_unique<QFile>(QDir(dir).filePath(wire::toQString((*json)["name"])));
            file->open(QIODevice::WriteOnly);
            open[tid] = std::move(file);
            sendFile(wire, tid);
        } else if (const auto it = open.find(tid); it != open.end()) {
            it->second->close();
            open.erase(it);
            ++ended;
        }
    };
    return measured(
        probe, [&] { for (int i = 0; i < kFloodOffers; ++i) wire.push(false, offerText(i)); },
        [&] { return ended == kFloodOffers; });
}

Json bigListing(std::int64_t reqId)
{
    Json entries = Json::array();
    for (int i = 0; i < kListingEntries; ++i) {
        const std::string name = (i % 10 == 0 ? "Folder " : "Dokument ") + std::to_string(i) + (i % 10 ? ".docx" : "");
        Json e{{"name", name}, {"path", "C:\\Veliki\\" + name}, {"dir", i % 10 == 0}, {"kind", i % 10 == 0 ? "dir" : "file"}};
        if (i % 10)
            e["size"] = 1000 + i;
        entries.push_back(std::move(e));
    }
    return Json{{"type", "fs-list-result"}, {"reqId", reqId}, {"path", "C:\\Veliki"}, {"parent", "C:\\"},
                {"entries", std::move(entries)}};
}

FloodRun listingThroughThePane(StallProbe& probe)
{
    std::optional<std::int64_t> asked;
    FileTransferManager files(
        [&](const Json& m) {
            if (m["type"] == "fs-list")
                asked = m["reqId"].get<std::int64_t>();
        },
        [](const QByteArray&) {}, [] { return QString(); });
    PaneController pane(std::make_shared<RemoteBrowser>(files), false);
    files.handleJson(Json{{"type", "fs-list-result"}, {"reqId", *asked}, {"path", ""}, {"entries", Json::array()}});
    runUntil([&] { return !pane.loading(); }, 10'000);
    pane.open(QStringLiteral("C:\\Veliki"));
    // Read before the clock starts, as the connection reads it on its reading thread.
    const Json reply = bigListing(*asked);
    return measured(
        probe, [&] { files.handleJson(reply); },
        [&] { return !pane.loading() && pane.entries()->rowCount() == kListingEntries; });
}

FloodRun listingPlain(StallProbe& probe)
{
    const Json reply = bigListing(1);
    bool done = false;
    return measured(
        probe,
        [&] {
            std::vector<RemoteEntry> entries;
            entries.reserve(reply["entries"].size());
            for (const Json& e : reply["entries"])
                if (auto entry = RemoteEntry::fromJson(e))
                    entries.push_back(std::move(*entry));
            done = entries.size() == std::size_t(kListingEntries);
        },
        [&] { return done; });
}

void floods(int rounds)
{
    std::printf("floods (load average %s)\n", qPrintable(loadAverage()));
    StallProbe probe;
    std::vector<double> offerStall, offerPlainStall, offerCpu, offerUiCpu, listStall, listPlainStall, listCpu;
    for (int round = 1; round <= rounds; ++round) {
        QTemporaryDir tmp;
        const QString engineDir = QDir(tmp.path()).filePath(QStringLiteral("console"));
        const QString plainDir = QDir(tmp.path()).filePath(QStringLiteral("plain"));
        QDir().mkpath(engineDir);
        QDir().mkpath(plainDir);
        const FloodRun plain = offersPlain(plainDir, probe);
        const FloodRun console = offersThroughTheEngine(engineDir, probe);
        std::printf("  round %d: %d offers of 1 KiB: console %.2f s, UI stall max %.1f ms, CPU UI thread %.2f s, all "
                    "threads %.2f s; plain pass %.2f s, stall max %.1f ms, CPU %.2f s; CPU %.2fx the plain pass\n",
                    round, kFloodOffers, console.seconds, console.stallMs, console.cpu.thread, console.cpu.process,
                    plain.seconds, plain.stallMs, plain.cpu.process, console.cpu.process / plain.cpu.process);
        offerStall.push_back(console.stallMs);
        offerPlainStall.push_back(plain.stallMs);
        offerCpu.push_back(console.cpu.process / plain.cpu.process);
        offerUiCpu.push_back(console.cpu.thread / plain.cpu.thread);
        const FloodRun listPlain = listingPlain(probe);
        const FloodRun list = listingThroughThePane(probe);
        std::printf("  round %d: listing of %d entries: console %.3f s, UI stall max %.1f ms, CPU %.3f s; plain "
                    "pass %.3f s, stall max %.1f ms, CPU %.3f s; CPU %.2fx the plain pass\n",
                    round, kListingEntries, list.seconds, list.stallMs, list.cpu.process, listPlain.seconds,
                    listPlain.stallMs, listPlain.cpu.process, list.cpu.process / listPlain.cpu.process);
        listStall.push_back(list.stallMs);
        listPlainStall.push_back(listPlain.stallMs);
        listCpu.push_back(list.cpu.process / listPlain.cpu.process);
    }
    std::printf("  offers:  UI stall median %.1f ms (plain %.1f ms), CPU median %.2fx the plain pass (UI thread "
                "%.2fx) over %d rounds; goal: stall <= 16 ms, CPU <= 3x\n",
                median(offerStall), median(offerPlainStall), median(offerCpu), median(offerUiCpu), rounds);
    std::printf("  listing: UI stall median %.1f ms (plain %.1f ms), CPU median %.2fx the plain pass over %d rounds; "
                "goal: stall <= 16 ms, CPU <= 3x\n",
                median(listStall), median(listPlainStall), median(listCpu), rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"mib", "Size of the download and the upload.", "n", "256"});
    parser.addOption({"slow-mib", "Size of the upload on the slow link.", "n", "8"});
    parser.addOption({"rate", "Speed of the slow link, Mbit/s.", "n", "20"});
    parser.addOption({"skip-fast", "Skip the throughput part."});
    parser.addOption({"skip-slow", "Skip the slow-link part."});
    parser.addOption({"unpaced", "Upload without the send budget in the throughput part."});
    parser.addOption({"rounds", "Bare and console transfers taking turns this many times.", "n", "1"});
    parser.addOption({"only", "Only this direction in the throughput part.", "download|upload"});
    parser.addOption({"bare-checks", "The bare upload's receiver hashes what it receives, as the simulator does."});
    parser.addOption({"skip-flood", "Skip the floods (offers and a large listing)."});
    parser.addOption({"marks", "Print each transfer's span on CLOCK_MONOTONIC (for perf report --time)."});
    parser.process(app);
    g_marks = parser.isSet("marks");
    monotonic();

    Directions dirs;
    if (parser.isSet("only")) {
        const QString only = parser.value("only");
        if (only != u"download" && only != u"upload") {
            std::fprintf(stderr, "--only takes download or upload\n");
            return 2;
        }
        dirs.down = only == u"download";
        dirs.up = only == u"upload";
    }
    if (!parser.isSet("skip-fast"))
        throughput(parser.value("mib").toLongLong(), !parser.isSet("unpaced"), std::max(1, parser.value("rounds").toInt()),
                   dirs, parser.isSet("bare-checks"));
    if (!parser.isSet("skip-slow")) {
        const int rate = parser.value("rate").toInt();
        std::printf("input under upload, %d Mbit/s link\n", rate);
        inputUnderUpload(0, rate, true);
        inputUnderUpload(parser.value("slow-mib").toLongLong(), rate, true);
        inputUnderUpload(parser.value("slow-mib").toLongLong(), rate, false);
    }
    if (!parser.isSet("skip-flood"))
        floods(std::max(1, parser.value("rounds").toInt()));
    return 0;
}
