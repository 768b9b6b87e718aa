// relay-sim: the development relay server with simulated agents.
// Prints the ws:// address it listens on (one line on stdout), then serves
// until interrupted. `relay-sim --help` lists every option.

#include "jpeg_encoder.h"
#include "relay_sim.h"
#include "sim_desktop.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <ctime>

namespace {

// Returns 2 rather than exiting, so main can report a problem and leave with "return fail(...)".
// The text goes to stderr, because stdout is reserved for results: the address, the JSON dump or
// the benchmark figures.
int fail(const QString& text)
{
    std::fprintf(stderr, "relay-sim: %s\n", qPrintable(text));
    return 2;
}

// CPU time of this thread: on a shared, busy machine wall time mostly
// measures the other processes.
qint64 cpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // The seconds are widened to 64 bits before the multiplication. For example, 2 s and 5 ns
    // become 2000000005, while a 32-bit product would already overflow at 3 s.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A stopwatch over cpuNs(): start() stores a reading and nsecsElapsed() subtracts it from a new
// one. Reading does not stop or reset it. Both calls must come from the same thread, since the
// clock counts only the calling thread.
class CpuTimer {
public:
    void start() { _t = cpuNs(); }
    qint64 nsecsElapsed() const { return cpuNs() - _t; }

private:
    qint64 _t = 0;
};

// Measures the cost of one frame: a full repaint (something on the desktop
// changed), a pointer-only repaint (the common case while the mouse moves),
// and the encoding with TurboJPEG and, on the same frames, with Qt's writer,
// so that the figures also read as ratios on a busy machine.
int benchFrames(QSize size, int quality, int count)
{
    relaysim::SimDesktop desktop(size);
    relaysim::JpegEncoder encoder;
    QImage image;
    const QDateTime now = QDateTime::currentDateTime();
    qint64 fullNs = 0, pointerNs = 0, turboNs = 0, qtNs = 0, turboBytes = 0, qtBytes = 0;
    CpuTimer t;
    for (int i = 0; i < count; ++i) {
        // The input calls stay outside the timed stretches: they only set up which kind of repaint
        // the next render() has to do.
        desktop.text(QStringLiteral("a"));
        t.start();
        desktop.render(image, now);
        fullNs += t.nsecsElapsed();
        // The pointer sweeps across in steps of 0.01 at half height and starts again after 100
        // frames. Frame 250, for instance, gets x = 0.50 and 8250 as the last argument.
        desktop.pointer(QStringLiteral("move"), double(i % 100) / 100.0, 0.5, i * 33);
        t.start();
        desktop.render(image, now);
        pointerNs += t.nsecsElapsed();
        t.start();
        // The same encoder serves all frames, so its output buffer is allocated in the first round
        // and then reused. Both encoders get the image left by the pointer repaint, which makes
        // their times and sizes comparable.
        turboBytes += encoder.encode(image, quality).size();
        turboNs += t.nsecsElapsed();
        t.start();
        qtBytes += relaysim::JpegEncoder::encodeWithQt(image, quality).size();
        qtNs += t.nsecsElapsed();
    }
    // Turns a total into an average per frame: 300000000 ns over 100 frames print as 3.00 ms. It
    // divides by count, so count must be at least 1, which main checks before calling.
    const auto ms = [count](qint64 ns) { return double(ns) / 1e6 / count; };
    std::printf("CPU time per frame (this thread)\nframes %dx%d, quality %d, %d of each\n", size.width(), size.height(), quality, count);
    std::printf("draw, full repaint      %7.2f ms/frame\n", ms(fullNs));
    std::printf("draw, pointer moved     %7.2f ms/frame\n", ms(pointerNs));
    std::printf("encode, TurboJPEG       %7.2f ms/frame  %lld bytes\n", ms(turboNs), turboBytes / count);
    std::printf("encode, QImageWriter    %7.2f ms/frame  %lld bytes\n", ms(qtNs), qtBytes / count);
    // The floor of 1 ns keeps the division defined if the clock has not advanced between two
    // readings.
    std::printf("QImageWriter / TurboJPEG: %.2f\n", double(qtNs) / double(std::max<qint64>(1, turboNs)));
    // Encoding is counted on both sides because each kind of frame has to be encoded. With 1 ms
    // for a pointer repaint, 5 ms for a full one and 3 ms for encoding, the result is (1 + 3) / (5
    // + 3) = 0.50.
    std::printf("pointer frame (draw + TurboJPEG) / full repaint frame: %.2f\n",
                double(pointerNs + turboNs) / double(std::max<qint64>(1, fullNs + turboNs)));
    return 0;
}

}  // namespace

// Works in stages: the frame options are checked first because the benchmark and the snapshot need
// them, those two modes then return early, and only after that are the server options read. A bad
// --port therefore does not stop --snapshot.
int main(int argc, char** argv)
{
    // Drawing text needs a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the environment variable
    // has to be set before it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("relay-sim"));

    // Starts with the built-in defaults. Several options below take their default text from this
    // object, so --help shows the values that really apply.
    RelaySimOptions o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Development relay server with simulated agents for the technician's console.\n"
        "Listens on ws://127.0.0.1:8765 by default (wss:// with --tls-cert and --tls-key) and prints\n"
        "the address on stdout.\n"
        "Point the console's relay address at it and sign in with the credentials below.\n"
        "Example: relay-sim --port 9000 --user ana --password tajna --reply-delay 500"));
    parser.addHelpOption();
    const QCommandLineOption port({"p", "port"}, "TCP port to listen on (0 picks a free one).", "port", "8765");
    const QCommandLineOption bind("bind", "Address to listen on. Anything but loopback needs --password.", "address",
                                  "127.0.0.1");
    const QCommandLineOption user("user", "User name the console must sign in with.", "name", o.user);
    // Has no default value here, unlike --user. If it is left out, the password already in the
    // options stays in force.
    const QCommandLineOption password(
        "password", "Password the console must sign in with (or set RELAY_SIM_PASSWORD). Default: demo.", "password");
    const QCommandLineOption seed("seed", "Seed of the generated devices and history.", "n", QString::number(o.seed));
    const QCommandLineOption devices("devices", "Number of simulated agent computers.", "n", QString::number(o.devices));
    const QCommandLineOption announce("announce-version",
                                      "Announce this newer console version in \"authed\" (update notice).", "version");
    const QCommandLineOption downloads("downloads-path", "Path announced with --announce-version.", "path",
                                       o.downloadsPath);
    const QCommandLineOption tlsCert("tls-cert", "Serve wss:// with this PEM certificate (chain); needs --tls-key.",
                                     "file");
    const QCommandLineOption tlsKey("tls-key", "PEM private key of --tls-cert.", "file");
    const QCommandLineOption refuse("refuse-login", "Fault: refuse every sign-in as a wrong password.");
    const QCommandLineOption closeAfter("close-after", "Fault: close each connection N seconds after it opens.", "sec");
    const QCommandLineOption delay("reply-delay", "Fault: delay every answer by N milliseconds.", "ms");
    const QCommandLineOption drop("drop-replies", "Fault: never answer requests that carry \"reqId\".");
    const QCommandLineOption neverAck("never-ack", "Fault: agents never acknowledge uploaded data (\"file-ack\").");
    const QCommandLineOption neverOffer("never-offer", "Fault: agents never answer \"file-get\" with an offer.");
    const QCommandLineOption shortFile("short-file", "Fault: downloads end after half of the announced bytes.");
    const QCommandLineOption tooMuch("too-much-data", "Fault: downloads carry 1000 bytes more than announced.");
    const QCommandLineOption errorHalfway("error-halfway", "Fault: downloads stop halfway with \"file-error\".");
    const QCommandLineOption listingError("listing-error", "Fault: every folder listing answers with an error.");
    const QCommandLineOption slowLink("slow-link", "A link of this speed in both directions (e.g. 20 for 20 Mbit/s).",
                                      "mbit");
    const QCommandLineOption uploadDir("upload-dir", "Also write files uploaded to agents below this folder.", "dir");
    const QCommandLineOption frameSize("frame-size", "Size of the simulated screen.", "WxH", "1920x1080");
    const QCommandLineOption fps("fps", "Frames per second sent during a session.", "n", QString::number(o.fps));
    const QCommandLineOption quality("quality", "JPEG quality 1-100.", "n", QString::number(o.jpegQuality));
    const QCommandLineOption noFrames("no-frames", "Accept sessions but send no screen frames.");
    const QCommandLineOption snapshot("snapshot", "Write one frame of the simulated screen to FILE (JPEG), exit.", "file");
    const QCommandLineOption dump("dump", "Print the generated devices, sessions and events as JSON, exit.");
    const QCommandLineOption bench("bench-frames", "Measure drawing and encoding N frames, print the figures, exit.",
                                   "n");
    parser.addOptions({port, bind, tlsCert, tlsKey, user, password, seed, devices, announce, downloads, refuse, closeAfter,
                       delay, drop, neverAck, neverOffer, shortFile, tooMuch, errorHalfway, listingError, slowLink,
                       uploadDir, frameSize, fps, quality, noFrames, snapshot, dump, bench});
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below sees only options that were declared above.
    parser.process(app);

    // Shared by all intValue() calls, which only ever set it to false. Several numbers can thus be
    // read in a row and checked once, but the check must come before any of them is relied on,
    // since intValue() returns the bad number too.
    bool ok = true;
    const auto intValue = [&](const QCommandLineOption& opt, int lo, int hi) {
        bool good = false;
        const int v = parser.value(opt).toInt(&good);
        if (!good || v < lo || v > hi) ok = false;
        return v;
    };
    // Accepts only digits on both sides of a lowercase "x". A number too large for int is turned
    // into 0 by toInt() and then refused by the lower limit of 16.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(frameSize));
    if (!size.hasMatch()) return fail(QStringLiteral("--frame-size must look like 1920x1080"));
    o.frameWidth = size.captured(1).toInt();
    o.frameHeight = size.captured(2).toInt();
    if (o.frameWidth < 16 || o.frameHeight < 16 || o.frameWidth > 8192 || o.frameHeight > 8192)
        return fail(QStringLiteral("--frame-size out of range (16..8192)"));
    o.fps = intValue(fps, 1, 240);
    o.jpegQuality = intValue(quality, 1, 100);
    if (!ok) return fail(QStringLiteral("--fps must be 1..240 and --quality 1..100"));

    if (parser.isSet(bench)) {
        const int n = intValue(bench, 1, 100000);
        if (!ok) return fail(QStringLiteral("--bench-frames needs a count"));
        return benchFrames(QSize(o.frameWidth, o.frameHeight), o.jpegQuality, n);
    }

    if (parser.isSet(snapshot)) {
        relaysim::SimDesktop desktop(QSize(o.frameWidth, o.frameHeight));
        desktop.pointer(QStringLiteral("move"), 0.3, 0.45, 0);
        QImage image;
        desktop.render(image, QDateTime::currentDateTime());
        QFile out(parser.value(snapshot));
        // Opening comes first, so nothing is encoded for a file that cannot be written. The
        // comparison with 0 covers two failures: write() returns -1 on an error, and 0 when the
        // encoder returned an empty array.
        if (!out.open(QIODevice::WriteOnly) || out.write(relaysim::JpegEncoder().encode(image, o.jpegQuality)) <= 0)
            return fail(QStringLiteral("cannot write %1").arg(parser.value(snapshot)));
        return 0;
    }

    // The cast may cut an invalid number, for example 70000 to 4464, but ok is false by then and
    // main returns before the port is used. Port 0 is allowed and lets the system pick a free one.
    const quint16 listenPort = quint16(intValue(port, 0, 65535));
    o.devices = intValue(devices, 0, 100000);
    // Read only when given: these options have no default, and the empty text would count as an
    // invalid number.
    if (parser.isSet(closeAfter)) o.closeAfterSec = intValue(closeAfter, 0, 86400);
    if (parser.isSet(delay)) o.replyDelayMs = intValue(delay, 0, 600000);
    if (!ok) return fail(QStringLiteral("invalid number (see --help)"));
    // Read apart from intValue() because the seed may use the whole unsigned 64-bit range. The
    // call overwrites ok, which loses nothing since an earlier false has already led to a return.
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok) return fail(QStringLiteral("--seed must be a non-negative integer"));
    // Takes a literal IP address and does no name lookup. Text that cannot be parsed gives a null
    // address, which the next line refuses.
    o.bind = QHostAddress(parser.value(bind));
    if (o.bind.isNull()) return fail(QStringLiteral("--bind needs an IP address"));
    o.user = parser.value(user);
    // Records that a password was supplied, by option or environment, for the loopback check
    // below. If both are present, the option wins.
    const bool passwordGiven = parser.isSet(password) || qEnvironmentVariableIsSet("RELAY_SIM_PASSWORD");
    if (parser.isSet(password)) o.password = parser.value(password);
    else if (qEnvironmentVariableIsSet("RELAY_SIM_PASSWORD")) o.password = qEnvironmentVariable("RELAY_SIM_PASSWORD");
    // The built-in password is for loopback only: a simulator reachable from
    // the network must be given its own.
    if (!o.bind.isLoopback() && !passwordGiven)
        return fail(QStringLiteral("listening on %1 needs --password (the default one is for 127.0.0.1 only)")
                        .arg(o.bind.toString()));
    o.announceVersion = parser.value(announce);
    o.downloadsPath = parser.value(downloads);
    o.refuseLogin = parser.isSet(refuse);
    o.dropReplies = parser.isSet(drop);
    o.neverAck = parser.isSet(neverAck);
    o.neverOffer = parser.isSet(neverOffer);
    o.shortFile = parser.isSet(shortFile);
    o.tooMuchData = parser.isSet(tooMuch);
    o.errorHalfway = parser.isSet(errorHalfway);
    o.listingError = parser.isSet(listingError);
    o.uploadDir = parser.value(uploadDir);
    if (parser.isSet(slowLink)) {
        const int mbit = intValue(slowLink, 1, 10000);
        if (!ok) return fail(QStringLiteral("--slow-link needs a speed in Mbit/s (1..10000)"));
        // Computed in 64 bits: 20 becomes 20000000 bit/s, and the upper limit of 10000 gives
        // 10000000000, which does not fit in an int.
        o.linkBitsPerSec = qint64(mbit) * 1000 * 1000;
    }
    o.streamFrames = !parser.isSet(noFrames);

    if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    o.tlsCertFile = parser.value(tlsCert);
    o.tlsKeyFile = parser.value(tlsKey);

    // The options must be complete here: the simulator takes its own copy and generates its
    // devices and history in the constructor.
    RelaySim sim(o);
    // Needs the generated data but no server, so it runs before listen() and works even while the
    // port is in use.
    if (parser.isSet(dump)) {
        const RelaySim::Json all = {
            {"agents", sim.agentsJson()}, {"sessions", sim.sessionsJson()}, {"events", sim.eventsJson()}};
        std::printf("%s\n", all.dump(1).c_str());
        return 0;
    }
    QString listenError;
    if (!sim.listen(listenPort, &listenError))
        return fail(listenError);
    // Printed only once listening has succeeded, because with --port 0 the real port is not known
    // earlier.
    std::printf("%s\n", qPrintable(sim.url().toString()));
    // Stdout is usually block-buffered when it is a pipe, so without the flush a script waiting
    // for the address would get nothing while the server runs.
    std::fflush(stdout);
    std::fprintf(stderr, "relay-sim: %d devices, seed %llu, user \"%s\"; Ctrl+C stops it\n", o.devices,
                 static_cast<unsigned long long>(o.seed), qPrintable(o.user));
    // All connections, timers and frames are served from this event loop. The simulator is
    // declared after the application object and so is destroyed before it.
    return app.exec();
}
