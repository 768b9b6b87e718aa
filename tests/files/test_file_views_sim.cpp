// The file manager end to end against the relay simulator over a real
// loopback WebSocket: list the simulated computer, download a file and a
// folder (as ZIP) into the folder open on the left, upload a file into the
// folder open on the right, and see each pane list its folder again.
#include "session/session_screen.h"
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "files/file_manager.h"
#include "files/file_panel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWait = 15000;

bool lists(PaneController* pane, const QString& name)
{
    if (!pane->listing() || pane->loading())
        return false;
    for (const RemoteEntry& e : pane->listing()->entries)
        if (e.name == name)
            return true;
    return false;
}

int rowOf(PaneController* pane, const QString& name)
{
    if (!pane->listing())
        return -1;
    const auto& entries = pane->listing()->entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return int(i);
    return -1;
}

}  // namespace

class FileViewsSimTest : public QObject {
    Q_OBJECT
private slots:
    void listDownloadUploadAndRefresh()
    {
        RelaySim sim{[] {
            RelaySimOptions o;
            o.devices = 12;
            o.frameWidth = 160;
            o.frameHeight = 100;
            o.fps = 2;
            return o;
        }()};
        QVERIFY(sim.listen());
        RelayClient relay;
        relay.connect(sim.url().toString(), QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(relay.state() == RelayState::authed && !relay.devices().empty(), kWait);

        const Device* device = nullptr;
        for (const Device& d : relay.devices())
            if (d.online && !d.busy && agentSupportsFiles(d.version))
                device = &d;
        QVERIFY(device);
        const QString deviceId = device->id;
        const std::optional<QString> version = device->version;
        relay.connectToDevice(deviceId);
        QTRY_VERIFY_WITH_TIMEOUT(relay.connectedAt().has_value(), kWait);

        // The session screen reports the finished transfers.
        SessionScreenModel screen(&relay, *relay.deviceById(deviceId), Clock::system());

        QTemporaryDir local;
        {
            QFile f(local.filePath(QStringLiteral("poruka.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Zdravo, evo podešavanja.\n");
        }

        FileManagerModel fm(&relay.files(), version, std::make_shared<LocalBrowser>(),
                            std::make_shared<RemoteBrowser>(relay.files()), FileActions::of(relay.files()));
        PaneController* remote = fm.remote();
        PaneController* localPane = fm.local();
        QVERIFY(remote && localPane);

        // The remote top level, then the user's documents.
        QTRY_VERIFY_WITH_TIMEOUT(lists(remote, QStringLiteral("Dokumenti")), kWait);
        QVERIFY(remote->isRoot());
        remote->activate(rowOf(remote, QStringLiteral("Dokumenti")));
        QTRY_VERIFY_WITH_TIMEOUT(lists(remote, QStringLiteral("Beleške.txt")), kWait);
        localPane->open(local.path());
        QTRY_VERIFY_WITH_TIMEOUT(lists(localPane, QStringLiteral("poruka.txt")), kWait);

        // A file down with the middle bar; the left pane lists it afterwards.
        remote->activate(rowOf(remote, QStringLiteral("Beleške.txt")));
        QVERIFY(fm.canDownload());
        fm.downloadSelected();
        QTRY_VERIFY_WITH_TIMEOUT(lists(localPane, QStringLiteral("Beleške.txt")), kWait);
        QCOMPARE(relay.files().transfers().front()->status, TransferStatus::done);
        QTRY_COMPARE_WITH_TIMEOUT(screen.noticeText(), QStringLiteral("Preuzeto: Beleške.txt"), kWait);
        QCOMPARE(screen.noticeActionText(), QStringLiteral("Prikaži"));

        // A folder down as ZIP with its row's action.
        fm.remoteRowAction(rowOf(remote, QStringLiteral("Računi")));
        QTRY_VERIFY_WITH_TIMEOUT(lists(localPane, QStringLiteral("Računi.zip")), kWait);
        QFile zip(local.filePath(QStringLiteral("Računi.zip")));
        QVERIFY(zip.open(QIODevice::ReadOnly));
        QVERIFY(zip.read(2) == "PK");
        QTRY_COMPARE_WITH_TIMEOUT(screen.noticeText(), QStringLiteral("Preuzeto: Računi.zip"), kWait);

        // A file up by dropping it on the right pane; the right pane lists it.
        const QString source = local.filePath(QStringLiteral("poruka.txt"));
        fm.drop(false, true, source);
        QTRY_VERIFY_WITH_TIMEOUT(lists(remote, QStringLiteral("poruka.txt")), kWait);
        const RemoteEntry* stored = nullptr;
        for (const RemoteEntry& e : remote->listing()->entries)
            if (e.name == QStringLiteral("poruka.txt"))
                stored = &e;
        QVERIFY(stored);
        const auto content = sim.agentFile(deviceId, stored->path);
        QVERIFY(content.has_value());
        QCOMPARE(*content, QByteArray("Zdravo, evo podešavanja.\n"));
        QTRY_COMPARE_WITH_TIMEOUT(screen.noticeText(), QStringLiteral("Poslato na udaljeni računar: poruka.txt"), kWait);
    }
};

QTEST_MAIN(FileViewsSimTest)
#include "test_file_views_sim.moc"
