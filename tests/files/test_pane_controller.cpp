// A pane over a scripted browser: the loading, error, empty and listed
// states, selection, up and refresh, the rows' texts, and overlapping
// requests, where the newest wins.
#include "scripted_browser.h"
#include "files/pane_controller.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(RemoteEntry)
Q_DECLARE_METATYPE(Failure)

namespace {

RemoteListing docs()
{
    return listing(QStringLiteral("C:\\Users\\Ana\\Documents"), QStringLiteral("C:\\Users\\Ana"),
                   {dirEntry(QStringLiteral("Ugovori"), QStringLiteral("C:\\Users\\Ana\\Documents")),
                    fileEntry(QStringLiteral("racun.pdf"), QStringLiteral("C:\\Users\\Ana\\Documents"), 2048),
                    fileEntry(QStringLiteral("beleske.txt"), QStringLiteral("C:\\Users\\Ana\\Documents"), 10)});
}

RemoteListing top()
{
    return listing(QString(), std::nullopt,
                   {RemoteEntry{QStringLiteral("Disk (C:)"), QStringLiteral("C:\\"), true, QStringLiteral("drive"),
                                500LL << 30, 120LL << 30},
                    RemoteEntry{QStringLiteral("Dokumenti"), QStringLiteral("C:\\Users\\Ana\\Documents"), true,
                                QStringLiteral("special"), std::nullopt, std::nullopt}});
}

struct Pane {
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();
    PaneController pane{browser, false};
    QAbstractItemModelTester tester{pane.entries(), QAbstractItemModelTester::FailureReportingMode::QtTest};
};

QString role(PaneController& p, int row, int role) { return p.entries()->data(p.entries()->index(row), role).toString(); }

}  // namespace

class PaneControllerTest : public QObject {
    Q_OBJECT
private slots:
    void startsByListingTheTopLevel()
    {
        Pane p;
        QCOMPARE(p.browser->requests.size(), size_t(1));
        QCOMPARE(p.browser->lastPath(), QString());
        QVERIFY(p.pane.loading());
        QVERIFY(p.pane.isRoot());
        QCOMPARE(p.pane.pathLine(), QStringLiteral("Ovaj računar (udaljeni)"));
        p.browser->replyLast(top());
        QVERIFY(!p.pane.loading());
        QVERIFY(p.pane.isRoot());
        QVERIFY(!p.pane.canGoUp());
        QCOMPARE(p.pane.entries()->rowCount(), 2);
        // A drive with free space and size shows the free space; a special folder nothing.
        QCOMPARE(role(p.pane, 0, PaneEntriesModel::SecondLineRole), QStringLiteral("slobodno 120,0 GB"));
        QCOMPARE(role(p.pane, 0, PaneEntriesModel::IconRole), QStringLiteral("storage"));
        QCOMPARE(role(p.pane, 1, PaneEntriesModel::IconRole), QStringLiteral("folder_special"));
        QCOMPARE(role(p.pane, 1, PaneEntriesModel::SecondLineRole), QString());
        QCOMPARE(role(p.pane, 1, PaneEntriesModel::ActionTipRole), QStringLiteral("Preuzmi folder (ZIP)"));

        auto local = std::make_shared<ScriptedBrowser>();
        PaneController localPane(local, true);
        QCOMPARE(localPane.pathLine(), QStringLiteral("Ovaj računar"));
    }

    void rowsOfEachKind_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<RemoteEntry>("entry");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("draggable");
        const RemoteEntry driveNoSize{QStringLiteral("D:"), QStringLiteral("D:\\"), true, QStringLiteral("drive"),
                                      std::nullopt, 1000};
        const RemoteEntry fileNoSize{QStringLiteral("a.log"), QStringLiteral("C:\\a.log"), false,
                                     QStringLiteral("file"), std::nullopt, std::nullopt};
        const RemoteEntry folder = dirEntry(QStringLiteral("Slike"), QStringLiteral("C:"));
        const RemoteEntry file = fileEntry(QStringLiteral("a.png"), QStringLiteral("C:"), 1536);
        QTest::newRow("remote drive free without size") << false << driveNoSize << "" << true << "Preuzmi folder (ZIP)" << false;
        QTest::newRow("remote file without size") << false << fileNoSize << "" << true << "Preuzmi" << true;
        QTest::newRow("remote file") << false << file << "1,50 KB" << true << "Preuzmi" << true;
        QTest::newRow("remote folder") << false << folder << "" << true << "Preuzmi folder (ZIP)" << false;
        QTest::newRow("local folder") << true << folder << "" << false << "" << false;
        QTest::newRow("local file") << true << file << "1,50 KB" << true << "Pošalji na udaljeni" << true;
    }
    void rowsOfEachKind()
    {
        QFETCH(bool, local);
        QFETCH(RemoteEntry, entry);
        QFETCH(QString, second);
        QFETCH(bool, hasAction);
        QFETCH(QString, tip);
        QFETCH(bool, draggable);
        auto browser = std::make_shared<ScriptedBrowser>();
        PaneController pane(browser, local);
        browser->replyLast(listing(QStringLiteral("C:\\"), QString(), {entry}));
        QCOMPARE(role(pane, 0, PaneEntriesModel::SecondLineRole), second);
        QCOMPARE(pane.entries()->data(pane.entries()->index(0), PaneEntriesModel::HasActionRole).toBool(), hasAction);
        QCOMPARE(role(pane, 0, PaneEntriesModel::ActionTipRole), tip);
        QCOMPARE(pane.entries()->data(pane.entries()->index(0), PaneEntriesModel::DraggableRole).toBool(), draggable);
    }

    // Tapping a folder opens it, tapping a file selects it; folders are never
    // selected; every listing request clears the selection.
    void openSelectUpAndRefresh()
    {
        Pane p;
        p.browser->replyLast(top());
        p.pane.activate(1);  // "Dokumenti"
        QCOMPARE(p.browser->lastPath(), QStringLiteral("C:\\Users\\Ana\\Documents"));
        QVERIFY(p.pane.loading());
        p.browser->replyLast(docs());
        QVERIFY(!p.pane.isRoot());
        QCOMPARE(p.pane.pathLine(), QStringLiteral("C:\\Users\\Ana\\Documents"));
        QVERIFY(p.pane.canGoUp());

        QSignalSpy rowChanged(p.pane.entries(), &QAbstractItemModel::dataChanged);
        p.pane.activate(1);  // racun.pdf
        QVERIFY(p.pane.selected());
        QCOMPARE(p.pane.selected()->name, QStringLiteral("racun.pdf"));
        QCOMPARE(p.pane.selectedRow(), 1);
        QVERIFY(p.pane.entries()->data(p.pane.entries()->index(1), PaneEntriesModel::SelectedRole).toBool());
        QCOMPARE(rowChanged.count(), 1);
        p.pane.selectRow(0);  // a folder: not selectable
        QCOMPARE(p.pane.selectedRow(), 1);
        p.pane.selectRow(2);
        QCOMPARE(p.pane.selectedRow(), 2);
        QCOMPARE(rowChanged.count(), 3);  // the old row and the new one

        p.pane.refresh();
        QCOMPARE(p.browser->lastPath(), QStringLiteral("C:\\Users\\Ana\\Documents"));
        QVERIFY(!p.pane.selected());
        p.browser->replyLast(docs());
        p.pane.goUp();
        QCOMPARE(p.browser->lastPath(), QStringLiteral("C:\\Users\\Ana"));
        p.browser->replyLast(listing(QStringLiteral("C:\\Users\\Ana"), QString(), {}));
        QVERIFY(p.pane.isEmpty());
        p.pane.goUp();  // parent "" is the top level
        QCOMPARE(p.browser->lastPath(), QString());
        p.browser->replyLast(top());
        const size_t before = p.browser->requests.size();
        p.pane.goUp();  // no parent: nothing
        QCOMPARE(p.browser->requests.size(), before);
    }

    // A refresh (the file views refresh a pane after a finished transfer)
    // while a folder change is loading does not cancel that change; a
    // refresh while the shown folder itself is loading asks again.
    void pendingOpenWinsOverRefresh()
    {
        Pane p;
        p.browser->replyLast(docs());
        p.pane.activate(0);  // "Ugovori"
        const QString ugovori = p.browser->lastPath();
        QCOMPARE(ugovori, QStringLiteral("C:\\Users\\Ana\\Documents\\Ugovori"));
        const size_t asked = p.browser->requests.size();
        p.pane.refresh();
        QCOMPARE(p.browser->requests.size(), asked);
        QCOMPARE(p.browser->lastPath(), ugovori);
        p.browser->replyLast(listing(ugovori, QStringLiteral("C:\\Users\\Ana\\Documents"), {}));
        QCOMPARE(p.pane.path(), ugovori);
        QVERIFY(!p.pane.loading());

        p.pane.refresh();
        p.pane.refresh();
        QCOMPARE(p.browser->requests.size(), asked + 2);
        QCOMPARE(p.browser->lastPath(), ugovori);
    }

    // A failure keeps the previous listing, so "Gore" and "Osveži" act on the
    // folder shown before it; the error text is shown as the failure reads.
    void errorsKeepTheListing_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << Failure::timeout(QStringLiteral("udaljeni računar ne odgovara"))
                                  << "udaljeni računar ne odgovara";
        QTest::newRow("state") << Failure::state(QStringLiteral("sesija je završena")) << "Bad state: sesija je završena";
        QTest::newRow("agent text") << Failure::other(QStringLiteral("Access is denied.")) << "Access is denied.";
        QTest::newRow("exception") << Failure::other(QStringLiteral("Exception: Folder ne postoji."))
                                   << "Folder ne postoji.";
    }
    void errorsKeepTheListing()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        Pane p;
        p.browser->replyLast(docs());
        p.pane.activate(0);  // "Ugovori"
        p.browser->replyLast(failure);
        QVERIFY(p.pane.hasError());
        QCOMPARE(p.pane.errorText(), text);
        QVERIFY(!p.pane.loading());
        QCOMPARE(p.pane.path(), QStringLiteral("C:\\Users\\Ana\\Documents"));
        p.pane.refresh();
        QVERIFY(!p.pane.hasError());  // cleared while the request runs
        QCOMPARE(p.browser->lastPath(), QStringLiteral("C:\\Users\\Ana\\Documents"));
        p.pane.open(QString());  // "Nazad na početak"
        QCOMPARE(p.browser->lastPath(), QString());
    }

    // "Gore" and then "Ovaj računar / koren" in quick succession: whatever
    // order the answers come in, the pane shows the top level, and it stays
    // loading until the newest answer is there.
    void newestRequestWins_data()
    {
        QTest::addColumn<bool>("oldAnswersLast");
        QTest::newRow("old answer first") << false;
        QTest::newRow("old answer last") << true;
    }
    void newestRequestWins()
    {
        QFETCH(bool, oldAnswersLast);
        Pane p;
        p.browser->replyLast(docs());
        p.pane.goUp();
        const size_t up = p.browser->requests.size() - 1;
        p.pane.open(QString());
        const size_t home = p.browser->requests.size() - 1;
        const RemoteListing parent = listing(QStringLiteral("C:\\Users\\Ana"), QStringLiteral("C:\\Users"), {});
        if (oldAnswersLast) {
            p.browser->reply(home, top());
            QVERIFY(!p.pane.loading());
            p.browser->reply(up, parent);
        } else {
            p.browser->reply(up, parent);
            QVERIFY(p.pane.loading());
            QCOMPARE(p.pane.path(), QStringLiteral("C:\\Users\\Ana\\Documents"));
            p.browser->reply(home, top());
        }
        QVERIFY(!p.pane.loading());
        QVERIFY(p.pane.isRoot());
        QCOMPARE(p.pane.entries()->rowCount(), 2);
        // An old failure is dropped as well.
        p.pane.activate(1);
        p.pane.open(QString());
        p.browser->reply(p.browser->requests.size() - 1, top());
        p.browser->reply(p.browser->requests.size() - 2, Failure::other(QStringLiteral("kasno")));
        QVERIFY(!p.pane.hasError());
    }

    void answersAfterThePaneIsGoneAreDropped()
    {
        auto browser = std::make_shared<ScriptedBrowser>();
        {
            PaneController pane(browser, true);
        }
        browser->replyLast(top());  // must not touch the destroyed pane
        QVERIFY(browser->requests.back().answered);
    }
};

QTEST_GUILESS_MAIN(PaneControllerTest)
#include "test_pane_controller.moc"
