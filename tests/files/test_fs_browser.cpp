// Folder listings: entries read from the agent's JSON, remote listings with
// their request numbers, time-out and failures, the local disk with its sort
// order and top level, and listings through a real relay connection.
#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "files/pane_controller.h"

#include "await_result.h"
#include "relay_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Engine {
    ManualClock clock;
    QList<Json> sent;
    FileTransferManager files{[this](const Json& m) { sent.append(m); }, [](const QByteArray&) {},
                              [] { return QStringLiteral("/tmp/Remote Kalmeno"); }, clock};
};

// Collects the results of listings; they arrive in a later turn.
struct Results {
    QList<Result<RemoteListing>> got;
    ResultCallback<RemoteListing> add()
    {
        return [this](Result<RemoteListing> r) { got.append(std::move(r)); };
    }
    bool waitFor(int n) { return QTest::qWaitFor([&] { return got.size() >= n; }, 5000); }
};

bool touch(const QString& path, const QByteArray& content = {})
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QStringList namesOf(const RemoteListing& listing)
{
    QStringList out;
    for (const auto& e : listing.entries)
        out << e.name;
    return out;
}

}  // namespace

class FsBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void entriesFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("dir");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");  // -1: none
        QTest::addColumn<qint64>("free");
        QTest::newRow("dir without kind") << QByteArray(R"({"name":"A","path":"C:\\A","dir":true})") << true
                                          << true << "dir" << qint64(-1) << qint64(-1);
        QTest::newRow("neither dir nor kind") << QByteArray(R"({"name":"a","path":"C:\\a"})") << true << false
                                              << "file" << qint64(-1) << qint64(-1);
        QTest::newRow("fractional size") << QByteArray(R"({"name":"a","path":"p","size":12.7})") << true << false
                                         << "file" << qint64(12) << qint64(-1);
        QTest::newRow("drive with free space")
            << QByteArray(R"({"name":"C:","path":"C:\\","dir":true,"kind":"drive","size":500,"free":120,)"
                          R"("mtime":"2025-01-01T00:00:00Z","hidden":true})")
            << true << true << "drive" << qint64(500) << qint64(120);
        QTest::newRow("null size is absent") << QByteArray(R"({"name":"a","path":"p","size":null})") << true << false
                                             << "file" << qint64(-1) << qint64(-1);
        QTest::newRow("no name") << QByteArray(R"({"path":"p"})") << false << false << "" << qint64(-1) << qint64(-1);
        QTest::newRow("path not a text") << QByteArray(R"({"name":"a","path":3})") << false << false << ""
                                         << qint64(-1) << qint64(-1);
        QTest::newRow("size not a number") << QByteArray(R"({"name":"a","path":"p","size":"12"})") << false << false
                                           << "" << qint64(-1) << qint64(-1);
        QTest::newRow("not an object") << QByteArray(R"("a")") << false << false << "" << qint64(-1) << qint64(-1);
    }

    void entriesFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        const auto entry = RemoteEntry::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(entry.has_value(), ok);
        if (!ok)
            return;
        QFETCH(bool, dir);
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(qint64, free);
        QCOMPARE(entry->dir, dir);
        QCOMPARE(entry->kind, kind);
        QCOMPARE(entry->size, size < 0 ? std::nullopt : std::optional<std::int64_t>(size));
        QCOMPARE(entry->free, free < 0 ? std::nullopt : std::optional<std::int64_t>(free));
    }

    void remoteListingsHaveTheirOwnNumbers()
    {
        Engine e;
        Results r;
        e.files.list(QString(), nullptr, r.add());
        e.files.list(QStringLiteral("C:\\Users"), nullptr, r.add());
        QCOMPARE(e.sent.size(), 2);
        QCOMPARE(QString::fromStdString(e.sent[0].dump()), QStringLiteral(R"({"type":"fs-list","reqId":1,"path":""})"));
        QCOMPARE(e.sent[1]["reqId"], 2);

        // They complete independently, in the order the answers come.
        e.files.handleJson(Json{{"type", "fs-list-result"},
                                {"reqId", 2},
                                {"path", "C:\\Users"},
                                {"parent", "C:\\"},
                                {"entries", Json::array({Json{{"name", "k"}, {"path", "C:\\Users\\k"}, {"dir", true}},
                                                         Json{{"name", "x.txt"}, {"path", "C:\\Users\\x.txt"}}})}});
        QVERIFY(r.waitFor(1));
        QVERIFY(r.got[0].ok());
        const RemoteListing& users = r.got[0].value();
        QCOMPARE(users.path, QStringLiteral("C:\\Users"));
        QCOMPARE(users.parent, std::optional<QString>(QStringLiteral("C:\\")));
        QCOMPARE(namesOf(users), (QStringList{"k", "x.txt"}));  // as sent, never re-sorted
        QCOMPARE(e.files.pendingListingCount(), 1);

        // The top level: no parent, an absent path is "".
        e.files.handleJson(Json{{"type", "fs-list-result"}, {"reqId", 1.0}, {"entries", Json::array()}});
        QVERIFY(r.waitFor(2));
        QCOMPARE(r.got[1].value(), (RemoteListing{QString(), std::nullopt, {}}));
    }

    void remoteListingFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");  // "" : no reply at all
        QTest::addColumn<QString>("text");      // "" : a listing
        const QString timeout = QStringLiteral("udaljeni računar ne odgovara");
        QTest::newRow("error text") << QByteArray(R"({"type":"fs-list-result","reqId":1,"error":"Pristup odbijen."})")
                                    << "Pristup odbijen.";
        QTest::newRow("null error is a listing")
            << QByteArray(R"({"type":"fs-list-result","reqId":1,"error":null,"path":"D:\\","entries":[]})") << "";
        QTest::newRow("no answer") << QByteArray() << timeout;
        QTest::newRow("entries missing: dropped") << QByteArray(R"({"type":"fs-list-result","reqId":1,"path":"D:\\"})")
                                                  << timeout;
        QTest::newRow("entry without a name: dropped")
            << QByteArray(R"({"type":"fs-list-result","reqId":1,"entries":[{"path":"x"}]})") << timeout;
        QTest::newRow("another number: ignored") << QByteArray(R"({"type":"fs-list-result","reqId":7,"entries":[]})")
                                                 << timeout;
    }

    void remoteListingFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        Engine e;
        Results r;
        e.files.list(QStringLiteral("D:\\"), nullptr, r.add());
        if (!reply.isEmpty())
            e.files.handleJson(Json::parse(reply.toStdString()));
        e.clock.advance(Millis(19'999));
        QTest::qWait(1);
        const bool answered = text.isEmpty() || !text.startsWith(u"udaljeni");
        QCOMPARE(r.got.size(), answered ? 1 : 0);
        e.clock.advance(Millis(1));
        QVERIFY(r.waitFor(1));
        if (text.isEmpty()) {
            QVERIFY(r.got[0].ok());
            QCOMPARE(r.got[0].value().path, QStringLiteral("D:\\"));
        } else {
            QVERIFY(!r.got[0].ok());
            QCOMPARE(failureMessage(r.got[0].failure()), text);
        }
        // A late answer changes nothing.
        e.files.handleJson(Json{{"type", "fs-list-result"}, {"reqId", 1}, {"entries", Json::array()}});
        QTest::qWait(5);
        QCOMPARE(r.got.size(), 1);
        QCOMPARE(e.files.pendingListingCount(), 0);
    }

    void abortFailsWaitingListings()
    {
        Engine e;
        Results r;
        auto* context = new QObject;
        e.files.list(QString(), nullptr, r.add());
        e.files.list(QString(), context, r.add());
        delete context;  // its answer is never delivered
        e.files.abortAll(QStringLiteral("uređaj je prekinuo vezu"));
        QVERIFY(r.waitFor(1));
        QTest::qWait(5);
        QCOMPARE(r.got.size(), 1);
        QCOMPARE(failureMessage(r.got[0].failure()), QStringLiteral("Bad state: uređaj je prekinuo vezu"));
        QCOMPARE(e.files.pendingListingCount(), 0);
        e.clock.advance(Millis(30'000));
        QTest::qWait(5);
        QCOMPARE(r.got.size(), 1);
    }

    void failureMessages_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << Failure::timeout("udaljeni računar ne odgovara") << "udaljeni računar ne odgovara";
        QTest::newRow("state") << Failure::state("veza je prekinuta") << "Bad state: veza je prekinuta";
        QTest::newRow("exception prefix") << Failure::other("Exception: disk je pun") << "disk je pun";
        QTest::newRow("prefix only at the start") << Failure::other("x Exception: y") << "x Exception: y";
    }

    void failureMessages()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QCOMPARE(failureMessage(failure), text);
    }

    // ---- the local disk ----

    void localFolderIsSortedFoldersFirst()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(touch(dir.filePath("b.txt"), "12345"));
        QVERIFY(dir.mkdir("A"));
        QVERIFY(touch(dir.filePath("a.doc")));
        QVERIFY(dir.mkdir("c"));
        QVERIFY(touch(dir.filePath(".skriven")));
        // A link to nowhere cannot be read: it is left out.
        QVERIFY(QFile::link(dir.filePath("nema"), dir.filePath("mrtav link")));

        const auto result = LocalBrowser::listNow(tmp.path());
        QVERIFY(result.ok());
        const RemoteListing& l = result.value();
        QCOMPARE(namesOf(l), (QStringList{"A", "c", ".skriven", "a.doc", "b.txt"}));
        QCOMPARE(l.path, QDir::cleanPath(tmp.path()));
        QCOMPARE(l.parent, std::optional(QFileInfo(QDir::cleanPath(tmp.path())).path()));
        const RemoteEntry& folder = l.entries[0];
        QCOMPARE(folder.path, dir.filePath("A"));
        QVERIFY(folder.dir);
        QCOMPARE(folder.kind, QStringLiteral("dir"));
        QCOMPARE(folder.size, std::nullopt);
        const RemoteEntry& file = l.entries[4];
        QCOMPARE(file.kind, QStringLiteral("file"));
        QCOMPARE(file.size, std::optional<std::int64_t>(5));
    }

    void localRootFolderLeadsUpToTheTopLevel()
    {
        const auto root = LocalBrowser::listNow(QStringLiteral("/"));
        QVERIFY(root.ok());
        QCOMPARE(root.value().parent, std::optional<QString>(QString()));
        const auto missing = LocalBrowser::listNow(QStringLiteral("/nema/takvog/foldera"));
        QVERIFY(!missing.ok());
        QCOMPARE(failureMessage(missing.failure()), QStringLiteral("Folder ne postoji."));
        QTemporaryDir tmp;
        const QString file = QDir(tmp.path()).filePath("f");
        QVERIFY(touch(file));
        QCOMPARE(failureMessage(LocalBrowser::listNow(file).failure()), QStringLiteral("Folder ne postoji."));
    }

    void localTopLevel()
    {
        QTemporaryDir tmp;
        const QDir home(tmp.path());
        for (const char* d : {"Radna", "Dok", "Preuz"})
            QVERIFY(home.mkdir(d));
        LocalRootsInput in;
        in.home = tmp.path();
        in.desktop = home.filePath("Radna");
        in.documents = home.filePath("Dok");
        in.downloads = home.filePath("Preuz");
        in.driveRoots = {QStringLiteral("/"), QStringLiteral("/nema-diska")};
        in.isDir = [](const QString& p) { return QFileInfo(p).isDir(); };

        RemoteListing l = LocalBrowser::roots(in);
        QCOMPARE(namesOf(l), (QStringList{"Radna površina", "Dokumenti", "Preuzimanja", "Korisnički folder", "Disk (/)"}));
        QCOMPARE(l.path, QString());
        QCOMPARE(l.parent, std::nullopt);
        QCOMPARE(l.entries[1].kind, QStringLiteral("special"));
        QCOMPARE(l.entries[1].path, home.filePath("Dok"));
        QCOMPARE(l.entries[4], (RemoteEntry{"Disk (/)", "/", true, "drive", {}, {}}));

        // A missing folder is left out; an XDG folder that is the home folder
        // itself shows only as the home row.
        QVERIFY(QDir(in.documents).removeRecursively());
        in.downloads = tmp.path();
        QCOMPARE(namesOf(LocalBrowser::roots(in)), (QStringList{"Radna površina", "Korisnički folder", "Disk (/)"}));

        // Without a home folder: drives only.
        in.home.clear();
        QCOMPARE(namesOf(LocalBrowser::roots(in)), QStringList{"Disk (/)"});

        // Windows drive names.
        in.driveRoots = {QStringLiteral("C:\\")};
        in.isDir = [](const QString& p) { return p == u"C:\\"; };
        QCOMPARE(LocalBrowser::roots(in).entries.at(0), (RemoteEntry{"Disk (C:)", "C:\\", true, "drive", {}, {}}));

        // A drive whose check fails is a row with the reason as its second
        // line; the drives after it still show.
        in.driveRoots = {QStringLiteral("C:\\"), QStringLiteral("D:\\"), QStringLiteral("E:\\"), QStringLiteral("F:\\")};
        in.isDir = [](const QString& p) -> Result<bool> {
            if (p == u"D:\\")
                return Failure::other(QStringLiteral("The network path was not found."));
            return p != u"E:\\";
        };
        const RemoteListing drives = LocalBrowser::roots(in);
        QCOMPARE(namesOf(drives), (QStringList{"Disk (C:)", "Disk (D:)", "Disk (F:)"}));
        QCOMPARE(drives.entries[1].problem, std::optional<QString>("Exists failed: The network path was not found."));
        QCOMPARE(entrySecondLine(drives.entries[1]), QStringLiteral("Exists failed: The network path was not found."));
        QCOMPARE(drives.entries[2].problem, std::nullopt);
    }

    void localBrowserAnswersLater()
    {
        QTemporaryDir tmp;
        QVERIFY(touch(QDir(tmp.path()).filePath("x")));
        LocalBrowser browser;
        Results r;
        browser.list(tmp.path(), nullptr, r.add());
        QVERIFY(r.got.isEmpty());
        QVERIFY(r.waitFor(1));
        QCOMPARE(namesOf(r.got[0].value()), QStringList{"x"});

        // The platform's own top level offers at least the root folder.
        browser.list(QString(), nullptr, r.add());
        QVERIFY(r.waitFor(2));
        QVERIFY(namesOf(r.got[1].value()).contains("Disk (/)"));
    }

    // ---- through the relay connection ----

    void listingNumbersNeverMeetRequestNumbers()
    {
        RelayFixture f;
        QVERIFY(f.login());
        f.client.connectToDevice(QStringLiteral("pc-1"));
        std::optional<Result<std::vector<RelayEvent>>> events;
        f.client.fetchEvents(5, std::nullopt, nullptr, [&](auto reply) { events.emplace(std::move(reply)); });
        Results r;
        RemoteBrowser browser(f.client.files());
        browser.list(QStringLiteral("C:\\"), nullptr, r.add());
        f.client.fetchEvents(5, std::nullopt, nullptr, [&](auto reply) { events.emplace(std::move(reply)); });
        QVERIFY(f.waitForTexts(6));
        const auto sent = f.server.messages();
        const qint64 first = sent[3]["reqId"].get<qint64>();
        QCOMPARE(sent[4]["type"], "fs-list");
        QCOMPARE(sent[4]["reqId"].get<qint64>(), first + 1);
        QCOMPARE(sent[5]["reqId"].get<qint64>(), first + 2);

        // The listing's reply reaches the listing, not a request.
        f.server.sendJson(Json{{"type", "fs-list-result"}, {"reqId", first + 1}, {"path", "C:\\"}, {"entries", Json::array()}});
        QVERIFY(r.waitFor(1));
        QVERIFY(r.got[0].ok());
        QCOMPARE(r.got[0].value().path, QStringLiteral("C:\\"));
        QVERIFY(!events);
    }
};

QTEST_MAIN(FsBrowserTest)
#include "test_fs_browser.moc"
