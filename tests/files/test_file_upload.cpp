// Uploads against a scripted agent on a manual clock: chunking, the 4 MiB
// window, the waits and their time-outs, files that change while they are
// sent, quiet stops, and the connection's send budget.
#include "files/file_transfer.h"
#include "files/upload_source.h"
#include "disk_hold.h"

#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

QByteArray bytesOf(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 31 + (i >> 11)) & 0xff);
    return b;
}

// A source whose content is `data`, read in pieces of `piece` bytes; it
// claims `size` bytes (the file may have changed since).
UploadSource memorySource(const QString& name, std::int64_t size, QByteArray data, qint64 piece = 1 << 20,
                          std::optional<QString> failAt = std::nullopt)
{
    UploadSource s;
    s.name = name;
    s.size = size;
    s.open = [data, piece, failAt]() -> UploadSource::NextPiece {
        auto at = std::make_shared<qint64>(0);
        return [data, piece, failAt, at]() -> Result<QByteArray> {
            if (failAt && *at > 0)
                return Failure::other(*failAt);
            QByteArray out = data.mid(*at, piece);
            *at += out.size();
            return out;
        };
    };
    return s;
}

// A source of `data` in pieces of `piece` bytes that counts its reads begun
// and finished; from the read numbered `holdFrom` (1 = the first) on, each
// read waits on the disk thread until the test lets it go. The destructor lets every read go,
// so a failed check never leaves the disk thread waiting.
struct HeldSource {
    QByteArray data;
    qint64 piece = 100000;
    int holdFrom = 1 << 30;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> readsFinished = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);

    ~HeldSource() { gate->release(1000); }
    UploadSource source() const
    {
        UploadSource s;
        s.name = QStringLiteral("a");
        s.size = data.size();
        s.open = [data = data, piece = piece, holdFrom = holdFrom, reads = reads, readsFinished = readsFinished,
                  gate = gate]() -> UploadSource::NextPiece {
            auto at = std::make_shared<qint64>(0);
            return [=]() -> Result<QByteArray> {
                if (++*reads >= holdFrom)
                    gate->acquire();
                QByteArray out = data.mid(*at, piece);
                *at += out.size();
                ++*readsFinished;
                return out;
            };
        };
        return s;
    }
};

// The connection's queue as the uploads see it: every chunk sent stays
// queued until the test lets it drain.
struct FakePacer : SendPacer {
    std::int64_t queued = 0;
    std::int64_t departed = 0;
    std::int64_t worst = 0;
    std::vector<std::function<void()>> waiting;
    Queue queue() override { return {queued, departed}; }
    void whenDrained(std::function<void()> wake) override { waiting.push_back(std::move(wake)); }
    void drain()
    {
        departed += queued;
        queued = 0;
        wake();
    }
    void wake()
    {
        for (auto& w : std::exchange(waiting, {}))
            w();
    }
};

// A link of a fixed rate on the manual clock: each millisecond, what is
// queued leaves at that rate (nothing is saved up while it is idle).
struct FakeLink : FakePacer {
    double bytesPerMs = 0;
    double credit = 0;
    void tick()
    {
        credit += bytesPerMs;
        const std::int64_t n = std::min(queued, std::int64_t(credit));
        queued -= n;
        departed += n;
        credit = queued > 0 ? credit - double(n) : 0;
        if (n > 0)
            wake();
    }
};

struct Engine {
    ManualClock clock;
    QList<Json> sent;
    QList<QByteArray> chunks;
    FakePacer* pacer = nullptr;
    FileTransferManager files{[this](const Json& m) { sent.append(m); },
                              [this](const QByteArray& b) {
                                  chunks.append(b);
                                  if (pacer) {
                                      pacer->queued += b.size();
                                      pacer->worst = std::max(pacer->worst, pacer->queued);
                                  }
                              },
                              [] { return QStringLiteral("/tmp"); }, clock};

    QStringList types() const
    {
        QStringList out;
        for (const Json& m : sent)
            out << QString::fromStdString(m["type"].get<std::string>());
        return out;
    }
    void reply(const char* type, std::int64_t tid, Json extra = Json::object())
    {
        Json m{{"type", type}, {"tid", tid}};
        for (auto& [k, v] : extra.items())
            m[k] = v;
        files.handleJson(m);
    }
    std::int64_t payloadBytes() const
    {
        std::int64_t n = 0;
        for (const auto& c : chunks)
            n += c.size() - chunk::kHeaderSize;
        return n;
    }
    QByteArray payload() const
    {
        QByteArray all;
        for (const auto& c : chunks)
            all += c.mid(chunk::kHeaderSize);
        return all;
    }
};

}  // namespace

class FileUploadTest : public QObject {
    Q_OBJECT

private slots:
    void fileGoesOutInChunksOfAtMost64KiB()
    {
        Engine e;
        const QByteArray data = bytesOf(150000);
        const auto t = e.files.upload(memorySource("zapisnik.txt", data.size(), data), QStringLiteral("C:\\Temp"));
        QCOMPARE(t->direction, TransferDirection::upload);
        QCOMPARE(t->status, TransferStatus::waiting);
        QCOMPARE(t->path, std::optional<QString>(QStringLiteral("C:\\Temp")));
        QCOMPARE(QString::fromStdString(e.sent.at(0).dump()),
                 QStringLiteral(R"({"type":"file-offer","tid":1,"name":"zapisnik.txt","size":150000,"dest":"C:\\Temp"})"));
        e.reply("file-accept", 1, {{"path", "C:\\Temp\\zapisnik.txt"}});
        QCOMPARE(t->status, TransferStatus::running);
        QCOMPARE(t->path, std::optional<QString>(QStringLiteral("C:\\Temp\\zapisnik.txt")));
        QVERIFY(QTest::qWaitFor([&] { return e.types().contains("file-end"); }, 10'000));
        QCOMPARE(e.chunks.size(), 3);
        QList<qint64> sizes;
        for (const auto& c : e.chunks) {
            QCOMPARE(c.left(8), chunk::header(1));
            sizes << c.size() - 8;
        }
        QCOMPARE(sizes, (QList<qint64>{65536, 65536, 18928}));
        QCOMPARE(e.payload(), data);
        QCOMPARE(t->doneBytes, 150000);
        QCOMPARE(t->status, TransferStatus::running);  // until the agent confirms
        QSignalSpy finished(&e.files, &FileTransferManager::finished);
        e.reply("file-done", 1);
        QCOMPARE(t->status, TransferStatus::done);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(e.types(), (QStringList{"file-offer", "file-end"}));
    }

    void emptyFile()
    {
        Engine e;
        const auto t = e.files.upload(memorySource("prazan", 0, {}), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.types().contains("file-end"); }, 10'000));
        QVERIFY(e.chunks.isEmpty());
        e.reply("file-done", t->tid);
        QCOMPARE(t->status, TransferStatus::done);
    }

    void windowOfFourMiBWithoutAcknowledgement()
    {
        Engine e;
        const QByteArray data = bytesOf(6 * 1024 * 1024);
        const auto t = e.files.upload(memorySource("veliki.bin", data.size(), data), QStringLiteral("D:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.payloadBytes() >= 4194304 + 65536; }, 10'000));
        QTest::qWait(50);
        QCOMPARE(e.payloadBytes(), 4194304 + 65536);  // 64 full chunks plus one

        // Each acknowledgement reopens the window and restarts the 60 s.
        e.clock.advance(Millis(50'000));
        e.reply("file-ack", t->tid, {{"received", 262144}});
        QVERIFY(QTest::qWaitFor([&] { return e.payloadBytes() == 4194304 + 65536 + 262144; }, 10'000));
        e.clock.advance(Millis(59'999));
        QCOMPARE(t->status, TransferStatus::running);
        e.clock.advance(Millis(1));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("udaljeni računar ne potvrđuje prijem")));
        QCOMPARE(e.types().last(), QStringLiteral("file-cancel"));
        const auto sentChunks = e.chunks.size();
        e.reply("file-ack", t->tid, {{"received", 6 * 1024 * 1024}});
        QTest::qWait(30);
        QCOMPARE(e.chunks.size(), sentChunks);  // no chunk after the end
    }

    void waitsTimeOut_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("no accept in 60 s") << false << 60'000;
        QTest::newRow("no done in 300 s") << true << 300'000;
    }

    void waitsTimeOut()
    {
        QFETCH(bool, accepted);
        QFETCH(int, limitMs);
        Engine e;
        const auto t = e.files.upload(memorySource("a", 10, bytesOf(10)), QStringLiteral("C:\\"));
        if (accepted) {
            e.reply("file-accept", t->tid);
            QVERIFY(QTest::qWaitFor([&] { return e.types().contains("file-end"); }, 10'000));
        }
        e.clock.advance(Millis(limitMs - 1));
        QVERIFY(t->isActive());
        e.clock.advance(Millis(1));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("Future not completed")));
        QCOMPARE(e.types().last(), QStringLiteral("file-cancel"));
        QCOMPARE(e.types().count("file-cancel"), 1);
    }

    void cancelDuringTheAcceptWait()
    {
        Engine e;
        const auto t = e.files.upload(memorySource("a", 10, bytesOf(10)), QStringLiteral("C:\\"));
        e.files.cancel(t);
        e.reply("file-accept", t->tid);
        e.clock.advance(Millis(400'000));
        QTest::qWait(30);
        QCOMPARE(e.types(), (QStringList{"file-offer", "file-cancel"}));
        QVERIFY(e.chunks.isEmpty());
        QCOMPARE(t->status, TransferStatus::cancelled);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("otkazano")));
    }

    void doneBeforeEndIsRemembered()
    {
        Engine e;
        const QByteArray data = bytesOf(200000);
        const auto t = e.files.upload(memorySource("a", data.size(), data, 70000), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        e.reply("file-done", t->tid, {{"path", "C:\\a"}});
        QCOMPARE(t->status, TransferStatus::running);
        QVERIFY(QTest::qWaitFor([&] { return t->status == TransferStatus::done; }, 10'000));
        QCOMPARE(e.types(), (QStringList{"file-offer", "file-end"}));
        QCOMPARE(e.payload(), data);
        QCOMPARE(t->path, std::optional<QString>(QStringLiteral("C:\\a")));
    }

    void filesThatChangeWhileSent_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("actual");
        QTest::addColumn<QString>("error");  // "" : done
        QTest::newRow("shrank") << qint64(200000) << qint64(100000) << "fajl se skratio tokom slanja";
        QTest::newRow("grew") << qint64(100000) << qint64(150000) << "";
        QTest::newRow("grew, in small pieces") << qint64(100000) << qint64(300000) << "";
    }

    void filesThatChangeWhileSent()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, actual);
        QFETCH(QString, error);
        Engine e;
        const QByteArray data = bytesOf(actual);
        const auto t = e.files.upload(memorySource("a", announced, data, QTest::currentDataTag() == QByteArray("grew, in small pieces") ? 30000 : 1 << 20),
                                      QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.types().size() > 1; }, 10'000));
        if (error.isEmpty()) {
            QCOMPARE(e.types().last(), QStringLiteral("file-end"));
            QCOMPARE(e.payload(), data.left(announced));
            e.reply("file-done", t->tid);
            QCOMPARE(t->status, TransferStatus::done);
        } else {
            QCOMPARE(e.types().last(), QStringLiteral("file-cancel"));
            QCOMPARE(t->status, TransferStatus::failed);
            QCOMPARE(t->error, std::optional(error));
        }
    }

    void readFailureFailsTheUpload()
    {
        Engine e;
        const auto t = e.files.upload(memorySource("a", 3000000, bytesOf(3000000), 1 << 20, QStringLiteral("Input/output error")),
                                      QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return !t->isActive(); }, 10'000));
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("Input/output error")));
        QCOMPARE(e.types().last(), QStringLiteral("file-cancel"));
        QCOMPARE(e.payloadBytes(), 1 << 20);
    }

    void remoteErrorStopsTheTaskQuietly()
    {
        Engine e;
        const QByteArray data = bytesOf(6 * 1024 * 1024);
        const auto t = e.files.upload(memorySource("a", data.size(), data), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.payloadBytes() > 4194304; }, 10'000));
        e.reply("file-error", t->tid, {{"error", "disk je pun"}});
        const auto sentChunks = e.chunks.size();
        e.reply("file-ack", t->tid, {{"received", 6 * 1024 * 1024}});
        e.clock.advance(Millis(400'000));
        QTest::qWait(30);
        QCOMPARE(e.chunks.size(), sentChunks);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("disk je pun")));
        QCOMPARE(e.types(), (QStringList{"file-offer"}));  // nothing more is said
    }

    void chunksWaitForTheSendBudget()
    {
        Engine e;
        FakePacer pacer;
        e.pacer = &pacer;
        e.files.setPacer(&pacer);
        const QByteArray data = bytesOf(3 * 1024 * 1024);
        const auto t = e.files.upload(memorySource("a", data.size(), data, 100000), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return !pacer.waiting.empty(); }, 10'000));
        // Before the link's rate is known, one small chunk; the next waits.
        QCOMPARE(e.chunks.size(), 1);
        QCOMPARE(e.chunks.first().size(), chunk::kHeaderSize + SendBudget::kMinBytes);
        QTest::qWait(30);
        QCOMPARE(e.chunks.size(), 1);
        int rounds = 0;
        while (!e.types().contains("file-end") && rounds < 10'000) {
            pacer.drain();
            QCoreApplication::processEvents();
            if (pacer.waiting.empty())
                QTest::qWait(1);
            ++rounds;
        }
        QVERIFY(e.types().contains("file-end"));
        QCOMPARE(e.payload(), data);
        QVERIFY2(pacer.worst <= FileTransferManager::kSendBudget, qPrintable(QString::number(pacer.worst)));
    }

    // Mouse and key messages go into the same queue as the chunks, behind
    // whatever file data waits there. On a link of a given rate the data
    // ahead of an input message is at most about 5 ms of the link (at
    // least one 8 KiB chunk), never the two full chunks (128 KiB, 52 ms at
    // 20 Mbit/s) it used to be; and the link never idles for it.
    void inputWaitsBehindLittleFileData_data()
    {
        QTest::addColumn<int>("mbit");
        QTest::newRow("5 Mbit/s") << 5;
        QTest::newRow("20 Mbit/s") << 20;
        QTest::newRow("100 Mbit/s") << 100;
    }
    void inputWaitsBehindLittleFileData()
    {
        QFETCH(int, mbit);
        Engine e;
        FakeLink link;
        link.bytesPerMs = double(mbit) * 1e6 / 8 / 1000;
        e.pacer = &link;
        e.files.setPacer(&link);
        const QByteArray data = bytesOf(3 * 1024 * 1024);  // within the agent's window: no acks needed
        const auto t = e.files.upload(memorySource("a", data.size(), data), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        const std::int64_t start = e.clock.monotonicMs();
        std::int64_t worstAhead = 0;
        int inputs = 0;
        while (!e.types().contains("file-end") && e.clock.monotonicMs() - start < 60'000) {
            if (link.waiting.empty()) {
                // The upload waits for its file, not for the link: the
                // link's time stands still (the disk is taken to be fast).
                QTest::qWait(1);
                continue;
            }
            e.clock.advance(Millis(1));
            link.tick();
            if ((e.clock.monotonicMs() - start) % 50 == 0) {
                // A mouse move: what waits ahead of it, then the message itself.
                worstAhead = std::max(worstAhead, link.queued);
                link.queued += 60;
                ++inputs;
            }
            QCoreApplication::processEvents();
        }
        QVERIFY(e.types().contains("file-end"));
        QCOMPARE(e.payload(), data);
        QVERIFY(inputs >= 4);
        const auto tenMs = std::int64_t(link.bytesPerMs * double(SendBudget::kQueueTimeMs));
        const std::int64_t bound = std::max(tenMs, SendBudget::kMinBytes) + SendBudget::kSlack;
        QVERIFY2(worstAhead <= bound, qPrintable(QStringLiteral("%1 bytes ahead of an input message, bound %2")
                                                      .arg(worstAhead).arg(bound)));
        // Small chunks do not slow the link: it carried the file in about
        // the time its rate allows (a little more while the rate is measured).
        const double ideal = double(data.size()) / link.bytesPerMs;
        const double took = double(e.clock.monotonicMs() - start);
        QVERIFY2(took <= ideal * 1.05 + 40, qPrintable(QStringLiteral("took %1 ms, ideal %2 ms").arg(took).arg(ideal)));
    }

    // A link that stops draining (the relay stops reading, a half-open
    // connection) must not leave the upload "running" for ever: 60 s in which
    // no chunk could go out fail it; every chunk that goes out restarts the count.
    void aStalledLinkFailsTheUpload()
    {
        Engine e;
        FakePacer pacer;
        e.pacer = &pacer;
        e.files.setPacer(&pacer);
        const QByteArray data = bytesOf(1024 * 1024);
        const auto t = e.files.upload(memorySource("a", data.size(), data, 100000), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return !pacer.waiting.empty(); }, 10'000));
        e.clock.advance(Millis(59'000));
        const int before = int(e.chunks.size());
        pacer.drain();  // some of it leaves: progress
        QVERIFY(QTest::qWaitFor([&] { return !pacer.waiting.empty() && e.chunks.size() > before; }, 10'000));
        e.clock.advance(Millis(59'999));
        QCOMPARE(t->status, TransferStatus::running);
        e.clock.advance(Millis(1));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("udaljeni računar ne potvrđuje prijem")));
        QCOMPARE(e.types().last(), QStringLiteral("file-cancel"));
        const int sentChunks = int(e.chunks.size());
        pacer.drain();  // a late wake-up sends nothing
        QTest::qWait(20);
        QCOMPARE(int(e.chunks.size()), sentChunks);
    }

    // A read that never returns (a hung network share) fails the upload after 60 s.
    void aHungReadFailsTheUpload()
    {
        Engine e;
        HeldSource src;
        src.data = bytesOf(300000);
        src.holdFrom = 2;
        const auto t = e.files.upload(src.source(), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.payloadBytes() == 100000 && *src.reads == 2; }, 10'000));
        QTest::qWait(20);
        e.clock.advance(Millis(59'999));
        QCOMPARE(t->status, TransferStatus::running);
        e.clock.advance(Millis(1));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("fajl se ne može pročitati: disk ne odgovara")));
        QCOMPARE(e.types().count("file-cancel"), 1);
    }

    // The next piece is read while the current one goes out, never more:
    // an upload holds at most two pieces, however slow the connection.
    void readsOnePieceAhead()
    {
        Engine e;
        FakePacer pacer;
        e.pacer = &pacer;
        e.files.setPacer(&pacer);
        HeldSource src;
        src.data = bytesOf(1'000'000);
        src.piece = 262144;
        const auto t = e.files.upload(src.source(), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return !pacer.waiting.empty() && *src.reads == 2; }, 10'000));
        QTest::qWait(50);
        QCOMPARE(*src.reads, 2);  // the piece being sent and the next
        QCOMPARE(e.chunks.size(), 1);  // the budget's first small chunk; the rest of the piece waits
        for (int rounds = 0; !e.types().contains("file-end") && rounds < 10'000; ++rounds) {
            pacer.drain();
            QTest::qWait(1);
        }
        QCOMPARE(e.payload(), src.data);
    }

    // A transfer cancelled while the next piece is on its way back from the
    // disk (read, its result queued to the UI thread, the task still alive)
    // stops there: the piece is dropped, nothing more is read, no chunk
    // follows the "file-cancel", and the task is gone.
    void endWhileTheNextPieceIsRead_data()
    {
        QTest::addColumn<bool>("sendingStalled");  // on the send budget, or waiting for the piece
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<int>("chunksOut");
        // 100000 bytes: both chunks of the first piece go out; 262144: the
        // budget stops the first piece after its first (small) chunk.
        QTest::newRow("sender waits for the piece") << false << qint64(100000) << 2;
        QTest::newRow("sender waits for the budget") << true << qint64(262144) << 1;
    }

    void endWhileTheNextPieceIsRead()
    {
        QFETCH(bool, sendingStalled);
        QFETCH(qint64, piece);
        QFETCH(int, chunksOut);
        Engine e;
        FakePacer pacer;
        if (sendingStalled) {
            e.pacer = &pacer;
            e.files.setPacer(&pacer);
        }
        const auto helpers = e.files.children().size();
        HeldSource src;
        src.data = bytesOf(1'000'000);
        src.piece = piece;
        src.holdFrom = 2;
        const auto t = e.files.upload(src.source(), QStringLiteral("C:\\"));
        e.reply("file-accept", t->tid);
        QVERIFY(QTest::qWaitFor([&] { return e.chunks.size() == chunksOut && *src.reads == 2; }, 10'000));
        QTest::qWait(20);
        QCOMPARE(e.chunks.size(), chunksOut);
        QCOMPARE(pacer.waiting.size(), size_t(sendingStalled));

        // The read ends and its result is queued before the cancel, which
        // runs before the UI thread takes that result.
        src.gate->release(1000);
        while (*src.readsFinished < 2)
            QThread::yieldCurrentThread();
        QThread::msleep(20);
        e.files.cancel(t);
        const auto sentChunks = e.chunks.size();
        QTest::qWait(30);
        pacer.drain();
        e.reply("file-ack", t->tid, {{"received", 1'000'000}});
        QTest::qWait(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(e.chunks.size(), sentChunks);
        QCOMPARE(e.types(), (QStringList{"file-offer", "file-cancel"}));
        QCOMPARE(t->status, TransferStatus::cancelled);
        QCOMPARE(*src.reads, 2);  // nothing read after the end
        QCOMPARE(e.files.children().size(), helpers);
    }

    void sourceFromALocalFile()
    {
        QTemporaryDir tmp;
        const QString path = QDir(tmp.path()).filePath("Račun 7.pdf");
        const QByteArray data = bytesOf(600000);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        auto source = UploadSource::fromPath(path);
        QVERIFY(source.ok());
        QCOMPARE(source.value().name, QStringLiteral("Račun 7.pdf"));
        QCOMPARE(source.value().size, 600000);
        auto next = source.value().open();
        QByteArray read;
        int pieces = 0;
        for (auto piece = next(); piece.ok() && !piece.value().isEmpty(); piece = next(), ++pieces) {
            QVERIFY(piece.value().size() <= UploadSource::kPieceSize);
            read += piece.value();
        }
        QCOMPARE(read, data);
        QCOMPARE(pieces, 3);

        QVERIFY(!UploadSource::fromPath(QDir(tmp.path()).filePath("nema")).ok());
        QVERIFY(!UploadSource::fromPath(tmp.path()).ok());  // a folder is not sent
    }

    // Local files are looked at on the disk, not on the UI thread: with the
    // disk not answering, the call returns and nothing starts; once it
    // answers, the readable files start in their order and the others are named.
    void localFilesAreReadOffTheUiThread()
    {
        QTemporaryDir tmp;
        ManualClock clock;
        QList<Json> sent;
        FileTransferManager files([&](const Json& m) { sent.append(m); }, [](const QByteArray&) {},
                                  [] { return QString(); }, clock);
        const auto hold = DiskHold::on(files);
        hold->holdAll();
        const QString a = QDir(tmp.path()).filePath("a.txt");
        const QString c = QDir(tmp.path()).filePath("c.txt");
        for (const QString& path : {a, c}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("abc");
        }
        std::optional<std::vector<std::optional<QString>>> told;
        files.uploadFiles({a, QDir(tmp.path()).filePath("b.txt"), c}, QStringLiteral("C:\\Prenos"),
                          [&](std::vector<std::optional<QString>> failures) { told = std::move(failures); });
        QVERIFY(hold->blocked(1));
        QCoreApplication::processEvents();
        QVERIFY(files.transfers().empty());
        QVERIFY(!told);

        hold->release();
        QVERIFY(QTest::qWaitFor([&] { return told.has_value(); }, 10'000));
        QCOMPARE(told->size(), std::size_t(3));
        QCOMPARE((*told)[0], std::nullopt);
        QVERIFY((*told)[1].has_value());
        QCOMPARE((*told)[2], std::nullopt);
        QCOMPARE(files.transfers().size(), std::size_t(2));
        QCOMPARE(files.transfers()[1]->name, QStringLiteral("a.txt"));  // newest first
        QCOMPARE(files.transfers()[0]->name, QStringLiteral("c.txt"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0]["type"], "file-offer");
        QCOMPARE(sent[0]["name"], "a.txt");
        QCOMPARE(sent[0]["size"], 3);
    }
};

QTEST_MAIN(FileUploadTest)
#include "test_file_upload.moc"
