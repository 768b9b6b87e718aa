// Downloads against a scripted agent: offers, partial files, chunks written in
// order with their acknowledgements, the end with its size check and rename,
// every failure with its text and no partial file left, safe and unique names.
#include "files/file_transfer.h"
#include "files/partial_files.h"
#include "platform/run_lock.h"
#include "disk_hold.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

QByteArray bytesOf(qint64 size, int seed = 1)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return b;
}

struct Engine {
    QTemporaryDir tmp;
    QString downloads = QDir(tmp.path()).filePath(QStringLiteral("Preuzimanja/Remote Kalmeno"));
    QString chosen = QDir(tmp.path()).filePath(QStringLiteral("izabrani"));
    ManualClock clock;
    QList<Json> sent;
    FileTransferManager files{[this](const Json& m) { sent.append(m); }, [](const QByteArray&) {},
                              [this] { return downloads; }, clock};

    Engine() { QDir().mkpath(chosen); }

    QList<Json> sentOfType(const char* type) const
    {
        QList<Json> out;
        for (const Json& m : sent)
            if (m["type"] == type)
                out.append(m);
        return out;
    }
    bool waitSent(const char* type, int count = 1)
    {
        return QTest::qWaitFor([&] { return sentOfType(type).size() >= count; }, 10'000);
    }

    void offer(std::int64_t tid, const QString& name, std::int64_t size, bool fromAgent = false)
    {
        Json m{{"type", "file-offer"}, {"tid", tid}, {"name", name.toStdString()}, {"size", size}};
        if (fromAgent)
            m["fromAgent"] = true;
        files.handleJson(m);
    }
    void chunks(std::int64_t tid, const QByteArray& data, qint64 step = 65536)
    {
        for (qint64 at = 0; at < data.size(); at += step)
            QVERIFY(files.handleBinary(chunk::header(std::uint32_t(tid)) + data.mid(at, step)));
    }
    void end(std::int64_t tid) { files.handleJson(Json{{"type", "file-end"}, {"tid", tid}}); }

    // A requested file whose offer has been accepted.
    FileTransferPtr running(const QString& name, std::int64_t size, std::optional<QString> toDir = std::nullopt)
    {
        const auto t = files.download(RemoteEntry{name, "C:\\" + name, false, "file", size, {}}, toDir ? toDir : chosen);
        offer(t->tid, name, size);
        if (!QTest::qWaitFor([&] { return t->status != TransferStatus::waiting; }, 10'000))
            qWarning("offer not handled");
        return t;
    }

    // Every file below the temporary folder (partial files must never stay).
    QStringList filesOnDisk() const
    {
        QStringList out;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(tmp.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    // Until no disk work waits or runs and its answers have been handled
    // (which may queue more): what a transfer does later is then done.
    bool idle()
    {
        for (int round = 0; round < 1000; ++round) {
            QCoreApplication::processEvents();
            if (!files.disk().waitIdle(std::chrono::seconds(10)))
                return false;
            QCoreApplication::processEvents();
            if (files.disk().waitIdle(std::chrono::milliseconds(0)))
                return true;
        }
        return false;
    }
    bool settle(const FileTransferPtr& t)
    {
        return QTest::qWaitFor([&] { return !t->isActive(); }, 10'000)
               // the disk work of the end (deleting the partial file) follows
               && QTest::qWaitFor([&] { return !t->partPath || !QFileInfo::exists(*t->partPath); }, 10'000);
    }
};

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class FileDownloadTest : public QObject {
    Q_OBJECT

    // A 512 KiB download whose disk hangs in the write of its first chunk.
    static void startHungDownload(FileTransferManager& files, DiskHold& hold, FileTransferPtr& t)
    {
        t = files.download(RemoteEntry{"a.bin", "C:\\a.bin", false, "file", 524288, {}});
        files.handleJson(Json{{"type", "file-offer"}, {"tid", t->tid}, {"name", "a.bin"}, {"size", 524288}});
        QVERIFY(QTest::qWaitFor([&] { return t->status == TransferStatus::running; }, 10'000));
        hold.hold(t->diskKey);
        QVERIFY(files.handleBinary(chunk::header(std::uint32_t(t->tid)) + bytesOf(262144)));
        QVERIFY(hold.blocked(1));
    }

private slots:
    void downloadWritesInOrderAcknowledgesAndRenames()
    {
        Engine e;
        const QByteArray data = bytesOf(1048576);
        const auto t = e.files.download(RemoteEntry{"a.bin", "C:\\a.bin", false, "file", 5, {}}, e.chosen);
        QCOMPARE(QString::fromStdString(e.sent.at(0).dump()), QStringLiteral(R"({"type":"file-get","tid":1,"path":"C:\\a.bin"})"));
        QCOMPARE(t->status, TransferStatus::waiting);
        QCOMPARE(t->size, 5);
        e.offer(1, "a.bin", data.size());
        QVERIFY(e.waitSent("file-accept"));
        QCOMPARE(t->status, TransferStatus::running);
        QCOMPARE(t->size, data.size());
        QCOMPARE(t->partPath, std::optional(QDir(e.chosen).filePath("a.bin.part")));
        QCOMPARE(e.filesOnDisk(), QStringList{"izabrani/a.bin.part"});

        e.chunks(1, data);
        QCOMPARE(t->doneBytes, data.size());  // counted on arrival
        e.end(1);
        QVERIFY(e.waitSent("file-done"));
        QCOMPARE(t->status, TransferStatus::done);
        const QString final = QDir(e.chosen).filePath("a.bin");
        QCOMPARE(t->localPath, std::optional(final));
        QCOMPARE(e.sent.last()["path"], final.toStdString());
        QList<qint64> acks;
        for (const Json& m : e.sentOfType("file-ack"))
            acks << m["received"].get<qint64>();
        QCOMPARE(acks, (QList<qint64>{262144, 524288, 786432, 1048576}));
        QCOMPARE(contentOf(final), data);
        QCOMPARE(e.filesOnDisk(), QStringList{"izabrani/a.bin"});
        // Every "file-ack" precedes the "file-done".
        QCOMPARE(e.sent.last()["type"], "file-done");
    }

    void smallAndEmptyFiles()
    {
        Engine e;
        const auto small = e.running("mali.txt", 100);
        e.chunks(small->tid, bytesOf(100));
        e.end(small->tid);
        QVERIFY(e.settle(small));
        QCOMPARE(small->status, TransferStatus::done);
        QCOMPARE(e.sentOfType("file-ack").size(), 1);
        QCOMPARE(e.sentOfType("file-ack").at(0)["received"], 100);

        const auto empty = e.running("prazan.txt", 0);
        QVERIFY(e.files.handleBinary(chunk::header(std::uint32_t(empty->tid))));  // an empty payload is fine
        e.end(empty->tid);
        QVERIFY(e.settle(empty));
        QCOMPARE(empty->status, TransferStatus::done);
        QCOMPARE(contentOf(QDir(e.chosen).filePath("prazan.txt")), QByteArray());
    }

    void failuresEndWithTheirTextAndLeaveNoPartialFile_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");  // what the console sends at the end ("" : nothing)
        QTest::newRow("short file") << "short" << TransferStatus::failed
                                    << "fajl nije stigao ceo (65536 od 200000 bajtova)" << "file-error";
        QTest::newRow("too much data") << "toomuch" << TransferStatus::failed
                                       << "stiglo je više podataka nego što je najavljeno" << "file-cancel";
        QTest::newRow("empty file gets data") << "emptydata" << TransferStatus::failed
                                              << "stiglo je više podataka nego što je najavljeno" << "file-cancel";
        QTest::newRow("remote error halfway") << "remoteerror" << TransferStatus::failed << "disk je otkazao" << "";
        QTest::newRow("remote cancel") << "remotecancel" << TransferStatus::cancelled
                                       << "otkazano na udaljenom računaru" << "";
        QTest::newRow("user cancel") << "cancel" << TransferStatus::cancelled << "otkazano" << "file-cancel";
        QTest::newRow("session ends") << "abort" << TransferStatus::failed << "sesija je završena" << "";
    }

    void failuresEndWithTheirTextAndLeaveNoPartialFile()
    {
        QFETCH(QString, script);
        QFETCH(TransferStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, reply);
        Engine e;
        const std::int64_t size = script == "emptydata" ? 0 : 200000;
        const auto t = e.running("izvestaj.pdf", size);
        QCOMPARE(t->status, TransferStatus::running);
        QCOMPARE(e.filesOnDisk(), QStringList{"izabrani/izvestaj.pdf.part"});
        const int before = int(e.sent.size());
        if (script == "short") {
            e.chunks(t->tid, bytesOf(65536));
            e.end(t->tid);
        } else if (script == "toomuch") {
            e.chunks(t->tid, bytesOf(200001));
        } else if (script == "emptydata") {
            e.chunks(t->tid, "x");
        } else if (script == "remoteerror") {
            e.chunks(t->tid, bytesOf(100000));
            e.files.handleJson(Json{{"type", "file-error"}, {"tid", t->tid}, {"error", "disk je otkazao"}});
        } else if (script == "remotecancel") {
            e.chunks(t->tid, bytesOf(100000));
            e.files.handleJson(Json{{"type", "file-cancel"}, {"tid", t->tid}});
        } else if (script == "cancel") {
            e.chunks(t->tid, bytesOf(100000));
            e.files.cancel(t);
        } else if (script == "abort") {
            e.chunks(t->tid, bytesOf(100000));
            e.files.abortAll(QStringLiteral("sesija je završena"));
        }
        QVERIFY(e.settle(t));
        QCOMPARE(t->status, status);
        QCOMPARE(t->error, std::optional(text));
        QVERIFY(e.idle());  // writes still queued when it ended send nothing more
        QStringList after;
        for (const Json& m : e.sent.mid(before))
            if (m["type"] != "file-ack")
                after << QString::fromStdString(m["type"].get<std::string>());
        QCOMPARE(after, reply.isEmpty() ? QStringList() : QStringList{reply});
        if (reply == "file-error")
            QCOMPARE(e.sent.last()["error"], text.toStdString());
        QCOMPARE(e.filesOnDisk(), QStringList());
        // Later chunks are taken and dropped.
        QVERIFY(e.files.handleBinary(chunk::header(std::uint32_t(t->tid)) + "late"));
    }

    // A write that fails ends the download at once with its text, also
    // between two acknowledgements (the file-size limit stands in for a full
    // disk).
    void writeFailureEndsTheDownload()
    {
#ifdef Q_OS_UNIX
        Engine e;
        const auto t = e.running("veliki.bin", 1048576);
        QCOMPARE(t->status, TransferStatus::running);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &limited);
        e.chunks(t->tid, bytesOf(131072));  // the second chunk crosses the limit; no ack is due yet
        const bool ended = e.settle(t);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(ended);
        QCOMPARE(t->status, TransferStatus::failed);
        QVERIFY2(t->error.value_or("").startsWith(QStringLiteral("greška pri upisu: ")), qPrintable(t->error.value_or("")));
        QCOMPARE(e.sentOfType("file-cancel").size(), 1);
        QVERIFY(e.sentOfType("file-ack").isEmpty());
        QCOMPARE(e.filesOnDisk(), QStringList());
#else
        QSKIP("needs a file-size limit");
#endif
    }

    void offerTimeOuts()
    {
        Engine e;
        const auto file = e.files.download(RemoteEntry{"a.txt", "C:\\a.txt", false, "file", {}, {}});
        const auto folder = e.files.download(RemoteEntry{"Izvestaji", "C:\\Izvestaji", true, "dir", {}, {}});
        QCOMPARE(folder->name, QStringLiteral("Izvestaji.zip"));
        QCOMPARE(folder->size, 0);
        e.clock.advance(Millis(59'999));
        QCOMPARE(file->status, TransferStatus::waiting);
        e.clock.advance(Millis(1));
        QCOMPARE(file->status, TransferStatus::failed);
        QCOMPARE(file->error, std::optional<QString>(QStringLiteral("udaljeni računar ne odgovara")));
        QCOMPARE(QString::fromStdString(e.sent.last().dump()), QStringLiteral(R"({"type":"file-cancel","tid":1})"));
        QCOMPARE(folder->status, TransferStatus::waiting);
        e.clock.advance(Millis(540'000));
        QCOMPARE(folder->status, TransferStatus::failed);

        // An offer that comes in time stops the clock; the offered name replaces the folder's.
        const auto later = e.files.download(RemoteEntry{"Racuni", "C:\\Racuni", true, "dir", {}, {}}, e.chosen);
        e.offer(later->tid, "Računi.zip", 22);
        QVERIFY(QTest::qWaitFor([&] { return later->status == TransferStatus::running; }, 10'000));
        QCOMPARE(later->name, QStringLiteral("Računi.zip"));
        // Data keeps coming (a running download that gets nothing fails after a minute).
        for (int i = 0; i < 14; ++i) {
            e.clock.advance(Millis(50'000));
            e.chunks(later->tid, "x");
        }
        QCOMPARE(later->status, TransferStatus::running);
        e.files.cancel(later);
        QVERIFY(e.settle(later));
    }

    void offersOfTheRemoteUserAndUnknownOffers()
    {
        Engine e;
        const auto mine = e.files.download(RemoteEntry{"a.txt", "C:\\a.txt", false, "file", {}, {}});
        e.offer(1000000, "Snimak ekrana.png", 3, true);
        QCOMPARE(e.files.transfers().size(), 2u);
        const FileTransferPtr theirs = e.files.transfers().front();
        QCOMPARE(theirs->tid, 1000000);
        QVERIFY(theirs->fromAgent);
        QCOMPARE(theirs->direction, TransferDirection::download);
        QVERIFY(QTest::qWaitFor([&] { return theirs->status == TransferStatus::running; }, 10'000));
        QCOMPARE(theirs->partPath, std::optional(QDir(e.downloads).filePath("Snimak ekrana.png.part")));  // created

        // An offer for no transfer of ours, without "fromAgent".
        e.offer(77, "x", 1);
        QCOMPARE(QString::fromStdString(e.sent.last().dump()),
                 QStringLiteral(R"({"type":"file-error","tid":77,"error":"nepoznat prenos"})"));
        // A second offer for a running download changes nothing.
        const int before = int(e.sent.size());
        e.offer(1000000, "drugo.png", 99);
        QVERIFY(e.idle());
        QCOMPARE(theirs->name, QStringLiteral("Snimak ekrana.png"));
        QCOMPARE(theirs->size, 3);
        QCOMPARE(int(e.sent.size()), before);
        // Marked as the remote user's, it is refused (its id is taken) and
        // the running download goes on untouched.
        e.offer(1000000, "drugo.png", 99, true);
        QVERIFY(e.idle());
        QCOMPARE(theirs->name, QStringLiteral("Snimak ekrana.png"));
        QCOMPARE(theirs->size, 3);
        QCOMPARE(theirs->status, TransferStatus::running);
        QCOMPARE(e.sent.last()["type"], "file-error");
        e.files.abortAll(QStringLiteral("veza je prekinuta"));
        QVERIFY(e.settle(theirs));
        QVERIFY(e.settle(mine));
    }

    // Ids are shared between the console's count and the agent's. An offer
    // of the remote user whose id an active transfer holds is refused and
    // shown as a failed incoming file; one whose id only ended transfers hold
    // is a new download; the transfer already there is left as it was.
    void agentOffersWithIdsTheConsoleHas_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("running upload") << "running upload" << false;
        QTest::newRow("waiting download") << "waiting download" << false;
        QTest::newRow("finished download") << "finished download" << true;
        QTest::newRow("cancelled upload") << "cancelled upload" << true;
    }

    void agentOffersWithIdsTheConsoleHas()
    {
        QFETCH(QString, holder);
        QFETCH(bool, accepted);
        Engine e;
        FileTransferPtr mine;
        if (holder == "running upload" || holder == "cancelled upload") {
            UploadSource source;
            source.name = QStringLiteral("gore.txt");
            source.size = 3;
            source.open = [] {
                return UploadSource::NextPiece([] { return Result<QByteArray>(QByteArray("abc")); });
            };
            mine = e.files.upload(source, QStringLiteral("C:\\"));
            if (holder == "running upload") {
                e.files.handleJson(Json{{"type", "file-accept"}, {"tid", mine->tid}});
                QCOMPARE(mine->status, TransferStatus::running);
            } else {
                e.files.cancel(mine);
            }
        } else if (holder == "waiting download") {
            mine = e.files.download(RemoteEntry{"a.txt", "C:\\a.txt", false, "file", 3, {}}, e.chosen);
        } else {
            mine = e.running("a.txt", 3);
            e.chunks(mine->tid, "abc");
            e.end(mine->tid);
            QVERIFY(e.settle(mine));
            QCOMPARE(mine->status, TransferStatus::done);
        }
        const TransferStatus before = mine->status;
        const QString mineName = mine->name;
        e.sent.clear();
        e.offer(mine->tid, "od korisnika.txt", 4, true);
        QCOMPARE(e.files.transfers().size(), 2u);
        const FileTransferPtr theirs = e.files.transfers().front();
        QVERIFY(theirs != mine);
        QCOMPARE(theirs->name, QStringLiteral("od korisnika.txt"));
        QVERIFY(theirs->fromAgent);
        QCOMPARE(mine->status, before);
        QCOMPARE(mine->name, mineName);
        if (!accepted) {
            QCOMPARE(theirs->status, TransferStatus::failed);
            QCOMPARE(theirs->error, std::optional<QString>(QStringLiteral("prenos sa istim brojem je već u toku")));
            QCOMPARE(QString::fromStdString(e.sent.last().dump()),
                     QStringLiteral(R"({"type":"file-error","tid":1,"error":"prenos sa istim brojem je već u toku"})"));
            QSignalSpy finished(&e.files, &FileTransferManager::finished);
            QVERIFY(finished.wait(1000));
            QCOMPARE(finished.first().first().value<FileTransferPtr>(), theirs);
            if (holder == "waiting download") {
                // The console's own download still takes its offer.
                e.offer(mine->tid, "a.txt", 3);
                QVERIFY(QTest::qWaitFor([&] { return mine->status == TransferStatus::running; }, 10'000));
                e.chunks(mine->tid, "abc");
                e.end(mine->tid);
                QVERIFY(e.settle(mine));
                QCOMPARE(mine->status, TransferStatus::done);
            }
            return;
        }
        // Accepted: messages and chunks of that id now reach the new download.
        QVERIFY(QTest::qWaitFor([&] { return theirs->status == TransferStatus::running; }, 10'000));
        QCOMPARE(e.sentOfType("file-accept").size(), 1);
        e.chunks(theirs->tid, "wxyz");
        e.end(theirs->tid);
        QVERIFY(e.settle(theirs));
        QCOMPARE(theirs->status, TransferStatus::done);
        QCOMPARE(contentOf(*theirs->localPath), QByteArray("wxyz"));
        QCOMPARE(mine->status, before);
        // The console's next transfer does not take an id an active agent transfer holds.
        e.offer(mine->tid + 1, "drugi.txt", 1, true);
        const auto next = e.files.download(RemoteEntry{"b.txt", "C:\\b.txt", false, "file", 1, {}});
        QVERIFY(next->tid != mine->tid + 1);
        e.files.abortAll(QStringLiteral("veza je prekinuta"));
        for (const auto& t : e.files.transfers())
            QVERIFY(e.settle(t));
    }

    // A running download to which nothing arrives fails after a minute of
    // silence (seen: stuck at "5,31 MB / 8,00 MB" for minutes); each chunk
    // starts the minute anew.
    void aSilentDownloadFails()
    {
        Engine e;
        const auto t = e.running("a.bin", 300000);
        e.clock.advance(Millis(30'000));
        e.chunks(t->tid, bytesOf(65536));
        QVERIFY(e.files.disk().waitIdle(std::chrono::seconds(10)));  // the disk has answered: only the agent is silent
        e.clock.advance(Millis(59'999));
        QCOMPARE(t->status, TransferStatus::running);
        e.clock.advance(Millis(1));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("udaljeni računar ne šalje podatke")));
        QCOMPARE(e.sent.last()["type"], "file-cancel");
        QVERIFY(e.settle(t));
        QCOMPARE(e.filesOnDisk(), QStringList());
    }

    // A download whose disk does not answer fails with the disk's text after a
    // minute (not the agent's: it waits for acknowledgements the disk holds
    // back), in each phase of its disk work; a healthy download beside it
    // runs to its end meanwhile; the partial file goes once the disk returns.
    void aDiskThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("making the partial file") << "prepare";
        QTest::newRow("writing") << "write";
        QTest::newRow("closing at the end") << "end";
    }
    void aDiskThatDoesNotAnswer()
    {
        QFETCH(QString, phase);
        Engine e;
        const auto hold = DiskHold::on(e.files);
        const QByteArray data = bytesOf(524288, 3);
        FileTransferPtr hung;
        if (phase == "prepare") {
            hung = e.files.download(RemoteEntry{"a.bin", "C:\\a.bin", false, "file", 524288, {}}, e.chosen);
            hold->hold(hung->diskKey);
            e.offer(hung->tid, "a.bin", 524288);
        } else {
            hung = e.running("a.bin", 524288);
            QCOMPARE(hung->status, TransferStatus::running);
            if (phase == "end") {
                e.chunks(hung->tid, data);
                QVERIFY(e.waitSent("file-ack", 2));
                hold->hold(hung->diskKey);
                e.end(hung->tid);
            } else {
                hold->hold(hung->diskKey);
                e.chunks(hung->tid, data.left(262144));  // an acknowledgement is due after the write
            }
        }
        QVERIFY(hold->blocked(1));
        const auto acksOf = [&](std::int64_t tid) {
            return std::count_if(e.sent.begin(), e.sent.end(), [&](const Json& m) { return m["type"] == "file-ack" && m["tid"] == tid; });
        };
        const auto acks = acksOf(hung->tid);

        const auto healthy = e.running("b.bin", 524288);
        QCOMPARE(healthy->status, TransferStatus::running);
        e.chunks(healthy->tid, data);
        e.end(healthy->tid);
        QVERIFY(QTest::qWaitFor([&] { return !healthy->isActive(); }, 10'000));
        QCOMPARE(healthy->status, TransferStatus::done);
        QCOMPARE(contentOf(*healthy->localPath), data);

        e.clock.advance(Millis(59'999));
        QVERIFY(hung->isActive());
        e.clock.advance(Millis(1));
        QCOMPARE(hung->status, TransferStatus::failed);
        QCOMPARE(hung->error, std::optional<QString>(QStringLiteral("fajl se ne može upisati: disk ne odgovara")));
        QCOMPARE(e.sent.last()["type"], "file-cancel");
        QCOMPARE(e.sent.last()["tid"], hung->tid);
        QCOMPARE(acksOf(hung->tid), acks);
        QVERIFY(e.sentOfType("file-accept").size() == (phase == "prepare" ? 1 : 2));

        hold->release();
        QVERIFY(e.settle(hung));
        QVERIFY(QTest::qWaitFor([&] { return e.filesOnDisk() == QStringList{"izabrani/b.bin"}; }, 10'000));
        QVERIFY(e.idle());
        QCOMPARE(e.sent.last()["type"], "file-cancel");  // the hung one sends nothing more
    }

    // An agent that ignores the window while the disk writes nothing: the
    // bytes waiting for the disk stop at 8 MiB and the download fails.
    void unwrittenBytesAreCapped()
    {
        Engine e;
        const auto hold = DiskHold::on(e.files);
        const std::int64_t size = 16 * 1048576;
        const auto t = e.running("velik.bin", size);
        hold->hold(t->diskKey);
        const QByteArray piece = bytesOf(65536);
        int taken = 0;
        while (t->isActive() && taken < 256) {
            QVERIFY(e.files.handleBinary(chunk::header(std::uint32_t(t->tid)) + piece));
            ++taken;
        }
        QCOMPARE(taken, 129);  // 128 chunks are 8 MiB; the next one is one too many
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("fajl se ne može upisati: disk je prespor")));
        QCOMPARE(e.sent.last()["type"], "file-cancel");
        hold->release();
        QVERIFY(e.settle(t));
        QCOMPARE(e.filesOnDisk(), QStringList());
    }

    // The engine's end waits only briefly for a disk that does not answer;
    // the partial file goes when the disk returns, with nothing delivered to
    // the engine that is gone.
    void theEndDoesNotWaitForAHungDisk()
    {
        QTemporaryDir tmp;
        ManualClock clock;
        QList<Json> sent;
        auto files = std::make_unique<FileTransferManager>([&](const Json& m) { sent.append(m); },
                                                           [](const QByteArray&) {}, [&] { return tmp.path(); }, clock);
        const auto hold = DiskHold::on(*files);
        FileTransferPtr t;
        startHungDownload(*files, *hold, t);
        if (QTest::currentTestFailed())
            return;
        const QString part = *t->partPath;
        QVERIFY(QFileInfo::exists(part));

        files->setDiskExitWait(Millis(200));
        QElapsedTimer took;
        took.start();
        files.reset();
        QVERIFY2(took.elapsed() < 2'000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(t->status, TransferStatus::failed);
        QVERIFY(QFileInfo::exists(part));

        hold->release();
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(part); }, 10'000));
    }

    // A partial file whose write still hangs when the process ends stays
    // behind; the next start removes it, from the console's record of its
    // open partial files. Nothing else goes: not a file the record does not
    // name, not a recorded path that is no partial file, not one whose
    // download ended since, not the partial files of a console still running.
    void aPartialFileLeftAtExitGoesAtTheNextStart()
    {
        QTemporaryDir data, tmp;
        const QString records = QDir(data.path()).filePath("records");
        const auto fileAt = [&](const QString& name) {
            const QString path = QDir(tmp.path()).filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            return path;
        };
        const auto record = [&](const QString& run, const QStringList& lines) {
            QFile f(QDir(records).filePath(run + ".rec"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (const QString& l : lines)
                f.write(l.toUtf8() + '\n');
        };
        partialFiles::start(records);
        partialFiles::waitForSweepForTesting();

        ManualClock clock;
        auto files = std::make_unique<FileTransferManager>([](const Json&) {}, [](const QByteArray&) {},
                                                           [&] { return tmp.path(); }, clock);
        const auto hold = DiskHold::on(*files);
        FileTransferPtr t;
        startHungDownload(*files, *hold, t);
        if (QTest::currentTestFailed())
            return;
        const QString part = *t->partPath;
        files->setDiskExitWait(Millis(50));
        files.reset();
        QVERIFY(QFileInfo::exists(part));

        // Partial files whose downloads ended (renamed or removed) leave the
        // record; a file of that name made later is the user's. Many of them
        // make the record rewrite itself with the open ones.
        QStringList later;
        for (int i = 0; i < 300; ++i) {
            const QString p = fileAt(QStringLiteral("gotov %1.bin.part").arg(i));
            partialFiles::opened(p);
            partialFiles::closed(p);
            later << p;
        }
        const QString mine = fileAt("beleske.part");  // never recorded
        // A console that still runs, with its partial file.
        RunLock other;
        QVERIFY(other.tryTake(QDir(records).filePath("drugi.lock")));
        const QString othersPart = fileAt("drugi.bin.part");
        record("drugi", {"+" + othersPart});
        // A run that ended, whose record names a file that is no partial file.
        const QString notPart = fileAt("vazno.txt");
        record("stari", {"+" + notPart});

        partialFiles::endRunForTesting();  // the process ends, the write still hung
        partialFiles::start(records);      // the next start
        partialFiles::waitForSweepForTesting();
        QVERIFY(!QFileInfo::exists(part));
        for (const QString& p : later)
            QVERIFY2(QFileInfo::exists(p), qPrintable(p));
        QVERIFY(QFileInfo::exists(mine));
        QVERIFY(QFileInfo::exists(othersPart));
        QVERIFY(QFileInfo::exists(QDir(records).filePath("drugi.rec")));
        QVERIFY(QFileInfo::exists(notPart));
        QVERIFY(!QFileInfo::exists(QDir(records).filePath("stari.rec")));
        // Only this run's record and lock and the running console's are left.
        QCOMPARE(QDir(records).entryList(QDir::Files).size(), 4);

        hold->release();  // the hung write returns at last: nothing more goes
        QTest::qWait(50);
        QVERIFY(QFileInfo::exists(mine));
        partialFiles::endRunForTesting();
    }

    void targetFolderThatCannotBeMade()
    {
        Engine e;
        QFile blocker(QDir(e.tmp.path()).filePath("fajl-a-ne-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto t = e.files.download(RemoteEntry{"a.txt", "C:\\a.txt", false, "file", {}, {}},
                                        QDir(blocker.fileName()).filePath("pod"));
        e.offer(t->tid, "a.txt", 3);
        QVERIFY(QTest::qWaitFor([&] { return !t->isActive(); }, 10'000));
        QCOMPARE(t->status, TransferStatus::failed);
        QVERIFY2(t->error->startsWith("ne mogu da sačuvam fajl: "), qPrintable(*t->error));
        QVERIFY(t->error->size() > QStringLiteral("ne mogu da sačuvam fajl: ").size());
        QCOMPARE(e.sent.last()["type"], "file-error");
        QCOMPARE(e.sent.last()["error"], t->error->toStdString());
    }

    void cancelWhilePreparingSendsNoAccept()
    {
        Engine e;
        const auto t = e.files.download(RemoteEntry{"a.txt", "C:\\a.txt", false, "file", {}, {}}, e.chosen);
        e.offer(t->tid, "a.txt", 3);
        e.files.cancel(t);  // the partial file is being made on the disk thread
        QVERIFY(e.settle(t));
        QVERIFY(e.idle());
        QCOMPARE(e.sentOfType("file-accept").size(), 0);
        QCOMPARE(e.filesOnDisk(), QStringList());
    }

    void uniqueNames()
    {
        Engine e;
        const QDir dir(e.chosen);
        for (const char* name : {"x.pdf", "x (1).pdf", "slika.png.part"})
            QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
        QVERIFY(dir.mkdir("y.txt"));  // a folder takes the name too
        QCOMPARE(FileTransferManager::_uniquePath(dir.filePath("x.pdf")).value(), dir.filePath("x (2).pdf"));
        QCOMPARE(FileTransferManager::_uniquePath(dir.filePath("y.txt")).value(), dir.filePath("y (1).txt"));
        QCOMPARE(FileTransferManager::_uniquePath(dir.filePath("slika.png.part")).value(), dir.filePath("slika.png (1).part"));
        QCOMPARE(FileTransferManager::_uniquePath(dir.filePath("novo.txt")).value(), dir.filePath("novo.txt"));
        QVERIFY(QFile::link(dir.filePath("nigde"), dir.filePath("link")));  // even a dangling link is taken
        QCOMPARE(FileTransferManager::_uniquePath(dir.filePath("link")).value(), dir.filePath("link (1)"));

        // End to end: the final name is looked for again at the end.
        const auto t = e.running("x.pdf", 3);
        QCOMPARE(t->partPath, std::optional(dir.filePath("x (2).pdf.part")));
        QVERIFY(QFile(dir.filePath("x (2).pdf")).open(QIODevice::WriteOnly));  // appeared meanwhile
        e.chunks(t->tid, "abc");
        e.end(t->tid);
        QVERIFY(e.settle(t));
        // The free name counts up from the name given at the offer.
        QCOMPARE(t->localPath, std::optional(dir.filePath("x (3).pdf")));
        QCOMPARE(contentOf(dir.filePath("x (3).pdf")), QByteArray("abc"));
    }

    // Names count up as users expect, also while other downloads of the
    // same name still have only their partial files.
    void namesCountUp()
    {
        Engine e;
        const QDir dir(e.downloads);
        QVERIFY(QDir().mkpath(e.downloads));
        for (const char* name : {"fajl", "fajl (1)"})
            QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
        e.offer(500, "   ", 1, true);  // nothing left of the name: "fajl"
        const auto first = e.files.transfers().at(0);
        QVERIFY(QTest::qWaitFor([&] { return first->isActive() && first->sink; }, 10'000));
        e.offer(501, "fajl", 1, true);
        const auto second = e.files.transfers().at(0);
        QVERIFY(QTest::qWaitFor([&] { return second->isActive() && second->sink; }, 10'000));
        QCOMPARE(first->partPath, std::optional(dir.filePath("fajl (2).part")));
        QCOMPARE(second->partPath, std::optional(dir.filePath("fajl (3).part")));
        // The second ends first: each keeps the name chosen at its offer.
        e.chunks(501, "b");
        e.end(501);
        QVERIFY(e.settle(second));
        e.chunks(500, "a");
        e.end(500);
        QVERIFY(e.settle(first));
        QCOMPARE(first->localPath, std::optional(dir.filePath("fajl (2)")));
        QCOMPARE(second->localPath, std::optional(dir.filePath("fajl (3)")));
        QCOMPARE(contentOf(dir.filePath("fajl (2)")), QByteArray("a"));
    }

    // A flood of same-named files: each new name costs a few existence
    // checks, not a walk over all earlier names (counted through the hint
    // the search keeps; the names stay the lowest free ones).
    void manySameNamedFiles()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        for (int i = 0; i < 300; ++i) {
            const auto path = FileTransferManager::_uniquePath(dir.filePath("izvestaj.pdf"));
            QVERIFY(path);
            QCOMPARE(path.value(), dir.filePath(i == 0 ? QStringLiteral("izvestaj.pdf")
                                                       : QStringLiteral("izvestaj (%1).pdf").arg(i)));
            QVERIFY(QFile(path.value()).open(QIODevice::WriteOnly));
        }
    }

    // Every offered name can be saved: a name the file system would refuse
    // (255 bytes for one name; with ".part" even 251 are too many) loses the
    // end of its stem, at a character boundary, and keeps its extension.
    void longNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("second");  // the same name offered again
        QTest::addColumn<bool>("fromAgent");
        const QString a246 = QString(246, QLatin1Char('a'));
        const QString a242 = QString(242, QLatin1Char('a'));
        const QString zhe = QStringLiteral("ж");
        const QString smile = QStringLiteral("😀");
        QTest::newRow("ascii 250, fits") << a246 + ".txt" << a246 + ".txt" << a242 + " (1).txt" << false;
        QTest::newRow("ascii 251") << QString(247, 'a') + ".txt" << a246 + ".txt" << a242 + " (1).txt" << false;
        QTest::newRow("ascii 255") << QString(251, 'a') + ".txt" << a246 + ".txt" << a242 + " (1).txt" << false;
        QTest::newRow("ascii 300 from the remote user")
            << QString(296, 'a') + ".txt" << a246 + ".txt" << a242 + " (1).txt" << true;
        QTest::newRow("cyrillic") << zhe.repeated(200) + ".pdf" << zhe.repeated(123) + ".pdf"
                                  << zhe.repeated(121) + " (1).pdf" << false;
        QTest::newRow("emoji") << smile.repeated(100) + ".png" << smile.repeated(61) + ".png"
                               << smile.repeated(60) + " (1).png" << true;
        QTest::newRow("no extension") << QString(300, 'b') << QString(250, 'b') << QString(246, 'b') + " (1)" << false;
        QTest::newRow("odd byte at the cut") << "a" + zhe.repeated(200) << "a" + zhe.repeated(124)
                                             << "a" + zhe.repeated(122) + " (1)" << false;
        QTest::newRow("cut before spaces and dots")
            << QString(240, 'c') + ". . . . . . . . " + QString(40, 'd') + ".doc" << QString(240, 'c') + ".doc"
            << QString(240, 'c') + " (1).doc" << false;
    }

    void longNames()
    {
#ifdef Q_OS_WIN
        QSKIP("the table counts UTF-8 bytes; Windows counts UTF-16 units");
#endif
        QFETCH(QString, offered);
        QFETCH(QString, stored);
        QFETCH(QString, second);
        QFETCH(bool, fromAgent);
        Engine e;
        const QDir dir(fromAgent ? e.downloads : e.chosen);
        for (int round = 0; round < 2; ++round) {
            FileTransferPtr t;
            if (fromAgent) {
                e.offer(1000 + round, offered, 3, true);
                t = e.files.transfers().front();
                QVERIFY(QTest::qWaitFor([&] { return t->status != TransferStatus::waiting; }, 10'000));
            } else {
                t = e.running(offered, 3);
            }
            QVERIFY2(t->status == TransferStatus::running, qPrintable(t->error.value_or("?")));
            QVERIFY(QFileInfo::exists(*t->partPath));
            e.chunks(t->tid, "xyz");
            e.end(t->tid);
            QVERIFY(e.settle(t));
            QVERIFY2(t->status == TransferStatus::done, qPrintable(t->error.value_or("?")));
            QCOMPARE(t->localPath, std::optional(dir.filePath(round == 0 ? stored : second)));
            QCOMPARE(contentOf(*t->localPath), QByteArray("xyz"));
            QCOMPARE(t->name, FileTransferManager::_safeName(offered));  // shown as offered
        }
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("slash parts") << "../../tmp/x.exe" << "x.exe";
        QTest::newRow("backslash parts") << "..\\..\\x" << "x";
        QTest::newRow("absolute") << "/etc/x" << "x";
        QTest::newRow("drive") << "C:\\x" << "x";
        QTest::newRow("drive relative") << "C:x" << "C_x";
        QTest::newRow("forbidden characters") << "a:b?.txt" << "a_b_.txt";
        QTest::newRow("more forbidden") << "<a>|\"*" << "_a____";
        QTest::newRow("NUL and controls") << QString::fromUtf16(u"a\u0000b\u0001\u001f.txt", 9) << "a_b__.txt";
        QTest::newRow("trailing dots") << "report..." << "report";
        QTest::newRow("trailing dots and spaces") << "report. . " << "report";
        QTest::newRow("other white space under trailing dots") << QString::fromUtf16(u"izve\u0161taj\u2029.") << QString::fromUtf16(u"izve\u0161taj");
        QTest::newRow("only dots") << "..." << "fajl";
        QTest::newRow("dot dot") << ".." << "fajl";
        QTest::newRow("only spaces") << "   " << "fajl";
        QTest::newRow("empty") << "" << "fajl";
        QTest::newRow("ends in a separator") << "folder/" << "fajl";
        QTest::newRow("device") << "CON" << "_CON";
        QTest::newRow("device any case, extension") << "con.txt" << "_con.txt";
        QTest::newRow("device, two extensions") << "NUL.tar.gz" << "_NUL.tar.gz";
        QTest::newRow("device, space before dot") << "aux .txt" << "_aux .txt";
        QTest::newRow("serial port") << "COM1.log" << "_COM1.log";
        QTest::newRow("printer port") << "lpt9" << "_lpt9";
        QTest::newRow("superscript port") << QString::fromUtf16(u"COM\u00b9") << QString::fromUtf16(u"_COM\u00b9");
        QTest::newRow("console input") << "CONIN$" << "_CONIN$";
        QTest::newRow("not a device: COM10") << "COM10" << "COM10";
        QTest::newRow("not a device: CONSOLE") << "CONSOLE.txt" << "CONSOLE.txt";
        QTest::newRow("not a device: COM0") << "COM0" << "COM0";
        QTest::newRow("hidden file kept") << ".bashrc" << ".bashrc";
        QTest::newRow("unicode kept") << "Račun – mart.pdf" << "Račun – mart.pdf";
    }

    void safeNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, stored);
        QCOMPARE(FileTransferManager::_safeName(offered), stored);
    }

    void hostileOfferedNamesStayInTheChosenFolder()
    {
        Engine e;
        const QStringList hostile = {"..\\..\\x", "../../y", "/etc/z", "C:\\w", "..", "/",
                                     QStringLiteral("a") + QChar(0) + QStringLiteral("/../b"), "nul"};
        for (const QString& name : hostile) {
            const auto t = e.files.download(RemoteEntry{"f", "C:\\f", false, "file", {}, {}}, e.chosen);
            e.offer(t->tid, name, 1);
            QVERIFY(QTest::qWaitFor([&] { return t->status == TransferStatus::running; }, 10'000));
            e.chunks(t->tid, "!");
            e.end(t->tid);
            QVERIFY(e.settle(t));
            QCOMPARE(t->status, TransferStatus::done);
            QCOMPARE(QFileInfo(*t->localPath).absolutePath(), QFileInfo(e.chosen).absoluteFilePath());
        }
        const QStringList all = e.filesOnDisk();
        QCOMPARE(all.size(), hostile.size());
        for (const QString& f : all)
            QVERIFY2(f.startsWith("izabrani/") && f.count('/') == 1, qPrintable(f));
    }
};

QTEST_MAIN(FileDownloadTest)
#include "test_file_download.moc"
