// The file manager's and the touch panel's actions over scripted browsers and
// recorded transfers: the middle bar's rules, row actions, drops, the guard
// and download notices, unreadable files, the old-agent rule and the
// refresh of a pane after a finished transfer.
#include "scripted_browser.h"
#include "files/file_manager.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The remote paths use drive letters and backslashes while the local ones use forward slashes, so
// each pane is tested with its own separator. Entry paths in the tests are built by appending to
// these two constants, and the model's targets are compared with them exactly.
const QString kRemoteDocs = QStringLiteral("C:\\Users\\Ana\\Documents");
const QString kLocalDir = QStringLiteral("/home/tehnicar/Preuzimanja");

// One record per transfer the model really asked for, in call order. Tests index into the list, so
// an extra or missing start shifts each later check.
struct Started {
    QString kind;  // "download" / "upload"
    QString path;  // the entry's or the local file's path
    // Empty when the model names no folder, as the panel's downloads do; an upload recorded here
    // always carries the remote folder.
    std::optional<QString> target;
};

// The models keep callbacks that capture this object and a pointer to its manager, so a test must
// declare it before the model; the model is then destroyed first. Inside it, the clock comes
// before the manager because the manager is constructed with it.
struct Views {
    ManualClock clock;
    // Both send functions discard their input: these tests look at what the models request through
    // the actions, not at messages on the wire.
    FileTransferManager files{[](const Json&) {}, [](const QByteArray&) {}, [] { return QStringLiteral("/tmp"); },
                              clock};
    std::shared_ptr<ScriptedBrowser> localBrowser = std::make_shared<ScriptedBrowser>();
    std::shared_ptr<ScriptedBrowser> remoteBrowser = std::make_shared<ScriptedBrowser>();
    std::vector<Started> started;
    QStringList unreadable;  // local paths that "cannot be read"

    // Stands in for the real transfer start. Downloads succeed at once, while uploads fail for
    // paths listed in unreadable. The lambdas read that list when called, so a test can add paths
    // after the model has been built.
    FileActions actions()
    {
        return FileActions{
            [this](const RemoteEntry& e, std::optional<QString> toDir) -> std::optional<QString> {
                started.push_back({QStringLiteral("download"), e.path, toDir});
                return std::nullopt;
            },
            [this](const QStringList& paths, const QString& dest, FileActions::UploadsStarted done) {
                // One entry per given path, in the same order, with an empty one for a file that
                // started. For a, b, c with b unreadable it holds empty, "Permission denied",
                // empty, and only a and c are recorded as started.
                std::vector<std::optional<QString>> failures;
                for (const QString& path : paths) {
                    if (unreadable.contains(path)) {
                        failures.push_back(QStringLiteral("Permission denied"));
                        continue;
                    }
                    started.push_back({QStringLiteral("upload"), path, dest});
                    failures.push_back(std::nullopt);
                }
                // The result is reported before the call returns, so tests can check the notices
                // right after an upload without running the event loop.
                done(std::move(failures));
            }};
    }

    // The model shares the two browsers with the fixture, which lets a test answer its requests
    // and count them afterwards. Building a model with a supported version already issues the
    // first listing of each pane.
    std::unique_ptr<FileManagerModel> manager(const QString& version = QStringLiteral("1.1.0"))
    {
        return std::make_unique<FileManagerModel>(&files, version, localBrowser, remoteBrowser, actions());
    }

    // Both panes inside a folder with files.
    void openFolders()
    {
        // Answers the request made when the model was built, so the model must exist before this
        // is called. The pane takes its folder from the reply, not from the empty path it asked
        // for. In both panes row 0 is a folder and row 1 a file, which the tests' row numbers rely
        // on.
        localBrowser->replyLast(listing(kLocalDir, QStringLiteral("/home/tehnicar"),
                                        {dirEntry(QStringLiteral("stari"), kLocalDir),
                                         RemoteEntry{QStringLiteral("log.txt"), kLocalDir + QStringLiteral("/log.txt"),
                                                     false, QStringLiteral("file"), 10, std::nullopt}}));
        remoteBrowser->replyLast(listing(kRemoteDocs, QStringLiteral("C:\\Users\\Ana"),
                                         {dirEntry(QStringLiteral("Ugovori"), kRemoteDocs),
                                          fileEntry(QStringLiteral("racun.pdf"), kRemoteDocs)}));
    }
    // An empty path with no parent is the top level. Inside a folder directly below it, the
    // listings use an empty string as the parent instead, meaning that there is still a level to
    // go up to.
    void topLevels()
    {
        localBrowser->replyLast(listing(QString(), std::nullopt, {dirEntry(QStringLiteral("home"), QString())}));
        remoteBrowser->replyLast(listing(QString(), std::nullopt, {dirEntry(QStringLiteral("C:"), QString())}));
    }

    // Runs a transfer straight to its end without moving bytes. Callers give the local path for a
    // download and the remote path for an upload, as that is the side whose pane may need a
    // refresh. The panes react only once events are processed.
    FileTransferPtr finished(TransferDirection d, std::optional<QString> path, std::optional<QString> localPath)
    {
        auto t = std::make_shared<FileTransfer>();
        t->tid = files._newTid();
        t->direction = d;
        t->name = QStringLiteral("x");
        t->path = std::move(path);
        t->localPath = std::move(localPath);
        files._insert(t);
        files._finish(t, TransferStatus::done, std::nullopt);
        return t;
    }
};

}  // namespace

class FileManagerTest : public QObject {
    Q_OBJECT
private slots:
    void oldAgentsGetTheNoticeAndNoListing_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("supported");
        // The rows enclose the limit: a later patch of 1.0 is still too old, and 1.1.0 is the
        // first version here that is accepted.
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("1.0.3") << "1.0.3" << false;
        QTest::newRow("1.1.0") << "1.1.0" << true;
    }
    void oldAgentsGetTheNoticeAndNoListing()
    {
        QFETCH(QString, version);
        QFETCH(bool, supported);
        Views v;
        auto fm = v.manager(version);
        QCOMPARE(fm->remoteSupported(), supported);
        // With an old agent there is no local pane either, so local() is null and must not be used
        // before support is known.
        QCOMPARE(fm->local() != nullptr, supported);
        // Opening the view lists each top level once; an old agent is not asked.
        QCOMPARE(v.remoteBrowser->requests.size(), size_t(supported ? 1 : 0));
        if (supported)
            QCOMPARE(v.remoteBrowser->lastPath(), QString());
    }

    // While a pane shows its top level, the button that needs it as the target
    // is off and a drop on it shows the guard notice instead of a transfer.
    void guardsAtTheTopLevel()
    {
        Views v;
        auto fm = v.manager();
        QSignalSpy snacks(fm.get(), &FileViewBase::snack);
        v.topLevels();
        // Nothing is selected yet and neither pane has a folder, so both buttons are off for two
        // reasons. The steps below remove one reason at a time.
        QVERIFY(!fm->canSend());
        QVERIFY(!fm->canDownload());

        // The remote pane inside a folder, the local one still at the top.
        fm->remote()->open(kRemoteDocs);
        v.remoteBrowser->replyLast(listing(kRemoteDocs, QString(), {fileEntry(QStringLiteral("racun.pdf"), kRemoteDocs)}));
        // A file is now selected on the remote side, so only the missing local folder can keep the
        // download button off.
        fm->remote()->activate(0);
        QVERIFY(!fm->canDownload());
        // The first flag says whether the drag began in the remote pane, the second whether it
        // ended there; true, false is therefore a download.
        fm->drop(true, false, kRemoteDocs + QStringLiteral("\\racun.pdf"));
        fm->remoteRowAction(0);
        // One notice comes from the drop and one from the row action, which shows that both routes
        // pass the same guard.
        QCOMPARE(snacks.count(), 2);
        QCOMPARE(snacks.at(0).at(0).toString(), QStringLiteral("Prvo na levoj strani uđi u folder u koji preuzimaš."));
        QVERIFY(v.started.empty());

        // The local pane inside a folder, the remote one back at the top.
        fm->local()->open(kLocalDir);
        v.localBrowser->replyLast(listing(kLocalDir, QString(), {RemoteEntry{QStringLiteral("a.txt"), kLocalDir + QStringLiteral("/a.txt"), false, QStringLiteral("file"), 1, std::nullopt}}));
        fm->remote()->open(QString());
        v.remoteBrowser->replyLast(listing(QString(), std::nullopt, {}));
        fm->local()->activate(0);
        QVERIFY(!fm->canSend());
        fm->drop(false, true, kLocalDir + QStringLiteral("/a.txt"));
        fm->localRowAction(0);
        // The spy keeps counting from the first half, so indexes 2 and 3 belong to the two
        // attempts to send.
        QCOMPARE(snacks.count(), 4);
        QCOMPARE(snacks.at(2).at(0).toString(), QStringLiteral("Prvo na desnoj strani uđi u folder u koji šalješ."));
        QVERIFY(v.started.empty());
    }

    void middleBarRowActionsAndDrops()
    {
        Views v;
        auto fm = v.manager();
        QSignalSpy snacks(fm.get(), &FileViewBase::snack);
        v.openFolders();
        // Both panes are in folders now, so it is the missing selection alone that keeps the
        // buttons off.
        QVERIFY(!fm->canSend());
        QVERIFY(!fm->canDownload());

        fm->local()->activate(1);  // log.txt
        QVERIFY(fm->canSend());
        fm->sendSelected();
        QCOMPARE(v.started.size(), size_t(1));
        QCOMPARE(v.started[0].kind, QStringLiteral("upload"));
        QCOMPARE(v.started[0].path, kLocalDir + QStringLiteral("/log.txt"));
        QCOMPARE(v.started[0].target, kRemoteDocs);
        QCOMPARE(snacks.count(), 0);  // the transfer shows up in the list, no notice

        fm->remote()->activate(1);  // racun.pdf
        QVERIFY(fm->canDownload());
        fm->downloadSelected();
        QCOMPARE(v.started[1].kind, QStringLiteral("download"));
        QCOMPARE(v.started[1].target, kLocalDir);
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Preuzimam „racun.pdf\"…"));

        // The row action works on the row it is given: racun.pdf is still the selected entry, yet
        // the folder in row 0 is what gets downloaded.
        fm->remoteRowAction(0);  // the folder "Ugovori" as ZIP
        QCOMPARE(v.started[2].path, kRemoteDocs + QStringLiteral("\\Ugovori"));
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Pakujem „Ugovori\" i preuzimam…"));

        fm->localRowAction(0);  // a local folder has no send
        QCOMPARE(v.started.size(), size_t(3));

        // Drops: across the panes they start a transfer, within a pane nothing.
        QVERIFY(!FileManagerModel::acceptsDrop(true, true));
        QVERIFY(FileManagerModel::acceptsDrop(false, true));
        // The two flags are equal, so the drop is ignored before a transfer is started, even
        // though the path names an existing file.
        fm->drop(true, true, kLocalDir + QStringLiteral("/log.txt"));
        fm->drop(false, false, kRemoteDocs + QStringLiteral("\\racun.pdf"));
        QCOMPARE(v.started.size(), size_t(3));
        // Drops find their entry by path and do not depend on the selection. The count goes from 3
        // to 5, one upload and one download.
        fm->drop(false, true, kLocalDir + QStringLiteral("/log.txt"));
        fm->drop(true, false, kRemoteDocs + QStringLiteral("\\racun.pdf"));
        QCOMPARE(v.started.size(), size_t(5));
        QCOMPARE(v.started[3].kind, QStringLiteral("upload"));
        QCOMPARE(v.started[4].kind, QStringLiteral("download"));
    }

    void unreadableLocalFileIsNamed()
    {
        Views v;
        auto fm = v.manager();
        QSignalSpy snacks(fm.get(), &FileViewBase::snack);
        v.openFolders();
        v.unreadable << kLocalDir + QStringLiteral("/log.txt");
        fm->localRowAction(1);
        QVERIFY(v.started.empty());
        QCOMPARE(snacks.count(), 1);
        // A single failure is shown with the file's name, without its folder, and the reason
        // passed back by the upload action.
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Ne mogu da pročitam „log.txt\": Permission denied"));
    }

    // A finished transfer refreshes the pane that shows its folder (and clears
    // its selection); others change nothing.
    void refreshAfterTransfers()
    {
        Views v;
        auto fm = v.manager();
        v.openFolders();
        // Selects log.txt so that the later check can tell a cleared selection from one that was
        // never made.
        fm->local()->activate(1);
        const size_t localBefore = v.localBrowser->requests.size();
        const size_t remoteBefore = v.remoteBrowser->requests.size();

        v.finished(TransferDirection::download, std::nullopt, QStringLiteral("/tmp/elsewhere/a.txt"));
        v.finished(TransferDirection::upload, QStringLiteral("c:/users/ana/OTHER/a.txt"), std::nullopt);
        // Finished transfers are announced through the event loop. Without this call the counts
        // would be unchanged in any case and the checks would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(v.localBrowser->requests.size(), localBefore);
        QCOMPARE(v.remoteBrowser->requests.size(), remoteBefore);

        v.finished(TransferDirection::download, std::nullopt, kLocalDir + QStringLiteral("/racun.pdf"));
        QCoreApplication::processEvents();
        QCOMPARE(v.localBrowser->requests.size(), localBefore + 1);
        QCOMPARE(v.localBrowser->lastPath(), kLocalDir);
        // The new listing has not been answered at this point, so the selection is dropped when
        // the refresh is requested, not when its reply arrives.
        QVERIFY(!fm->local()->selected());

        // The stored path the agent reported, in another case and with slashes.
        v.finished(TransferDirection::upload, QStringLiteral("c:/users/ana/documents/log (1).txt"), std::nullopt);
        QCoreApplication::processEvents();
        QCOMPARE(v.remoteBrowser->requests.size(), remoteBefore + 1);
        QCOMPARE(v.remoteBrowser->lastPath(), kRemoteDocs);

        // A failed one refreshes nothing.
        auto t = std::make_shared<FileTransfer>();
        t->tid = v.files._newTid();
        t->direction = TransferDirection::upload;
        // The file lies in the folder on show, so the failed status is the only thing that can
        // prevent the refresh.
        t->path = kRemoteDocs + QStringLiteral("\\b.txt");
        v.files._insert(t);
        v.files._finish(t, TransferStatus::failed, QStringLiteral("x"));
        QCoreApplication::processEvents();
        QCOMPARE(v.remoteBrowser->requests.size(), remoteBefore + 1);
    }

    void panelDownloadsIntoTheDefaultFolder()
    {
        Views v;
        MobileFilePanelModel panel(&v.files, QStringLiteral("1.1"), v.remoteBrowser, v.actions());
        QSignalSpy snacks(&panel, &FileViewBase::snack);
        v.remoteBrowser->replyLast(listing(kRemoteDocs, QString(), {dirEntry(QStringLiteral("Ugovori"), kRemoteDocs),
                                                                   fileEntry(QStringLiteral("racun.pdf"), kRemoteDocs)}));
        panel.downloadRow(0);
        panel.downloadRow(1);
        QCOMPARE(v.started.size(), size_t(2));
        // The panel has no local pane to take a folder from, so it passes no target and leaves the
        // choice to the download action.
        QCOMPARE(v.started[0].target, std::nullopt);
        QCOMPARE(snacks.at(0).at(0).toString(), QStringLiteral("Pakujem „Ugovori\" i preuzimam…"));
        QCOMPARE(snacks.at(1).at(0).toString(), QStringLiteral("Preuzimam „racun.pdf\"…"));
    }

    void panelSendsChosenFiles()
    {
        Views v;
        MobileFilePanelModel panel(&v.files, QStringLiteral("2.0"), v.remoteBrowser, v.actions());
        QSignalSpy snacks(&panel, &FileViewBase::snack);
        v.remoteBrowser->replyLast(listing(QString(), std::nullopt, {}));
        QVERIFY(!panel.startPick());  // the top level: no dialog
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Prvo uđi u folder na udaljenom računaru."));

        panel.remote()->open(kRemoteDocs);
        v.remoteBrowser->replyLast(listing(kRemoteDocs, QString(), {}));
        QVERIFY(panel.startPick());
        // An empty choice starts nothing and shows no notice: the count stays at 1, from the
        // refused pick at the top level.
        panel.uploadChosen({});  // the dialog was cancelled
        QVERIFY(v.started.empty());
        QCOMPARE(snacks.count(), 1);

        // The second of three cannot be read: the third is still sent.
        v.unreadable << QStringLiteral("/m/b.jpg");
        panel.uploadChosen({QUrl::fromLocalFile(QStringLiteral("/m/a.jpg")), QUrl::fromLocalFile(QStringLiteral("/m/b.jpg")),
                            QUrl::fromLocalFile(QStringLiteral("/m/c.jpg"))});
        QCOMPARE(v.started.size(), size_t(2));
        QCOMPARE(v.started[0].path, QStringLiteral("/m/a.jpg"));
        QCOMPARE(v.started[1].path, QStringLiteral("/m/c.jpg"));
        QCOMPARE(v.started[1].target, kRemoteDocs);
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Ne mogu da pročitam „b.jpg\": Permission denied"));

        // b.jpg is still in the list, so both files fail now. With more than one failure the
        // notice lists the names and leaves out the reasons.
        v.unreadable << QStringLiteral("/m/a.jpg");
        panel.uploadChosen({QUrl::fromLocalFile(QStringLiteral("/m/a.jpg")), QUrl::fromLocalFile(QStringLiteral("/m/b.jpg"))});
        QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Ne mogu da pročitam: „a.jpg\", „b.jpg\""));

        // Every finished upload refreshes the pane; a download does not.
        const size_t before = v.remoteBrowser->requests.size();
        v.finished(TransferDirection::download, std::nullopt, QStringLiteral("/tmp/a"));
        QCoreApplication::processEvents();
        QCOMPARE(v.remoteBrowser->requests.size(), before);
        // This upload went to a folder other than the one on show and still triggers a refresh.
        // The panel does not compare folders the way the file manager does.
        v.finished(TransferDirection::upload, QStringLiteral("D:\\drugde\\a.jpg"), std::nullopt);
        QCoreApplication::processEvents();
        QCOMPARE(v.remoteBrowser->requests.size(), before + 1);
    }
};

// Only a core application is created, so no display is needed, but queued events can still be
// processed.
QTEST_GUILESS_MAIN(FileManagerTest)
#include "test_file_manager.moc"
