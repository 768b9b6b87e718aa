// Files moving between the console and the relay simulator's agent over real
// loopback, through RelayClient and the transfer engine: listings, downloads
// and uploads compared byte for byte, a folder as a ZIP that opens, the
// remote user's file, every fault of the simulator ending with its text and
// no partial file, and the send budget holding on a slow link.
#include "files/file_panel.h"
#include "files/file_transfer.h"
#include "platform/known_folders.h"
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "files/upload_source.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

namespace {

// Throws when the JSON value is not a string, so a wrongly typed field ends the test rather than
// reading as empty. The bytes are taken as UTF-8.
QString text(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// One console and one simulated relay sharing a temporary folder. A test constructs it, calls
// open() once, and then works through files(); the options can still be changed on the running
// simulator through sim->options().
struct Peer {
    explicit Peer(std::function<void(RelaySimOptions&)> tune = {})
    {
        RelaySimOptions o;
        // open() signs in with these same two strings, so a change here needs the same change
        // there.
        o.user = QStringLiteral("tehničar");
        o.password = QStringLiteral("tajna");
        o.devices = 12;
        o.streamFrames = false;
        // Runs after the defaults and before the simulator is built, so a test overrides only what
        // it needs.
        if (tune)
            tune(o);
        sim = std::make_unique<RelaySim>(o);
        // The hook is shared by the whole process and captures this object. Two peers alive at
        // once would replace each other's folder, and the destructor has to clear the hook before
        // tmp is gone.
        knownFolders::setLookupForTesting([this](knownFolders::Folder) { return tmp.path(); });
    }
    ~Peer() { knownFolders::setLookupForTesting({}); }

    // Signs in and opens a session to a device whose agent moves files.
    bool open()
    {
        if (!sim->listen())
            return false;
        // Takes the first device that is online, not busy and whose version starts with "1.2";
        // once device is set, the isEmpty() test skips the rest.
        for (const Json& d : sim->agentsJson())
            if (device.isEmpty() && d["online"] == true && d["busy"] == false && text(d["version"]).startsWith("1.2"))
                device = text(d["id"]);
        client.connect(sim->url().toString(), QStringLiteral("tehničar"), QStringLiteral("tajna"));
        if (!QTest::qWaitFor([&] { return client.state() == RelayState::authed; }, 10'000))
            return false;
        // The spy must exist before connectToDevice(), or an event raised early would be missed.
        // The first event decides: anything but connected makes open() return false.
        QSignalSpy events(&client, &RelayClient::sessionEvents);
        client.connectToDevice(device);
        return QTest::qWaitFor([&] { return events.count() > 0; }, 10'000)
               && events.at(0).at(0).value<SessionEvent>() == SessionEvent::connected;
    }

    FileTransferManager& files() { return client.files(); }
    QString downloads() const { return QDir(tmp.path()).filePath(QStringLiteral("Remote Kalmeno")); }

    // True means only that the transfer has ended, whether done, failed or cancelled, so callers
    // check the status next. The limit is real time; the engine's own time-outs follow the manual
    // clock, which stands still until a test advances it.
    bool finish(const FileTransferPtr& t, int ms = 60'000)
    {
        return QTest::qWaitFor([&] { return !t->isActive(); }, ms);
    }
    // Files below the temporary folder; a ".part" among them is a leak.
    QStringList filesOnDisk() const
    {
        QStringList out;
        QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(tmp.path()).relativeFilePath(it.next());
        // QDirIterator promises no order, so sorting keeps comparisons with a fixed list stable.
        out.sort();
        return out;
    }
    bool noPartialFiles() const
    {
        // Polls because a partial file may be removed a moment after the transfer's status
        // changes. The test is a substring search over all names joined together, so no file a
        // test creates may have ".part" in its name.
        return QTest::qWaitFor([&] { return !filesOnDisk().join('|').contains(".part"); }, 10'000);
    }

    // Members are destroyed in reverse order, so the order here matters: the client goes before
    // the clock it refers to and before the simulator, and the folder is deleted last, when
    // nothing uses it any more.
    QTemporaryDir tmp;
    std::unique_ptr<RelaySim> sim;
    ManualClock clock;
    RelayClient client{clock};
    QString device;
};

// A file that cannot be opened or read gives an empty array, which differs from the 32-byte digest
// of any readable file, even an empty one.
QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

QByteArray pattern(qint64 size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // The first term alone repeats every 256 bytes, which would hide blocks that are swapped or
    // sent twice. The last term shifts the values at each KiB: with seed 1, byte 0 is 1 and byte
    // 1024 is 14, where it would otherwise be 1 again. The whole pattern repeats after 256 KiB.
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed + (i >> 10) * 13) & 0xff);
    return b;
}

// The entries of a ZIP file and their contents, read with libzip.
std::optional<std::map<QString, QByteArray>> unzip(const QString& path)
{
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse it when
    // they disagree, which is stricter than merely finding a directory to read.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return std::nullopt;
    std::map<QString, QByteArray> out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        // Anything but the full announced length counts as a failure, including the -1 libzip
        // returns on an error. An empty entry passes with 0 equal to 0.
        const bool ok = f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
        if (f)
            zip_fclose(f);
        if (!ok) {
            zip_discard(archive);
            return std::nullopt;
        }
        // st.name points into memory owned by the archive, so it is copied into a QString before
        // zip_discard() frees it. The map also sorts the entries by name, which the folder test
        // relies on.
        out[QString::fromUtf8(st.name)] = data;
    }
    // Discard rather than close: the archive was only read, so there is nothing to write back.
    zip_discard(archive);
    return out;
}

}  // namespace

// Each test builds its own Peer, so it starts with an empty folder and with transfer numbers from
// 1.
class FileTransferEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void listingsOfTheAgent()
    {
        Peer p;
        QVERIFY(p.open());
        RemoteBrowser browser(p.files());
        // The optional tells "no answer yet" apart from an answer that is a failure. The callback
        // writes to it by reference from the event loop, which runs inside the wait below.
        std::optional<Result<RemoteListing>> got;
        browser.list(QStringLiteral("C:\\Prenos"), nullptr, [&](Result<RemoteListing> r) { got.emplace(std::move(r)); });
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 10'000));
        QVERIFY(got->ok());
        QStringList names;
        // An entry without a size becomes -1, which keeps a folder distinct from an empty file
        // with size 0.
        for (const auto& e : got->value().entries)
            names << e.name + ":" + e.kind + ":" + QString::number(e.size.value_or(-1));
        // The names are not sorted first, so the order of the listing is checked too: the folder
        // leads, then the files.
        QCOMPARE(names, (QStringList{"Podfolder:dir:-1", "mali.txt:file:100", "prazan.txt:file:0",
                                     "srednji.bin:file:1048576", "veliki.bin:file:5243201"}));
        QCOMPARE(got->value().parent, std::optional<QString>(QStringLiteral("C:\\")));

        p.sim->options().listingError = true;
        // Without the reset the next wait would end at once on the first listing's result.
        got.reset();
        browser.list(QStringLiteral("C:\\Prenos"), nullptr, [&](Result<RemoteListing> r) { got.emplace(std::move(r)); });
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 10'000));
        QCOMPARE(failureMessage(got->failure()), QStringLiteral("Pristup je odbijen."));
    }

    void downloadsArriveIntact()
    {
        Peer p;
        QVERIFY(p.open());
        // The test does not create this folder; the first download has to.
        const QString into = QDir(p.tmp.path()).filePath(QStringLiteral("ovde"));
        for (const char* name : {"prazan.txt", "mali.txt", "srednji.bin", "veliki.bin"}) {
            const QString remote = QStringLiteral("C:\\Prenos\\") + name;
            const auto t = p.files().download(RemoteEntry{name, remote, false, "file", {}, {}}, into);
            QVERIFY(p.finish(t));
            QCOMPARE(t->status, TransferStatus::done);
            QCOMPARE(*t->localPath, QDir(into).filePath(name));
            QCOMPARE(sha256Of(*t->localPath), p.sim->agentFileSha256(p.device, remote).value());
        }
        QVERIFY(p.noPartialFiles());
    }

    void folderArrivesAsAZipThatOpens()
    {
        Peer p;
        QVERIFY(p.open());
        const auto t = p.files().download(RemoteEntry{"Prenos", "C:\\Prenos", true, "dir", {}, {}}, p.tmp.path());
        // Checked before the transfer ends: the ".zip" is added when the download is started, not
        // when the file arrives.
        QCOMPARE(t->name, QStringLiteral("Prenos.zip"));
        QVERIFY(p.finish(t));
        QCOMPARE(t->status, TransferStatus::done);
        const auto entries = unzip(*t->localPath);
        QVERIFY(entries);
        QStringList names;
        for (const auto& [name, data] : *entries) {
            names << name;
            // ZIP entries use forward slashes and the agent's paths backslashes, so
            // "Podfolder/beleška.txt" is looked up as C:\Prenos\Podfolder\beleška.txt. The name is
            // copied because replace() changes its string and map keys are const.
            const QString remote = QStringLiteral("C:\\Prenos\\") + QString(name).replace('/', '\\');
            QCOMPARE(data, p.sim->agentFile(p.device, remote).value());
        }
        // Entry names are relative to the requested folder, with no leading "Prenos/", and the
        // subfolder has no entry of its own.
        QCOMPARE(names, (QStringList{"Podfolder/beleška.txt", "mali.txt", "prazan.txt", "srednji.bin", "veliki.bin"}));
    }

    void uploadsArriveIntact()
    {
        // Declared before the Peer so that it outlives the simulator, which stores uploads in it.
        QTemporaryDir scratch;
        Peer p([&](RelaySimOptions& o) { o.uploadDir = scratch.path(); });
        QVERIFY(p.open());
        int seed = 0;
        // The sizes cover no data at all, less than one chunk, an exact multiple of 64 KiB, and
        // two lengths beyond the 4 MiB window, which cannot finish unless acknowledgements arrive.
        // Each file gets its own seed, so one upload cannot pass for another.
        for (qint64 size : {qint64(0), qint64(100), qint64(1048576), qint64(5 * 1048576 + 321), qint64(24 * 1048576 + 5)}) {
            const QString local = QDir(p.tmp.path()).filePath(QStringLiteral("otprema-%1.bin").arg(size));
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pattern(size, ++seed));
            // Closing flushes the buffered bytes; before that, fromPath() could see a shorter
            // file.
            f.close();
            auto source = UploadSource::fromPath(local);
            QVERIFY(source.ok());
            const auto t = p.files().upload(source.take(), QStringLiteral("C:\\Prenos"));
            QVERIFY(p.finish(t));
            QCOMPARE(t->status, TransferStatus::done);
            QCOMPARE(*t->path, QStringLiteral("C:\\Prenos\\otprema-%1.bin").arg(size));  // from "file-accept"
            QCOMPARE(p.sim->agentFileSha256(p.device, *t->path).value(), sha256Of(local));
            // The line above asks the simulator for its hash; this one reads the stored file back
            // from the disk independently.
            QCOMPARE(sha256Of(p.sim->agentScratchPath(p.device, *t->path)), sha256Of(local));
        }
    }

    void fileOfTheRemoteUserGoesToTheDownloadFolder()
    {
        Peer p;
        QVERIFY(p.open());
        QVERIFY(p.sim->pushFileFromAgent(QStringLiteral("Snimak ekrana.png"), 1536 * 1024 + 77));
        // The console asked for nothing here, so the new row in the list is the first sign of the
        // incoming file.
        QVERIFY(QTest::qWaitFor([&] { return !p.files().transfers().empty(); }, 10'000));
        const auto t = p.files().transfers().front();
        QVERIFY(t->fromAgent);
        QVERIFY(p.finish(t));
        QCOMPARE(t->status, TransferStatus::done);
        QCOMPARE(*t->localPath, QDir(p.downloads()).filePath("Snimak ekrana.png"));
        QCOMPARE(QFileInfo(*t->localPath).size(), 1536 * 1024 + 77);
    }

    // The agent numbers the files its user sends from 1, as the console
    // numbers its own. A push with the id of a transfer the console has
    // ended arrives as a new transfer (the ended row stays); one with the id
    // of a transfer still active is refused with "file-error" and listed as
    // a failed incoming file with its name.
    void agentPushesNumberedFromOne()
    {
        Peer p;
        QVERIFY(p.open());
        const QString local = QDir(p.tmp.path()).filePath(QStringLiteral("beleska.txt"));
        {
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pattern(5000, 1));
        }
        // The console's transfers 1 (an upload) and 2 (a download) end.
        const auto up = p.files().upload(UploadSource::fromPath(local).take(), QStringLiteral("C:\\Prenos"));
        QVERIFY(p.finish(up));
        QCOMPARE(up->status, TransferStatus::done);
        const auto down = p.files().download(RemoteEntry{"mali.txt", "C:\\Prenos\\mali.txt", false, "file", {}, {}});
        QVERIFY(p.finish(down));
        QCOMPARE(down->status, TransferStatus::done);
        QCOMPARE(up->tid, 1);
        QCOMPARE(down->tid, 2);
        // Searches everything the simulator has received so far. The defaults in value() let
        // messages without a type or number pass by instead of throwing.
        const auto sawDone = [&](std::int64_t tid) {
            for (const Json& m : p.sim->receivedMessages())
                if (m.value("type", "") == "file-done" && m.value("tid", 0) == tid)
                    return true;
            return false;
        };
        // The console's row can be done before its "file-done" has crossed the connection. Pushing
        // earlier could find number 2 still in use at the agent.
        QVERIFY(QTest::qWaitFor([&] { return sawDone(2); }, 10'000));  // the agent has let go of 2
        // The console's transfer 3 waits for an offer that does not come.
        p.sim->options().neverOffer = true;
        const auto waiting = p.files().download(RemoteEntry{"srednji.bin", "C:\\Prenos\\srednji.bin", false, "file", {}, {}});
        QCOMPARE(waiting->tid, 3);
        // Waits until the request has reached the agent, so that number 3 is certainly taken on
        // both sides when the pushes begin.
        QVERIFY(QTest::qWaitFor([&] {
            for (const Json& m : p.sim->receivedMessages())
                if (m.value("type", "") == "file-get" && m.value("tid", 0) == 3)
                    return true;
            return false;
        }, 10'000));

        const std::vector<std::pair<QString, qint64>> pushes{
            {QStringLiteral("Snimak 1.png"), 200'000}, {QStringLiteral("Snimak 2.png"), 3'000}, {QStringLiteral("Snimak 3.png"), 4'000}};
        std::vector<std::int64_t> ids;
        // A push the simulator does not start is recorded as -1 and shows up in the comparison of
        // numbers below.
        for (const auto& [name, size] : pushes)
            ids.push_back(p.sim->pushFileFromAgent(name, size).value_or(-1));
        QCOMPARE(ids, (std::vector<std::int64_t>{1, 2, 3}));
        const auto byName = [&](const QString& name) {
            for (const auto& t : p.files().transfers())
                if (t->name == name)
                    return t;
            // An explicit empty pointer, since a plain nullptr would give the lambda a second
            // return type and not compile.
            return FileTransferPtr();
        };
        QVERIFY(QTest::qWaitFor([&] {
            for (const auto& [name, size] : pushes)
                if (!byName(name) || byName(name)->isActive())
                    return false;
            return true;
        }, 20'000));
        // Three transfers of the console and three pushes: a reused number adds a row and does not
        // replace the ended one.
        QCOMPARE(p.files().transfers().size(), std::size_t(6));
        for (int i = 0; i < 2; ++i) {
            const auto t = byName(pushes[size_t(i)].first);
            QVERIFY(t->fromAgent);
            QCOMPARE(t->tid, ids[size_t(i)]);
            QCOMPARE(t->status, TransferStatus::done);
            QCOMPARE(*t->localPath, QDir(p.downloads()).filePath(pushes[size_t(i)].first));
            QCOMPARE(QFileInfo(*t->localPath).size(), pushes[size_t(i)].second);
        }
        const auto refused = byName(QStringLiteral("Snimak 3.png"));
        QVERIFY(refused->fromAgent);
        QCOMPARE(refused->tid, 3);
        QCOMPARE(refused->direction, TransferDirection::download);
        QCOMPARE(refused->status, TransferStatus::failed);
        QCOMPARE(refused->error, std::optional(QStringLiteral("prenos sa istim brojem je već u toku")));
        // The failed row appears locally first; the refusal still has to travel to the simulator,
        // hence a wait of its own.
        QVERIFY(QTest::qWaitFor([&] {
            for (const Json& m : p.sim->receivedMessages())
                if (m.value("type", "") == "file-error" && m.value("tid", 0) == 3)
                    return true;
            return false;
        }, 10'000));
        QVERIFY(!QFileInfo::exists(QDir(p.downloads()).filePath(QStringLiteral("Snimak 3.png"))));
        // The console's own transfers keep their rows and states.
        QCOMPARE(up->status, TransferStatus::done);
        QCOMPARE(down->status, TransferStatus::done);
        QCOMPARE(waiting->status, TransferStatus::waiting);
        QVERIFY(p.noPartialFiles());
        // What the technician sees of the refused file: its name, as the
        // remote user's, failed, with the reason.
        const TransferTileTexts tile = transferTileTexts(*refused, QDateTime::currentDateTime());
        QCOMPARE(tile.title, QStringLiteral("Snimak 3.png (poslao korisnik)"));
        QCOMPARE(tile.tone, TransferTileTexts::Tone::failed);
        QVERIFY2(tile.statusLine.contains(QStringLiteral("prenos sa istim brojem je već u toku")), qPrintable(tile.statusLine));
    }

    void faultsEndWithTheirText_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("never offer") << "neverOffer" << "udaljeni računar ne odgovara";
        // Half of veliki.bin, rounded down: 5243201 / 2 = 2621600.
        QTest::newRow("short file") << "shortFile" << "fajl nije stigao ceo (2621600 od 5243201 bajtova)";
        QTest::newRow("too much data") << "tooMuchData" << "stiglo je više podataka nego što je najavljeno";
        QTest::newRow("error halfway") << "errorHalfway" << "Greška pri čitanju diska.";
        QTest::newRow("never ack (upload)") << "neverAck" << "udaljeni računar ne potvrđuje prijem";
    }

    void faultsEndWithTheirText()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        // At most one of these flags is set, by comparing with the row's word. A misspelt word
        // would leave them all off, and the transfer would then end as done and fail the status
        // check.
        Peer p([&](RelaySimOptions& o) {
            o.neverOffer = fault == "neverOffer";
            o.shortFile = fault == "shortFile";
            o.tooMuchData = fault == "tooMuchData";
            o.errorHalfway = fault == "errorHalfway";
            o.neverAck = fault == "neverAck";
        });
        QVERIFY(p.open());
        FileTransferPtr t;
        if (fault == "neverAck") {
            const QString local = QDir(p.tmp.path()).filePath("veliki");
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 6 MiB is more than the 4 MiB window, so without acknowledgements the upload must
            // stop partway.
            f.write(pattern(6 * 1048576, 3));
            f.close();
            t = p.files().upload(UploadSource::fromPath(local).take(), QStringLiteral("C:\\Prenos"));
            // Sending stops one chunk beyond the window (a chunk is 64 KiB at
            // most, less while the link's rate is still being measured).
            QVERIFY(QTest::qWaitFor([&] { return t->doneBytes > 4194304; }, 20'000));
            // Real time in which a sender that ignored the window would go on and be caught by the
            // next check, whose limit is 4194304 + 65536 = 4259840 bytes.
            QTest::qWait(100);
            QVERIFY2(t->doneBytes <= 4194304 + 65536, qPrintable(QString::number(t->doneBytes)));
            // Jumps the manual clock over the whole wait for an acknowledgement, so the test does
            // not take a minute.
            p.clock.advance(Millis(60'000));
        } else {
            t = p.files().download(RemoteEntry{"veliki.bin", "C:\\Prenos\\veliki.bin", false, "file", {}, {}});
            if (fault == "neverOffer") {
                // Lets the request go out and the wait for the offer settle before the clock
                // jumps.
                QTest::qWait(100);
                p.clock.advance(Millis(60'000));
            }
        }
        QVERIFY(p.finish(t));
        QCOMPARE(t->status, TransferStatus::failed);
        QCOMPARE(t->error, std::optional(text));
        QVERIFY(p.noPartialFiles());
        // An upload leaves its own source file in the folder, so only a failed download can be
        // expected to leave it empty.
        if (t->direction == TransferDirection::download)
            QCOMPARE(p.filesOnDisk(), QStringList());
    }

    void uploadOnASlowLinkKeepsTheSendQueueShort()
    {
        Peer p([](RelaySimOptions& o) { o.linkBitsPerSec = 20'000'000; });
        QVERIFY(p.open());
        const QString local = QDir(p.tmp.path()).filePath("veliki");
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 3 MiB stays within the 4 MiB window, so missing acknowledgements never hold the sender
        // back and the send budget alone limits the queue.
        f.write(pattern(3 * 1048576, 5));
        f.close();
        const auto t = p.files().upload(UploadSource::fromPath(local).take(), QStringLiteral("C:\\Prenos"));
        // 3 MiB take about 1.3 s at 20 Mbit/s; the limit only ends a hang.
        QElapsedTimer running;
        running.start();
        std::int64_t worst = 0;
        while (t->isActive() && running.elapsed() < 60'000) {
            // qWait() also runs the event loop that moves the upload along; a plain sleep would
            // stall it. The queue is sampled after each input message, so that message is counted
            // in it.
            QTest::qWait(2);
            p.client.sendInput(Json{{"kind", "move"}, {"x", 0.5}, {"y", 0.5}});
            worst = std::max(worst, p.client.sendQueueBytes());
        }
        QVERIFY2(t->status == TransferStatus::done,
                 qPrintable(QStringLiteral("sent %1, acknowledged %2 of %3 after %4 ms")
                                .arg(t->doneBytes).arg(t->ackedBytes).arg(t->size).arg(running.elapsed())));
        QCOMPARE(p.sim->agentFileSha256(p.device, *t->path).value(), sha256Of(local));
        // The upload alone may queue up to its budget; the input messages add a little.
        QVERIFY2(worst <= FileTransferManager::kSendBudget + 4096, qPrintable(QString::number(worst)));
        // Shows that the samples caught data in the queue; if they had all been 0, the upper limit
        // would hold without proving anything.
        QVERIFY(worst > 0);
    }
};

QTEST_MAIN(FileTransferEndToEndTest)
#include "test_file_transfer_e2e.moc"
