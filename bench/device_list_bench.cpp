// The device list at fleet scale: 1,000, 10,000 and 50,000 devices. For each
// size, on the UI thread:
//   - refresh   : the 20 s redraw with nothing changed (the same list again),
//   - push 1 %  : a pushed list in which 1 % of the devices changed (online
//                 state, note, last seen),
//   - keystroke : one character typed into the search ("r", "ra", … "racunar 12"
//                 and back), the worst keystroke reported as well,
// first for the rows model alone and then with the real devices page on an
// offscreen window (its ListView laid out after each change: polish), each as
// milliseconds and as a ratio to one plain pass over the devices measured in
// the same run. Reading the pushed list off the wire (JSON to Device records,
// done by the connection before the page sees it) is reported beside them,
// and the memory the records and the rows take per device.
//
// Then the page left alone after a push of 10,000 devices (process CPU and
// frames, against the same page idle with a short list), and the time from
// start to the first frame of the page with the largest size, against an
// empty window: split into reading the list (which the app does on its
// reading thread) and making the page up to its first frame.
//
//   device_list_bench [sizes…]        e.g. device_list_bench 1000 10000 50000
#include "app_start.h"
#include "relay/records.h"
#include "devices/device_rows.h"
#include "devices/devices_view.h"
#include "relay/relay_client.h"
#include "relay/web_socket.h"
#include "relay/wire_json.h"
#include "relay/ws_frames.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

const char* const kClients[] = {"Apoteka Zdravlje", "Pekara Žito", "Auto servis Brzi", "Opština Centar",
                                "Knjižara Slovo", "Hotel Dunav", "Stomatolog Osmeh", "Škola Vuk"};
const char* const kNotes[] = {"", "", "", "prizemlje", "kasa 2", "računovodstvo", "server u ormanu"};

// One device as the relay sends it: the fields of a real list.
Json deviceJson(int i, QRandomGenerator& rng, bool online)
{
    const std::string n = std::to_string(i);
    Json d{{"id", "ag-" + std::to_string(100000 + i)},
           {"name", "RACUNAR-" + n},
           {"client", i % 9 == 0 ? std::string() : std::string(kClients[i % 8]) + " " + std::to_string(i % 97)},
           {"note", kNotes[rng.bounded(7)]},
           {"online", online},
           {"version", "1.2.1"},
           {"os", "Windows 11 Pro"},
           {"user", "korisnik" + n},
           {"machine", "DESKTOP-" + n},
           {"ip", "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "."
                      + std::to_string(i % 256)},
           {"firstSeen", "2024-01-02T08:00:00Z"},
           {"lastSeen", "2025-03-10T10:" + std::to_string(10 + rng.bounded(49)) + ":00Z"}};
    if (online)
        d["onlineSince"] = "2025-03-10T0" + std::to_string(rng.bounded(9)) + ":15:00Z";
    if (i % 50 == 1) {
        d["busy"] = true;
        d["technician"] = "marko";
        d["sessionStart"] = "2025-03-10T10:40:00Z";
    }
    return d;
}

struct Fleet {
    Json list;  // {"type":"list","agents":[…]}
    QByteArray text;
};

Fleet makeFleet(int n, QRandomGenerator& rng, const std::vector<bool>& online)
{
    Json agents = Json::array();
    for (int i = 0; i < n; ++i)
        agents.push_back(deviceJson(i, rng, online[std::size_t(i)]));
    Fleet f;
    f.list = Json{{"type", "list"}, {"agents", std::move(agents)}};
    f.text = QByteArray::fromStdString(f.list.dump());
    return f;
}

// What the connection does with a "list" text: decode, then read each record
// (with the times the previous list held, when `times` is given).
std::vector<Device> readList(const QByteArray& text, LocalTimeMemo* times = nullptr)
{
    std::vector<Device> out;
    const auto message = wire::decodeObject(text);
    const Json* agents = message ? wire::member(*message, "agents") : nullptr;
    if (!agents)
        return out;
    out.reserve(agents->size());
    if (times)
        times->beginList();
    for (const Json& a : *agents) {
        if (auto d = Device::fromJson(a, nullptr, times))
            out.push_back(std::move(*d));
    }
    return out;
}

// CPU time of the calling thread: what the UI thread itself spent, not the
// time it waited for the reading thread.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Timing {
    double median = 0;
    double worst = 0;
};

Timing time(int repeats, const std::function<void(int)>& prepare, const std::function<void()>& work)
{
    std::vector<double> all;
    for (int r = 0; r < repeats; ++r) {
        if (prepare)
            prepare(r);
        const auto t0 = std::chrono::steady_clock::now();
        work();
        all.push_back(ms(std::chrono::steady_clock::now() - t0));
    }
    std::sort(all.begin(), all.end());
    return {all[all.size() / 2], all.back()};
}

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The search typed one character at a time, then erased.
QStringList keystrokes()
{
    const QString word = QStringLiteral("racunar-12");
    QStringList out;
    for (int i = 1; i <= word.size(); ++i)
        out << word.left(i);
    for (int i = word.size() - 1; i >= 0; --i)
        out << word.left(i);
    return out;
}

void line(const char* what, Timing t, double baseline)
{
    std::printf("  %-34s %9.3f ms  (%7.1f x plain pass)   worst %8.3f ms\n", what, t.median, t.median / baseline,
                t.worst);
}

// The devices page on an offscreen window, fed through a connection whose
// lists the benchmark hands over as the relay would.
class PageOnScreen {
public:
    explicit PageOnScreen(RelayClient& relay)
    {
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&_engine);
        component.setData("import QtQuick\nimport Remote\nDevicesPage { width: 1360; height: 760 }\n", QUrl());
        QVariantMap props{{QStringLiteral("relay"), QVariant::fromValue(&relay)}};
        _page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(props));
        if (!_page) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        _window.resize(1360, 760);
        _page->setParentItem(_window.contentItem());
        QObject::connect(&_window, &QQuickWindow::frameSwapped, &_window, [this] { ++_frames; });
        _window.show();
        layout();
        _model = _page->property("model_").value<QObject*>();
    }
    ~PageOnScreen() { delete _page; }

    // The view's own work after a change: layout, delegates made or reused.
    void layout()
    {
        _page->ensurePolished();
        QCoreApplication::processEvents();
    }
    QObject* model() const { return _model; }
    QQuickItem* page() const { return _page; }
    QQuickWindow& window() { return _window; }
    // Frames drawn so far.
    int frames() const { return _frames; }

private:
    QQmlEngine _engine;
    QQuickWindow _window;
    QQuickItem* _page = nullptr;
    QObject* _model = nullptr;
    int _frames = 0;
};

// CPU time of the whole process: the software renderer draws on the UI
// thread, the reading threads read.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page left alone: CPU (ms a second) and frames a second over `ms`,
// after `settleMs` (the scroll bar fades out 2.7 s after a scroll).
struct Idle {
    double cpuMsPerS = 0;
    double framesPerS = 0;
};
Idle idle(PageOnScreen& screen, int settleMs, int ms)
{
    runEventLoop(settleMs);
    const int frames0 = screen.frames();
    const double cpu0 = processCpuMs();
    runEventLoop(ms);
    return {(processCpuMs() - cpu0) * 1000.0 / ms, (screen.frames() - frames0) * 1000.0 / ms};
}

// What a technician with a big fleet meets, the page on screen: a short list
// scrolled to its end, then 10,000 devices pushed; CPU and frames of the page
// left alone afterwards, against the same page left alone with the short
// list (the baseline, measured in the same round). Then the time from the
// start to the first frame of the page with `firstPaintSize` devices against
// that of an empty window, in the same run.
void runIdleAndFirstPaint(int bigSize, int firstPaintSize)
{
    QRandomGenerator rng(99);
    auto fleetOf = [&](int n) {
        std::vector<bool> online(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            online[std::size_t(i)] = rng.bounded(100) < 65;
        return makeFleet(n, rng, online);
    };
    const Fleet shortList = fleetOf(40);
    const Fleet bigList = fleetOf(bigSize);

    std::printf("\nidle page after a push of %d devices (process CPU, ms a second; frames a second):\n", bigSize);
    {
        ManualClock clock(kNow);
        RelayClient relay(clock);
        relay._takeList(shortList.list);
        PageOnScreen screen(relay);
        constexpr int kRounds = 3;
        std::vector<double> baseCpu, baseFrames, bigCpu, bigFrames;
        for (int r = 0; r < kRounds; ++r) {
            relay._takeList(shortList.list);
            screen.layout();
            QMetaObject::invokeMethod(screen.page(), "positionViewAtEnd");
            const Idle before = idle(screen, 3200, 2000);
            relay._takeList(bigList.list);
            screen.layout();
            const Idle after = idle(screen, 3200, 2000);
            baseCpu.push_back(before.cpuMsPerS);
            baseFrames.push_back(before.framesPerS);
            bigCpu.push_back(after.cpuMsPerS);
            bigFrames.push_back(after.framesPerS);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("  short list, scrolled to its end (baseline) %8.2f ms/s  %6.1f frames/s\n", median(baseCpu),
                    median(baseFrames));
        std::printf("  after the push of %-6d                   %8.2f ms/s  %6.1f frames/s  (%.2f x baseline CPU)\n",
                    bigSize, median(bigCpu), median(bigFrames),
                    median(baseCpu) > 0 ? median(bigCpu) / median(baseCpu) : 0.0);
    }

    std::printf("\nstart to the first frame drawn (ms, median of 3):\n");
    std::vector<double> empty, page, listRead, pageMade, listReadCpu, pageMadeCpu;
    for (int r = 0; r < 3; ++r) {
        {
            const auto t0 = std::chrono::steady_clock::now();
            QQuickWindow window;
            window.resize(1360, 760);
            int frames = 0;
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
            window.show();
            while (frames == 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            empty.push_back(ms(std::chrono::steady_clock::now() - t0));
        }
        {
            const Fleet fleet = fleetOf(firstPaintSize);
            ManualClock clock(kNow);
            RelayClient relay(clock);
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = threadCpuMs();
            // The list as it comes off the wire, read (in the app: on the
            // reading thread), then the page made and shown.
            relay._takeList(*wire::decodeObject(fleet.text));
            const auto t1 = std::chrono::steady_clock::now();
            const double cpu1 = threadCpuMs();
            PageOnScreen screen(relay);
            while (screen.frames() == 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto t2 = std::chrono::steady_clock::now();
            page.push_back(ms(t2 - t0));
            listRead.push_back(ms(t1 - t0));
            pageMade.push_back(ms(t2 - t1));
            listReadCpu.push_back(cpu1 - cpu0);
            pageMadeCpu.push_back(threadCpuMs() - cpu1);
        }
    }
    for (auto* v : {&empty, &page, &listRead, &pageMade, &listReadCpu, &pageMadeCpu})
        std::sort(v->begin(), v->end());
    std::printf("  empty window                               %8.2f ms\n", empty[1]);
    std::printf("  devices page with %-6d devices            %8.2f ms  (%.1f x the empty window)\n", firstPaintSize,
                page[1], page[1] / empty[1]);
    std::printf("    of which: list read (the app reads it on its reading thread)  %8.2f ms  (UI CPU %.2f ms)\n",
                listRead[1], listReadCpu[1]);
    std::printf("    of which: page made + first frame (UI thread)                  %8.2f ms  (UI CPU %.2f ms, "
                "%.1f x the empty window)\n",
                pageMade[1], pageMadeCpu[1], pageMade[1] / empty[1]);
}

void runSize(int n)
{
    QRandomGenerator rng(1234 + quint32(n));
    std::vector<bool> online(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        online[std::size_t(i)] = rng.bounded(100) < 65;
    const Fleet fleet = makeFleet(n, rng, online);

    const std::size_t heap0 = heapInUse();
    std::vector<Device> devices = readList(fleet.text);
    const std::size_t heap1 = heapInUse();

    // Baseline: one plain pass over the devices (what any page must at least do).
    std::size_t sink = 0;
    const Timing plain = time(21, nullptr, [&] {
        for (const Device& d : devices)
            sink += std::size_t(d.title().size()) + (d.online ? 1 : 0);
    });
    const double base = plain.median;

    // The 1 % push: other devices change online state, notes and last seen.
    const int changes = std::max(1, n / 100);
    std::vector<std::vector<Device>> pushes;
    // Each push's "lastSeen" texts, formatted only where a time changed
    // (formatting a local time stats the zone file each time).
    std::vector<std::vector<std::string>> seenTexts;
    for (int p = 0; p < 12; ++p) {
        std::vector<Device> next = p == 0 ? devices : pushes.back();
        std::vector<std::string> seen;
        if (p == 0) {
            for (const Json& a : fleet.list["agents"])
                seen.push_back(a["lastSeen"].get<std::string>());
        } else {
            seen = seenTexts.back();
        }
        for (int c = 0; c < changes; ++c) {
            const std::size_t i = std::size_t(rng.bounded(n));
            Device& d = next[i];
            switch (rng.bounded(3)) {
            case 0: d.online = !d.online; break;
            case 1: d.note = QStringLiteral("promena %1").arg(p); break;
            default:
                d.lastSeen = kNow.addSecs(-qint64(rng.bounded(3600)));
                seen[i] = RelayClient::_isoUtc(*d.lastSeen).toStdString();
                break;
            }
        }
        pushes.push_back(std::move(next));
        seenTexts.push_back(std::move(seen));
    }

    std::printf("\n%d devices (plain pass %.3f ms)\n", n, base);
    line("read the pushed list (wire)", time(5, nullptr, [&] { sink += readList(fleet.text).size(); }), base);
    {
        LocalTimeMemo times;
        readList(fleet.text, &times);
        line("read it again, times known", time(5, nullptr, [&] { sink += readList(fleet.text, &times).size(); }),
             base);
    }
    // Where reading goes: the JSON parse, the records from parsed JSON, and
    // within the records the times (text to local time).
    line("  of which: JSON parse", time(5, nullptr, [&] { sink += wire::decodeObject(fleet.text)->size(); }), base);
    {
        const Json& agents = fleet.list["agents"];
        line("  of which: records from JSON", time(5, nullptr, [&] {
                 for (const Json& a : agents)
                     sink += Device::fromJson(a) ? 1 : 0;
             }),
             base);
        line("    of which: times", time(5, nullptr, [&] {
                 for (const Json& a : agents) {
                     for (const char* key : {"onlineSince", "lastSeen", "firstSeen", "sessionStart"})
                         sink += parseTime(wire::member(a, key)) ? 1 : 0;
                 }
             }),
             base);
    }

    // ---- before: every redraw made a new array of row maps ----
    {
        auto rebuildArray = [&](const QString& search) {
            QVariantList rows;
            for (const DeviceGroup& g : groupDevices(visibleDevices(devices, search, DeviceFilter::all))) {
                rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                                        {QStringLiteral("client"), g.client},
                                        {QStringLiteral("countText"), g.countText()}});
                for (const Device* d : g.devices) {
                    const DeviceStatus st = deviceStatus(*d);
                    rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("device")},
                                            {QStringLiteral("id"), d->id},
                                            {QStringLiteral("title"), d->title()},
                                            {QStringLiteral("online"), d->online},
                                            {QStringLiteral("statusLabel"), deviceStatusLabel(st)},
                                            {QStringLiteral("statusColor"), deviceStatusColor(st)},
                                            {QStringLiteral("statusText"), deviceStatusText(*d, kNow)},
                                            {QStringLiteral("note"), d->note},
                                            {QStringLiteral("canConnect"), d->online && !d->busy}});
                }
            }
            sink += std::size_t(rows.size());
        };
        line("before: array rebuilt (no view)", time(5, nullptr, [&] { rebuildArray({}); }), base);
        line("before: array, search keystroke", time(5, nullptr, [&] { rebuildArray(QStringLiteral("ra")); }), base);
    }

    // ---- the rows model alone ----
    {
        // Measured around the first update alone (the pushes prepared above
        // hold copies of the records and must not count).
        const std::size_t heap2 = heapInUse();
        auto owned = std::make_unique<DeviceRows>();
        DeviceRows& rows = *owned;
        rows.update(devices, {}, DeviceFilter::all, kNow);
        const std::size_t heap3 = heapInUse();
        std::printf("  memory: records %.0f B/device, rows %.0f B/device\n", double(heap1 - heap0) / n,
                    double(heap3 - heap2) / n);

        std::vector<Device> copy;
        int tick = 0;
        line("model: refresh, nothing changed", time(21, [&](int) { copy = devices; }, [&] {
                 rows.update(copy, {}, DeviceFilter::all, kNow.addSecs(20 * ++tick));
             }),
             base);
        int p = 0;
        line("model: push, 1 % changed", time(int(pushes.size()), [&](int) { copy = pushes[std::size_t(p++)]; }, [&] {
                 rows.update(copy, {}, DeviceFilter::all, kNow.addSecs(20 * tick));
             }),
             base);
        rows.update(devices, {}, DeviceFilter::all, kNow);
        const QStringList keys = keystrokes();
        int k = 0;
        line("model: search keystroke", time(int(keys.size()), nullptr, [&] {
                 rows.update(devices, keys[k++], DeviceFilter::all, kNow);
             }),
             base);
    }

    // ---- the devices page on screen ----
    {
        ManualClock clock(kNow);
        RelayClient relay(clock);
        relay._takeList(fleet.list);
        // The connection reads a list and notifies; the page's share is what
        // follows the notification (this slot runs before the page's).
        std::chrono::steady_clock::time_point notified;
        QObject::connect(&relay, &RelayClient::changed, &relay, [&] { notified = std::chrono::steady_clock::now(); });
        PageOnScreen screen(relay);
        QObject* model = screen.model();
        // Scrolled into the middle, as a technician with a large fleet would be.
        QMetaObject::invokeMethod(screen.page(), "positionViewAtIndex", Q_ARG(int, n / 2),
                                  Q_ARG(int, 1 /* ListView.Beginning */));
        screen.layout();

        line("page: refresh (20 s redraw)", time(21, nullptr, [&] {
                 clock.advance(Millis(20'000));
                 screen.layout();
             }),
             base);

        // Lists as the relay would push them (made before each timed push).
        auto listOf = [&](std::size_t p) {
            const std::vector<Device>& pushed = pushes[p];
            Json list = fleet.list;
            for (std::size_t i = 0; i < pushed.size(); ++i) {
                Json& a = list["agents"][i];
                a["online"] = bool(pushed[i].online);
                a["note"] = pushed[i].note.toStdString();
                a["lastSeen"] = seenTexts[p][i];
            }
            return list;
        };
        Json pushedList;
        std::vector<double> pageShare;
        const Timing whole = time(int(pushes.size()), [&](int r) { pushedList = listOf(std::size_t(r)); }, [&] {
            relay._takeList(pushedList);
            screen.layout();
            pageShare.push_back(ms(std::chrono::steady_clock::now() - notified));
        });
        std::sort(pageShare.begin(), pageShare.end());
        line("page: push 1 % (after reading it)", {pageShare[pageShare.size() / 2], pageShare.back()}, base);
        line("page: push 1 % (records read here)", whole, base);

        // As it comes off the socket: the server's frame read a piece a turn
        // (at most WebSocket::kReadPiece, copied out of the socket's buffer
        // as the connection's socket does) by the frame reader, and the text,
        // UTF-8 as it came, handed to the connection, which reads a large one
        // on its reading thread. Reported: the UI thread's own CPU time for
        // the whole push, and its longest stretch of work: the longest piece
        // read, or the page's update.
        std::vector<QByteArray> pushedFrames;
        for (std::size_t p = 0; p < pushes.size(); ++p)
            pushedFrames.push_back(
                ws::encodeFrame(ws::Opcode::text, wire::encodeBytes(listOf(p)), std::nullopt));
        ws::FrameReader frames(RelayClient::kMaxSkippedBytes);
        std::vector<double> uiCpu, longest, shown, decoded, handled;
        for (const QByteArray& frame : pushedFrames) {
            bool seen = false;
            const auto connection = QObject::connect(&relay, &RelayClient::changed, &relay, [&] { seen = true; });
            const double cpu0 = threadCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            double longestPiece = 0;
            for (qsizetype at = 0; at < frame.size(); at += WebSocket::kReadPiece) {
                const auto p0 = std::chrono::steady_clock::now();
                const QByteArray piece = frame.mid(at, WebSocket::kReadPiece);
                frames.feed(piece, [&](ws::FrameReader::Event& e) { relay._onText(e.payload); });
                longestPiece = std::max(longestPiece, ms(std::chrono::steady_clock::now() - p0));
                QCoreApplication::processEvents();  // a turn of the loop between pieces
            }
            while (!seen)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            screen.layout();
            const auto t2 = std::chrono::steady_clock::now();
            uiCpu.push_back(threadCpuMs() - cpu0);
            decoded.push_back(longestPiece);
            handled.push_back(ms(t2 - notified));
            longest.push_back(std::max(decoded.back(), handled.back()));
            shown.push_back(ms(t2 - t0));
            QObject::disconnect(connection);
        }
        auto medianAndWorst = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            return Timing{v[v.size() / 2], v.back()};
        };
        line("page: push 1 % off the wire, UI CPU", medianAndWorst(uiCpu), base);
        line("  longest UI stretch", medianAndWorst(longest), base);
        // The two stretches apart: the longest piece of the text read off
        // the socket, and the page updated and laid out after the
        // connection announced the new list.
        line("    of which: a piece read off the socket", medianAndWorst(decoded), base);
        line("    of which: page updated and laid out", medianAndWorst(handled), base);
        line("  until shown (wall)", medianAndWorst(shown), base);

        const QStringList keys = keystrokes();
        int k = 0;
        // Each keystroke on its own: the model's share (the search and the
        // signals), the view's (layout, delegates), and what the rows did.
        std::printf("  keystrokes (model ms / view ms / rows / removes, inserts, moves, changes; whole = "
                    "all rows replaced in one remove and one insert):\n");
        // Five passes over the keystrokes; each figure is the median of its five.
        constexpr int kPasses = 5;
        std::vector<std::vector<double>> modelMs(std::size_t(keys.size())), viewMs(std::size_t(keys.size()));
        std::vector<StableRowsModel::EditCounts> edits(std::size_t(keys.size()));
        std::vector<int> rowCounts(std::size_t(keys.size()));
        double viewCpuSum = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                model->setProperty("search", keys[i]);
                const auto t1 = std::chrono::steady_clock::now();
                const double cpu1 = threadCpuMs();
                screen.layout();
                const auto t2 = std::chrono::steady_clock::now();
                viewCpuSum += threadCpuMs() - cpu1;
                modelMs[std::size_t(i)].push_back(ms(t1 - t0));
                viewMs[std::size_t(i)].push_back(ms(t2 - t1));
                const auto* rows = model->property("rows").value<DeviceRows*>();
                edits[std::size_t(i)] = rows->lastEdits();
                rowCounts[std::size_t(i)] = rows->rowCount();
            }
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        double viewSum = 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const auto& e = edits[std::size_t(i)];
            const double view = median(viewMs[std::size_t(i)]);
            viewSum += view;
            std::printf("    %-12s %7.2f / %7.2f / %6d / %d, %d, %d, %d%s\n", qPrintable("\"" + keys[i] + "\""),
                        median(modelMs[std::size_t(i)]), view,
                        rowCounts[std::size_t(i)], e.removed, e.inserted, e.moved,
                        e.changed, e.whole ? "  whole" : "");
        }
        std::printf("    view, all keystrokes: %.2f ms (UI thread's own CPU, mean of the passes: %.2f ms)\n", viewSum,
                    viewCpuSum / kPasses);
        line("page: search keystroke", time(int(keys.size()), nullptr, [&] {
                 model->setProperty("search", keys[k++]);
                 screen.layout();
             }),
             base);
        const Timing frame = time(int(keys.size()), [&](int r) { model->setProperty("search", keys[r]); },
                                  [&] { (void)static_cast<QQuickWindow*>(screen.page()->window())->grabWindow(); });
        line("page: frame drawn after a keystroke", frame, base);
    }
    if (sink == 42)
        std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    remote::prepareApplication();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 50000};
    std::printf("device list benchmark: median of repeated runs on the UI thread; ratios to one plain pass\n");
    for (int n : sizes)
        runSize(n);
    runIdleAndFirstPaint(10000, *std::max_element(sizes.begin(), sizes.end()));
    return 0;
}
