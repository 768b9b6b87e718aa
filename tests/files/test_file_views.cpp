// The file views' rules without a relay: which agents can move files, file
// icons, folder comparisons and names, every text of a transfers-list row,
// and the transfers list model updating rows in place.
#include "files/file_transfer.h"
#include "files/file_panel.h"
#include "files/transfers_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Only the direction, status and name are filled in. The id, sizes, paths and times keep their
// defaults until a test sets them. The pointer is shared, so a test that has put the transfer into
// the engine can still change it through its own copy.
FileTransferPtr transfer(TransferDirection direction, TransferStatus status, const QString& name)
{
    auto t = std::make_shared<FileTransfer>();
    t->direction = direction;
    t->status = status;
    t->name = name;
    return t;
}

// A table column of plain strings cannot hold an absent value, so "-" stands for it. An empty
// string stays a present value: opt("") holds "", opt("-") holds nothing.
std::optional<QString> opt(const QString& s)
{
    return s == QLatin1String("-") ? std::nullopt : std::optional<QString>(s);
}

// An engine, its model and a clock moved by hand. The member order matters: the manager uses the
// clock, the model uses both and the tester uses the model, so each is built after what it needs
// and destroyed before it.
struct Engine {
    ManualClock clock;
    // Both sending callbacks drop what they get, so a test can run the engine with no connection.
    // A test that wants to see the messages needs a manager of its own.
    FileTransferManager files{[](const Json&) {}, [](const QByteArray&) {}, [] { return QStringLiteral("/tmp"); },
                              clock};
    TransfersModel model{&files, clock};
    // Qt's tester listens to the model's signals and turns an inconsistent row insertion, removal
    // or index into a test failure. Every test that uses this struct's model therefore checks the
    // model contract too, without asserting it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    FileTransferPtr add(TransferDirection d, TransferStatus s, const QString& name)
    {
        auto t = transfer(d, s, name);
        // The id is taken from the engine's own counter before the insert, so the list does not
        // hold this entry without its id.
        t->tid = files._newTid();
        files._insert(t);
        return t;
    }
    // The model updates once per event-loop turn, in the turn after the
    // engine's notifications.
    void turn() { QCoreApplication::sendPostedEvents(); }
};

}  // namespace

// QtTest runs each private slot as a test. Where a slot with the same name and the ending _data
// exists, it fills a table first and the test runs once per row. The model tests each build their
// own Engine, so no state passes from one to another.
class FileViewsTest : public QObject {
    Q_OBJECT
private slots:
    // The lowest accepted version is 1.1, decided by the first two parts, and both must be
    // numbers. A third part does not help: 1.0.9 is still below 1.1.
    void agentVersions_data()
    {
        QTest::addColumn<QString>("version");  // "-": absent
        QTest::addColumn<bool>("supported");
        QTest::newRow("1.1") << "1.1" << true;
        QTest::newRow("1.1.0") << "1.1.0" << true;
        QTest::newRow("1.10") << "1.10" << true;
        // The second part counts only within the same first part: 2.0 passes although its 0 is
        // less than 1.
        QTest::newRow("2.0") << "2.0" << true;
        QTest::newRow("2.4.0") << "2.4.0" << true;
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("1.0.9") << "1.0.9" << false;
        QTest::newRow("1.0.3") << "1.0.3" << false;
        // A larger first number is not enough when the second part is missing.
        QTest::newRow("2") << "2" << false;
        QTest::newRow("1.x") << "1.x" << false;
        QTest::newRow("x.5") << "x.5" << false;
        QTest::newRow("0.9") << "0.9" << false;
        // Empty and absent are separate rows because opt() makes a present empty string of one and
        // no value of the other. Both must mean no support.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << "-" << false;
    }
    void agentVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, supported);
        QCOMPARE(agentSupportsFiles(opt(version)), supported);
    }

    void fileIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // The file name doubles as the row's label, so a failure shows which name went wrong. The
        // kind travels as an int, which needs no metatype registration for the enum.
        const auto row = [](const char* name, FileIconKind kind) { QTest::newRow(name) << name << int(kind); };
        for (const char* n : {"a.jpg", "a.JPEG", "a.png", "a.bmp", "x.y.gif"})
            row(n, FileIconKind::image);
        for (const char* n : {"a.mp4", "a.avi", "a.MKV", "cam1.dav"})
            row(n, FileIconKind::video);
        for (const char* n : {"a.zip", "a.rar", "a.7z"})
            row(n, FileIconKind::archive);
        for (const char* n : {"a.txt", "a.log", "a.ini", "a.cfg", "a.json", "a.xml"})
            row(n, FileIconKind::text);
        for (const char* n : {"setup.exe", "setup.MSI"})
            row(n, FileIconKind::application);
        row("racun.pdf", FileIconKind::pdf);
        // The extension is what follows the last dot, and a leading dot does not start one. So
        // .txt has none, "a." has an empty one, "pdf" has no dot at all, and arhiva.tar.gz counts
        // as gz, which is not among the archive kinds.
        for (const char* n : {"README", ".txt", ".bashrc", "a.", "a.docx", "arhiva.tar.gz", "pdf"})
            row(n, FileIconKind::generic);
        row(".config.json", FileIconKind::text);  // more than the leading dot
    }
    void fileIcons()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(fileIcon(name)), kind);
    }

    void sameDir_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("win");
        QTest::addColumn<bool>("same");
        // An empty path equals nothing, not even another empty one, so two unknown folders are not
        // taken for the same place.
        QTest::newRow("empty a") << "" << "C:\\Temp" << true << false;
        QTest::newRow("empty both") << "" << "" << true << false;
        QTest::newRow("win case") << "C:\\Users\\Ana" << "c:\\users\\ana" << true << true;
        // With the Windows rules both slashes are the same separator, and one at the end is
        // ignored.
        QTest::newRow("win slashes") << "C:/Users/Ana" << "C:\\Users\\Ana\\" << true << true;
        // Guards against a comparison by prefix: one path begins with the whole of the other.
        QTest::newRow("win other") << "C:\\Users\\Ana" << "C:\\Users\\Ana2" << true << false;
        // The separator at the end is ignored for a drive root as well, together with the letter's
        // case.
        QTest::newRow("win root") << "C:\\" << "c:" << true << true;
#ifndef Q_OS_WIN
        // With the POSIX rules case matters and a backslash is an ordinary character of a name.
        // These two rows are built only on hosts other than Windows.
        QTest::newRow("posix case") << "/home/Ana" << "/home/ana" << false << false;
        QTest::newRow("posix backslash") << "/home/a\\b" << "/home/a/b" << false << false;
#endif
        QTest::newRow("posix trailing") << "/home/ana/" << "/home/ana" << false << true;
        QTest::newRow("posix double") << "/home//ana" << "/home/ana" << false << true;
    }
    void sameDir()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, win);
        QFETCH(bool, same);
        QCOMPARE(filepath::sameDir(a, b, win), same);
        // Each row lists its paths in one order only, so the swapped call checks that the answer
        // does not depend on the order.
        QCOMPARE(filepath::sameDir(b, a, win), same);
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("path");  // "-": absent
        QTest::addColumn<bool>("win");
        QTest::addColumn<QString>("folderPart");
        QTest::addColumn<QString>("name");
        QTest::newRow("absent") << "-" << true << "" << "";
        QTest::newRow("empty") << "" << true << "" << "";
        QTest::newRow("win file") << "C:\\Users\\Ana\\Desktop\\a.txt" << true << "C:\\Users\\Ana\\Desktop" << "Desktop";
        // Either slash can end the folder part, and the slashes inside it stay as they were
        // written.
        QTest::newRow("win mixed") << "C:/Users/Ana\\Downloads\\b.zip" << true << "C:/Users/Ana\\Downloads" << "Downloads";
        // The root keeps its separator, because "D:" alone means the current folder of that drive
        // on Windows. A root has no last component, so the whole root serves as its name.
        QTest::newRow("win drive root") << "D:\\a.txt" << true << "D:\\" << "D:\\";
        QTest::newRow("posix") << "/home/ana/Preuzimanja/Remote Kalmeno/a.txt" << false
                               << "/home/ana/Preuzimanja/Remote Kalmeno" << "Remote Kalmeno";
        QTest::newRow("posix root") << "/a.txt" << false << "/" << "/";
        QTest::newRow("no folder") << "a.txt" << false << "" << "";
    }
    void folderNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, win);
        QFETCH(QString, folderPart);
        QFETCH(QString, name);
        // folderPart takes a plain string, so the absent row can be checked only through
        // folderName, which accepts a missing path.
        if (path != QLatin1String("-"))
            QCOMPARE(filepath::folderPart(path, win), folderPart);
        QCOMPARE(filepath::folderName(opt(path), win), name);
    }

    // Every status line, per status and direction.
    void tileTexts_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("doneBytes");
        QTest::addColumn<int>("runningMs");  // -1: never started
        QTest::addColumn<QString>("error");  // "-": none
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<int>("tone");
        // One letter per expected true value. A letter that is missing is checked as false, so an
        // empty string demands that all four are off.
        QTest::addColumn<QString>("flags");  // p: progress, i: indeterminate, c: cancel, r: reveal
        const int up = int(TransferDirection::upload), down = int(TransferDirection::download);
        const int waiting = int(TransferStatus::waiting), running = int(TransferStatus::running),
                  done = int(TransferStatus::done), failed = int(TransferStatus::failed),
                  cancelled = int(TransferStatus::cancelled);
        using Tone = TransferTileTexts::Tone;
        // While waiting, the bar is indeterminate even with a known size, here 10 bytes, and no
        // byte counts are shown.
        QTest::newRow("up waiting") << up << waiting << 10LL << 0LL << -1 << "-" << "-" << "Čeka potvrdu…"
                                    << int(Tone::active) << "pic";
        QTest::newRow("down waiting") << down << waiting << 0LL << 0LL << -1 << "-" << "-"
                                      << "Priprema na udaljenom računaru…" << int(Tone::active) << "pic";
        // Started at this very moment, so the elapsed time is 0 ms. There is nothing to divide by,
        // and the line leaves the speed out.
        QTest::newRow("running first instant") << down << running << 2048LL << 0LL << 0 << "-" << "-"
                                               << "0 B / 2,00 KB" << int(Tone::active) << "pc";
        // 1048576 bytes in 2000 ms are 524288 B/s, which is 512,0 KB/s with 1024 bytes to the KB.
        QTest::newRow("running with speed") << up << running << 3145728LL << 1048576LL << 2000 << "-" << "-"
                                            << "1,00 MB / 3,00 MB · 512,0 KB/s" << int(Tone::active) << "pc";
        // 1001 bytes in 2 s are 500.5 B/s, rounded to 501. Amounts below 1024 stay in bytes, while
        // 10000 / 1024 = 9.77 is shown in KB.
        QTest::newRow("running slow speed") << down << running << 10000LL << 1001LL << 2000 << "-" << "-"
                                            << "1001 B / 9,77 KB · 501 B/s" << int(Tone::active) << "pc";
        // With size 0 no fraction can be computed, so the bar is indeterminate, but the bytes and
        // the speed are still shown.
        QTest::newRow("running size 0") << down << running << 0LL << 500LL << 1000 << "-" << "-"
                                        << "500 B / 0 B · 500 B/s" << int(Tone::active) << "pic";
        QTest::newRow("up done") << up << done << 5LL << 5LL << 10 << "-" << "C:\\Users\\Ana\\Desktop\\a.txt"
                                 << "Poslato u „Desktop\"" << int(Tone::done) << "";
        // Without a path the folder name is empty and the quotes remain around nothing.
        QTest::newRow("up done no path") << up << done << 5LL << 5LL << 10 << "-" << "-" << "Poslato u „\""
                                         << int(Tone::done) << "";
        // Of the finished rows only the download can be revealed, since its file lies on this
        // computer.
        QTest::newRow("down done") << down << done << 5LL << 5LL << 10 << "-" << "/home/ana/Preuzimanja/a.txt"
                                   << "Sačuvano u „Preuzimanja\"" << int(Tone::done) << "r";
        QTest::newRow("failed") << up << failed << 5LL << 1LL << 10 << "udaljeni računar ne potvrđuje prijem" << "-"
                                << "Greška: udaljeni računar ne potvrđuje prijem" << int(Tone::failed) << "";
        QTest::newRow("failed no text") << down << failed << 5LL << 1LL << 10 << "-" << "-" << "Greška: "
                                        << int(Tone::failed) << "";
        // The transfer carries an error text here, but a cancelled row shows its fixed word and
        // not that text.
        QTest::newRow("cancelled") << down << cancelled << 5LL << 1LL << 10 << "otkazano" << "-" << "Otkazano"
                                   << int(Tone::cancelled) << "";
    }
    void tileTexts()
    {
        QFETCH(int, direction);
        QFETCH(int, status);
        QFETCH(qint64, size);
        QFETCH(qint64, doneBytes);
        QFETCH(int, runningMs);
        QFETCH(QString, error);
        QFETCH(QString, path);
        QFETCH(QString, statusLine);
        QFETCH(int, tone);
        QFETCH(QString, flags);
        // A fixed time is passed in, so the elapsed time is exactly runningMs and the expected
        // speeds do not depend on how fast the test runs.
        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
        auto t = transfer(TransferDirection(direction), TransferStatus(status), QStringLiteral("a.txt"));
        t->size = size;
        t->doneBytes = doneBytes;
        // A negative value leaves startedAt unset, as in a transfer that has not begun.
        if (runningMs >= 0)
            t->startedAt = now.addMSecs(-runningMs);
        t->error = opt(error);
        // The destination is kept in a different field for each direction. Only the matching one
        // is filled, so texts built from the wrong field would come out empty.
        if (TransferDirection(direction) == TransferDirection::upload)
            t->path = opt(path);
        else
            t->localPath = opt(path);
        const TransferTileTexts texts = transferTileTexts(*t, now);
        QCOMPARE(texts.statusLine, statusLine);
        QCOMPARE(int(texts.tone), tone);
        QCOMPARE(texts.showProgress, flags.contains(u'p'));
        QCOMPARE(texts.indeterminate, flags.contains(u'i'));
        QCOMPARE(texts.canCancel, flags.contains(u'c'));
        QCOMPARE(texts.canReveal, flags.contains(u'r'));
        QCOMPARE(texts.upload, TransferDirection(direction) == TransferDirection::upload);
        // Where a finished transfer went is the arrow's tooltip.
        QCOMPARE(texts.arrowTip, TransferStatus(status) == TransferStatus::done ? opt(path).value_or(QString()) : QString());
    }

    void tileTitleMarksFilesTheUserSent()
    {
        auto t = transfer(TransferDirection::download, TransferStatus::running, QStringLiteral("racun.pdf"));
        QCOMPARE(transferTileTexts(*t, QDateTime::currentDateTime()).title, QStringLiteral("racun.pdf"));
        t->fromAgent = true;
        QCOMPARE(transferTileTexts(*t, QDateTime::currentDateTime()).title, QStringLiteral("racun.pdf (poslao korisnik)"));
        t->size = 100;
        t->doneBytes = 25;
        QCOMPARE(transferTileTexts(*t, QDateTime::currentDateTime()).progress, 0.25);
    }

    // Rows are inserted at the top, updated in place and removed by "Očisti
    // završene"; a byte count changes one row's data, never the row set.
    void modelUpdatesRowsInPlace()
    {
        Engine e;
        QCOMPARE(e.model.count(), 0);
        QVERIFY(!e.model.hasFinished());
        auto a = e.add(TransferDirection::download, TransferStatus::waiting, QStringLiteral("a.txt"));
        auto b = e.add(TransferDirection::upload, TransferStatus::waiting, QStringLiteral("b.txt"));
        e.turn();
        QCOMPARE(e.model.count(), 2);
        QCOMPARE(e.model.texts(0).title, QStringLiteral("b.txt"));  // newest first
        QVERIFY(!e.model.hasFinished());

        // The spies start after the first two rows are in, so their counts cover only what happens
        // from here on.
        QSignalSpy inserted(&e.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&e.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&e.model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&e.model, &QAbstractItemModel::dataChanged);

        e.files._setRunning(*a);
        e.turn();
        a->size = 4096;
        a->doneBytes = 1024;
        // Passing true marks a change of the byte count, which is announced only after the
        // throttle interval. Hence the clock moves before the turn; without that step the second
        // dataChanged would not have come yet.
        e.files._changed(true);
        e.clock.advance(FileTransferManager::kNotifyThrottle);
        e.turn();
        QCOMPARE(changed.count(), 2);  // running at once, bytes after the throttle
        // The older transfer sits below the newer one, so it is row 1. First and last row are
        // equal: the row above is not reported.
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 1);
        QCOMPARE(e.model.data(e.model.index(1), TransfersModel::ProgressRole).toDouble(), 0.25);
        // Only the beginning is compared, because a speed may follow the byte counts.
        QVERIFY(e.model.data(e.model.index(1), TransfersModel::StatusLineRole).toString().startsWith(u"1,00 KB / 4,00 KB"));

        // A notification that changes nothing visible touches no row.
        const int before = changed.count();
        e.files._changed();
        e.turn();
        QCOMPARE(changed.count(), before);

        e.files._finish(a, TransferStatus::done, std::nullopt);
        e.turn();
        QVERIFY(e.model.hasFinished());
        auto c = e.add(TransferDirection::download, TransferStatus::waiting, QStringLiteral("c.txt"));
        e.turn();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.last().at(1).toInt(), 0);
        // After the insert of c the order is c, b, a, so b is now row 1, where the next checks
        // look for it.
        e.files.cancel(b);
        e.turn();
        QCOMPARE(e.model.data(e.model.index(1), TransfersModel::StatusLineRole).toString(), QStringLiteral("Otkazano"));
        QVERIFY(!e.model.data(e.model.index(1), TransfersModel::CanCancelRole).toBool());

        // Removes b, which was cancelled, as well as a, which is done: both count as finished. The
        // waiting c stays.
        e.model.clearFinished();
        e.turn();
        QCOMPARE(e.model.count(), 1);
        QCOMPARE(e.model.texts(0).title, QStringLiteral("c.txt"));
        QVERIFY(!e.model.hasFinished());
        QCOMPARE(removed.count(), 1);  // b and a were next to each other: one run
        // A reset would make an attached view drop its selection and scroll position, so all the
        // changes above must arrive as row signals.
        QCOMPARE(reset.count(), 0);
        (void)c;
    }

    // A notification formats only the rows whose transfer changed, not
    // every row of the list (a flood of offers stays linear), and the speed
    // of a running transfer that receives nothing falls to nothing instead
    // of freezing at its last value.
    void modelFormatsOnlyChangedRowsAndSpeedFalls()
    {
        Engine e;
        std::vector<FileTransferPtr> all;
        for (int i = 0; i < 50; ++i)
            all.push_back(e.add(TransferDirection::download, TransferStatus::waiting, QStringLiteral("f%1").arg(i)));
        e.turn();
        QCOMPARE(e.model.formatCount(), 50);  // one per inserted row
        e.files._finish(all[10], TransferStatus::failed, QStringLiteral("x"));
        e.turn();
        // One changed row among 50 costs one more formatting. Rebuilding the whole list would have
        // given 100.
        QCOMPARE(e.model.formatCount(), 51);

        const FileTransferPtr t = all[20];
        // The size is set before _setRunning, so one notification covers both and the row is
        // formatted once.
        t->size = 8 * 1024 * 1024;
        e.files._setRunning(*t);
        e.turn();
        QCOMPARE(e.model.formatCount(), 52);
        // The newest transfer is row 0, so number 20 of 0 to 49 is row 29.
        const int row = 49 - 20;
        for (int step = 0; step < 5; ++step) {
            e.clock.advance(Millis(500));
            t->doneBytes += 512 * 1024;
            // The test writes the bytes into the transfer itself, so it must also record when they
            // arrived. The speed is dropped according to how long ago that was.
            t->progressAt = e.clock.now();
            e.files._changed(true);
            e.clock.advance(FileTransferManager::kNotifyThrottle);
            e.turn();
        }
        const QString moving = e.model.data(e.model.index(row), TransfersModel::StatusLineRole).toString();
        QVERIFY2(moving.contains(u"/s"), qPrintable(moving));
        // Five updates need at least five formattings. The limit leaves a little room for
        // refreshes of the speed, but a single pass over all 50 rows would break it.
        QVERIFY2(e.model.formatCount() < 52 + 12, qPrintable(QString::number(e.model.formatCount())));
        // Nothing arrives any more: the row shows no speed after a few seconds.
        e.clock.advance(Millis(FileTransfer::kStaleSpeedMs + 1000));
        e.turn();
        const QString stalled = e.model.data(e.model.index(row), TransfersModel::StatusLineRole).toString();
        // Five steps of 512 KB make 2,50 MB. No _changed call comes before this turn, so the
        // passing of time alone must refresh the row. The whole text is compared, so a speed left
        // at the end would fail.
        QCOMPARE(stalled, QStringLiteral("2,50 MB / 8,00 MB"));
    }

    // The notifications of one turn make one update in the next: a burst of
    // new transfers is one inserted run, and only the rows that changed in
    // the turn get dataChanged (neighbours in one range), whatever the
    // number of notifications.
    void modelUpdatesOncePerTurn()
    {
        Engine e;
        // Here the spies are attached before the first transfer, so the burst itself is counted.
        QSignalSpy inserted(&e.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&e.model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&e.model, &TransfersModel::countChanged);
        std::vector<FileTransferPtr> all;
        for (int i = 0; i < 200; ++i)
            all.push_back(e.add(TransferDirection::download, TransferStatus::waiting, QStringLiteral("f%1").arg(i)));
        QCOMPARE(e.model.count(), 0);  // nothing before the turn ends
        QCOMPARE(inserted.count(), 0);
        e.turn();
        QCOMPARE(e.model.count(), 200);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.last().at(1).toInt(), 0);
        QCOMPARE(inserted.last().at(2).toInt(), 199);
        QCOMPARE(count.count(), 1);
        QCOMPARE(e.model.formatCount(), 200);

        // Rows are newest first: transfer i is row 199 - i.
        e.files._finish(all[10], TransferStatus::failed, QStringLiteral("x"));
        // Transfers 120 and 121 are rows 79 and 78, next to each other, while transfer 10 is row
        // 189. That makes two ranges out of three changed rows.
        e.files._finish(all[120], TransferStatus::done, std::nullopt);
        e.files._finish(all[121], TransferStatus::cancelled, QStringLiteral("otkazano"));
        // None of these notifications alters a transfer, so they must add neither a formatting nor
        // a signal to the three real changes.
        for (int i = 0; i < 100; ++i)
            e.files._changed();
        QCOMPARE(changed.count(), 0);
        e.turn();
        QCOMPARE(e.model.formatCount(), 203);
        QCOMPARE(changed.count(), 2);
        // The ranges come from the top row down, not in the order in which the transfers finished:
        // 78 to 79 first, then 189.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 199 - 121);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 199 - 120);
        QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 199 - 10);
        QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 199 - 10);
        QVERIFY(e.model.hasFinished());
        // The number of rows is still 200. The signal also reports that hasFinished has become
        // true, so whoever listens to it must not assume that the count differs.
        QCOMPARE(count.count(), 2);  // "Očisti završene" appears

        // New transfers and a change in one turn: one run on top, one row.
        changed.clear();
        for (int i = 0; i < 5; ++i)
            e.add(TransferDirection::upload, TransferStatus::waiting, QStringLiteral("u%1").arg(i));
        e.files._finish(all[0], TransferStatus::failed, QStringLiteral("x"));
        e.turn();
        // This spy was not cleared, so 2 means the first burst and this one.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 0);
        QCOMPARE(inserted.last().at(2).toInt(), 4);
        QCOMPARE(e.model.texts(0).title, QStringLiteral("u4"));
        QCOMPARE(changed.count(), 1);
        // Transfer 0 was row 199, and the five new rows above it push it to 204. The changed row
        // is reported at its place after the insert.
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 204);
        // 203 so far, five for the new rows and one for the failed transfer.
        QCOMPARE(e.model.formatCount(), 209);

        // A quiet turn does nothing.
        e.turn();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(inserted.count(), 2);
    }

    void modelCancelGoesThroughTheEngine()
    {
        // Only the clock and turn() are used from here. The manager below is a separate one,
        // because it has to record its messages.
        Engine e;
        // Declared before the manager, so the list its callback writes to outlives it.
        std::vector<Json> sent;
        FileTransferManager files([&](const Json& j) { sent.push_back(j); }, [](const QByteArray&) {},
                                  [] { return QString(); }, e.clock);
        TransfersModel model(&files, e.clock);
        auto t = transfer(TransferDirection::download, TransferStatus::running, QStringLiteral("x.bin"));
        t->tid = 7;
        files._insert(t);
        // Posted events are delivered for all objects of the thread, so this also updates the
        // second model. Without it row 0 would not exist yet for the cancel.
        e.turn();
        model.cancel(0);
        // The model does not only change its own row: the shared transfer gets the new status, and
        // exactly one message goes out to the other side.
        QCOMPARE(t->status, TransferStatus::cancelled);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent[0]["type"].get<std::string>()), QStringLiteral("file-cancel"));
        model.cancel(5);  // out of range: nothing
        QCOMPARE(sent.size(), size_t(1));
    }
};

// Starts a QCoreApplication without a GUI, which is enough for the event delivery in turn(). The
// moc include below is needed because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(FileViewsTest)
#include "test_file_views.moc"
