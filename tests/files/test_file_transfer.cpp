// The transfer engine's common machinery: chunk recognition, dispatch of
// transfer messages to known transfers, ending, cancelling, aborting, and the
// change notifications with their 150 ms throttle.
#include "files/file_transfer.h"

#include <QtTest>

namespace {

// A manager with recording send functions on a manual clock.
struct Engine {
    // The clock and the two recording lists are declared before the manager, which is constructed
    // with the clock and whose send functions write to the lists. Members are destroyed in reverse
    // order, so these outlive it.
    ManualClock clock;
    // Messages are kept as encoded text, so a comparison also covers the order of the keys and the
    // absence of extra ones.
    QList<QString> sent;
    QList<QByteArray> sentBinary;
    FileTransferManager files{[this](const Json& m) { sent.append(QString::fromUtf8(wire::encodeBytes(m))); },
                              [this](const QByteArray& b) { sentBinary.append(b); },
                              [] { return QStringLiteral("/tmp/Remote Kalmeno"); }, clock};

    // Puts a transfer into the manager in whatever state a test needs, skipping the normal start.
    // The caller picks the tid and must keep it unique within an engine. No wait callbacks are
    // set, so a test that expects one has to assign it.
    FileTransferPtr add(std::int64_t tid, TransferStatus status,
                        TransferDirection direction = TransferDirection::upload)
    {
        auto t = std::make_shared<FileTransfer>();
        t->tid = tid;
        t->direction = direction;
        t->status = status;
        files._insert(t);
        return t;
    }
};

// Returns the transfers in the order the signals were emitted, which lets tests check the order as
// well as the count.
QList<FileTransferPtr> finishedOf(const QSignalSpy& spy)
{
    QList<FileTransferPtr> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<FileTransferPtr>());
    return out;
}

}  // namespace

class FileTransferTest : public QObject {
    Q_OBJECT

private slots:
    void recognisesChunkHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("chunk");
        QTest::addColumn<qint64>("tid");
        // A header is the four letters RPF1 followed by the tid as four bytes, highest first; all
        // that follows is payload. Rows that are not chunks carry -1 as a tid, which is never
        // compared.
        QTest::newRow("header and payload") << chunk::header(7) + QByteArray("data") << true << qint64(7);
        // The length is given explicitly because the data contains zero bytes; without it the
        // array would end at the first one.
        QTest::newRow("exactly 8 bytes: empty chunk") << QByteArray("RPF1\0\0\0\1", 8) << true << qint64(1);
        // 3000000000 is above 2147483647, the largest signed 32-bit value. Read as signed it would
        // become -1294967296 and match no transfer.
        QTest::newRow("top bit set reads positive") << chunk::header(3000000000u) << true << qint64(3000000000);
        QTest::newRow("largest id") << QByteArray("RPF1\xff\xff\xff\xff", 8) << true << qint64(4294967295);
        QTest::newRow("7 bytes") << QByteArray("RPF1\0\0\0", 7) << false << qint64(-1);
        QTest::newRow("empty") << QByteArray() << false << qint64(-1);
        QTest::newRow("other magic") << QByteArray("RPF2\0\0\0\1xx", 10) << false << qint64(-1);
        QTest::newRow("lower case") << QByteArray("rpf1\0\0\0\1", 8) << false << qint64(-1);
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << false << qint64(-1);
    }

    void recognisesChunkHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, chunk);
        QFETCH(qint64, tid);
        // The local bool named chunk does not hide the namespace here: a name before :: is looked
        // up only among namespaces and types.
        const auto id = chunk::readHeader(bytes);
        QCOMPARE(id.has_value(), chunk);
        if (id)
            QCOMPARE(qint64(*id), tid);
        Engine e;
        // The engine has no transfers, so the result depends on the header alone. False tells the
        // caller that the bytes are something else, such as the JPEG row.
        QCOMPARE(e.files.handleBinary(bytes), chunk);
    }

    void chunksOfNoRunningDownloadAreTakenAndDropped()
    {
        Engine e;
        // The transfer is known and is a download, but it is not running yet, so its chunk must
        // not be counted. The large tid also shows that the lookup works beyond the signed 32-bit
        // range.
        const auto waiting = e.add(3000000000, TransferStatus::waiting, TransferDirection::download);
        QVERIFY(e.files.handleBinary(chunk::header(3000000000u) + QByteArray("abc")));
        QVERIFY(e.files.handleBinary(chunk::header(9) + QByteArray("abc")));
        QCOMPARE(waiting->doneBytes, 0);
        // Stray chunks get no error reply, neither for the waiting transfer nor for the unknown
        // tid 9.
        QVERIFY(e.sent.isEmpty());
    }

    void remoteMessagesReachKnownTransfers()
    {
        Engine e;
        const auto t = e.add(4, TransferStatus::running);
        bool accepted = false, acked = false;
        // The outer optional tells whether the callback ran at all, the inner one holds the error
        // text it was given. An outer value with an empty inner one therefore means finished
        // without an error.
        std::optional<std::optional<QString>> done;
        t->acceptWait = [&] { accepted = true; };
        t->ackWait = [&] { acked = true; };
        t->doneWait = [&](std::optional<QString> text) { done = text; };

        e.files.handleJson(Json{{"type", "file-accept"}, {"tid", 4}, {"path", "C:/Users/k"}});
        QVERIFY(accepted);
        QCOMPARE(t->path, std::optional<QString>(QStringLiteral("C:/Users/k")));
        // The tid arrives as 4.0 here and still finds transfer 4, since a JSON sender may write a
        // whole number with a fraction part.
        e.files.handleJson(Json{{"type", "file-ack"}, {"tid", 4.0}, {"received", 262144}});
        QVERIFY(acked);
        QCOMPARE(t->ackedBytes, 262144);
        // The acknowledged count only moves up: 100 is below 262144, so a late or reordered ack
        // cannot take back progress.
        e.files.handleJson(Json{{"type", "file-ack"}, {"tid", 4}, {"received", 100}});  // lower: kept
        e.files.handleJson(Json{{"type", "file-ack"}, {"tid", 4}, {"received", "lots"}});  // unreadable: dropped
        QCOMPARE(t->ackedBytes, 262144);
        e.files.handleJson(Json{{"type", "file-done"}, {"tid", 4}, {"path", 7}});  // path not a text: kept
        QCOMPARE(done, std::optional<std::optional<QString>>(std::optional<QString>()));
        QCOMPARE(t->path, std::optional<QString>(QStringLiteral("C:/Users/k")));
        QCOMPARE(t->status, TransferStatus::running);  // the upload path decides when it is done
        QVERIFY(e.sent.isEmpty());
    }

    // A reply whose tid or reqId belongs to another transfer or request, or
    // to a reply of the other direction, is ignored without effect on the others.
    void repliesThatDoNotMatch_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // The whole state as one text, so a row catches side effects on the other objects too. The
        // upload shows status, path, acknowledged bytes and whether its accept callback ran; the
        // download shows status, path and acknowledged bytes; l5 and l6 are the two listings, with
        // a dash while unanswered.
        const QString same = QStringLiteral("u:waiting,C:/cilj,0,-|d:running,C:/izvor,0|l5:-|l6:-");
        QTest::newRow("accept for a download") << R"({"type":"file-accept","tid":2,"path":"X"})" << same;
        QTest::newRow("ack for a download") << R"({"type":"file-ack","tid":2,"received":99})" << same;
        QTest::newRow("done for a download") << R"({"type":"file-done","tid":2,"path":"X"})" << same;
        QTest::newRow("end for an upload") << R"({"type":"file-end","tid":1})" << same;
        QTest::newRow("accept for no transfer") << R"({"type":"file-accept","tid":3})" << same;
        QTest::newRow("listing of no request") << R"({"type":"fs-list-result","reqId":7,"path":"","entries":[]})" << same;
        QTest::newRow("listing with a tid, no reqId") << R"({"type":"fs-list-result","tid":5,"path":"","entries":[]})" << same;
        // Request 6 gets its answer while request 5 stays open, so replies are matched by number
        // and not by the order of asking.
        QTest::newRow("listing of the other request")
            << R"({"type":"fs-list-result","reqId":6,"path":"D:","entries":[]})"
            << "u:waiting,C:/cilj,0,-|d:running,C:/izvor,0|l5:-|l6:D:";
        // The accept stores the new path and calls the waiting callback, but the status remains
        // waiting: moving on is left to the code that waits.
        QTest::newRow("accept of the upload") << R"({"type":"file-accept","tid":1,"path":"C:/drugi"})"
                                              << "u:waiting,C:/drugi,0,accepted|d:running,C:/izvor,0|l5:-|l6:-";
    }

    void repliesThatDoNotMatch()
    {
        QFETCH(QString, message);
        QFETCH(QString, after);
        Engine e;
        // Fixes the request numbers so that the messages can name them: the first listing below
        // gets 5 and the second 6.
        std::int64_t reqId = 5;
        e.files.setRequestNumbers([&] { return reqId++; });
        const auto up = e.add(1, TransferStatus::waiting);
        up->path = QStringLiteral("C:/cilj");
        bool accepted = false;
        up->acceptWait = [&] { accepted = true; };
        const auto down = e.add(2, TransferStatus::running, TransferDirection::download);
        down->path = QStringLiteral("C:/izvor");
        QString l5 = "-", l6 = "-";
        e.files.list(QStringLiteral("C:"), &e.files, [&](Result<RemoteListing> r) { l5 = r ? r.value().path : "err"; });
        e.files.list(QStringLiteral("D:"), &e.files, [&](Result<RemoteListing> r) { l6 = r ? r.value().path : "err"; });
        e.files.handleJson(wire::decodeObject(message.toUtf8()).value());
        QCoreApplication::processEvents();
        const auto statusText = [](const FileTransfer& t) {
            return t.status == TransferStatus::waiting ? QStringLiteral("waiting")
                   : t.status == TransferStatus::running ? QStringLiteral("running") : QStringLiteral("ended");
        };
        // All nine values are filled in by one call, so a percent sign inside a value could not be
        // taken for a later placeholder.
        const QString state = QStringLiteral("u:%1,%2,%3,%4|d:%5,%6,%7|l5:%8|l6:%9")
                                  .arg(statusText(*up), up->path.value_or("?"), QString::number(up->ackedBytes),
                                       accepted ? "accepted" : "-", statusText(*down), down->path.value_or("?"),
                                       QString::number(down->ackedBytes), l5, l6);
        QCOMPARE(state, after);
        // An answered listing leaves the pending set and an ignored reply leaves it untouched, so
        // the count is 1 only in the row that answers request 6.
        QCOMPARE(e.files.pendingListingCount(), l6 == "-" ? 2 : 1);
    }

    void remoteErrorAndCancelEndTransfers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<QString>("text");
        // The fallback for a message without a text. It serves errors and cancels alike, so only
        // the status tells the two apart.
        const QString remote = QStringLiteral("otkazano na udaljenom računaru");
        QTest::newRow("error without text") << "file-error" << std::optional<QString>() << TransferStatus::failed
                                            << remote;
        QTest::newRow("error with text") << "file-error" << std::optional(QStringLiteral("disk je pun"))
                                         << TransferStatus::failed << "disk je pun";
        QTest::newRow("cancel with text") << "file-cancel" << std::optional(QStringLiteral("korisnik je odustao"))
                                          << TransferStatus::cancelled << "korisnik je odustao";
        QTest::newRow("cancel without text") << "file-cancel" << std::optional<QString>()
                                             << TransferStatus::cancelled << remote;
    }

    void remoteErrorAndCancelEndTransfers()
    {
        QFETCH(QString, type);
        QFETCH(std::optional<QString>, error);
        QFETCH(TransferStatus, status);
        QFETCH(QString, text);
        Engine e;
        const auto t = e.add(2, TransferStatus::waiting);
        std::optional<QString> doneText;
        // The callback receives the same text that is stored on the transfer, so code waiting for
        // the end is woken by a remote error or cancel as well.
        t->doneWait = [&](std::optional<QString> s) { doneText = s; };
        QSignalSpy finished(&e.files, &FileTransferManager::finished);
        Json message{{"type", type.toStdString()}, {"tid", 2}};
        // The key is left out altogether when there is no text, which differs from sending an
        // empty one.
        if (error)
            message["error"] = error->toStdString();
        e.files.handleJson(message);
        QCOMPARE(t->status, status);
        QCOMPARE(t->error, std::optional(text));
        QCOMPARE(doneText, std::optional(text));
        // Nothing more can change an ended transfer.
        e.files.handleJson(Json{{"type", "file-error"}, {"tid", 2}, {"error", "kasno"}});
        QCOMPARE(t->error, std::optional(text));
        QCOMPARE(finished.count(), 0);  // delivered later
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finishedOf(finished), QList<FileTransferPtr>{t});
        // The remote side ended the transfer itself, so it is not sent a cancel or error in
        // return.
        QVERIFY(e.sent.isEmpty());
    }

    void messagesForNoTransferChangeNothing()
    {
        Engine e;
        const auto t = e.add(1, TransferStatus::running);
        QSignalSpy changed(&e.files, &FileTransferManager::changed);
        // In turn: no tid, a tid nobody has, a tid sent as text, an unknown type and no type at
        // all. The text "1" is not converted, or it would end transfer 1.
        e.files.handleJson(Json{{"type", "file-error"}});
        e.files.handleJson(Json{{"type", "file-error"}, {"tid", 2}});
        e.files.handleJson(Json{{"type", "file-error"}, {"tid", "1"}});
        e.files.handleJson(Json{{"type", "file-whatever"}, {"tid", 1}});
        e.files.handleJson(Json{{"tid", 1}});
        QCOMPARE(t->status, TransferStatus::running);
        QCOMPARE(changed.count(), 0);
        QVERIFY(e.sent.isEmpty());
    }

    void offerOfAnUnknownTransfer()
    {
        Engine e;
        e.files.handleJson(Json{{"type", "file-offer"}, {"tid", 12}, {"name", "a.txt"}, {"size", 3}});
        // An offer is answered even though its tid is unknown, unlike the other messages for
        // unknown transfers, so the remote side learns that nobody will take the file. No transfer
        // is created for it.
        QCOMPARE(e.sent, QList<QString>{QStringLiteral(R"({"type":"file-error","tid":12,"error":"nepoznat prenos"})")});
        QVERIFY(e.files.transfers().empty());
    }

    void cancelSendsAndEndsOnce()
    {
        Engine e;
        const auto t = e.add(5, TransferStatus::running, TransferDirection::download);
        QSignalSpy finished(&e.files, &FileTransferManager::finished);
        e.files.cancel(t);
        // The first call has already ended the transfer, so the second one sends nothing and
        // leaves the status and text alone.
        e.files.cancel(t);
        QCOMPARE(e.sent, QList<QString>{QStringLiteral(R"({"type":"file-cancel","tid":5})")});
        QCOMPARE(t->status, TransferStatus::cancelled);
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("otkazano")));
        QTRY_COMPARE(finished.count(), 1);
    }

    void abortAllFailsEveryActiveTransferOnce()
    {
        Engine e;
        const auto done = e.add(1, TransferStatus::done);
        const auto waiting = e.add(2, TransferStatus::waiting, TransferDirection::download);
        const auto running = e.add(3, TransferStatus::running);
        QSignalSpy finished(&e.files, &FileTransferManager::finished);
        QCOMPARE(e.files.activeCount(), 2);
        e.files.abortAll(QStringLiteral("uređaj je prekinuo vezu"));
        // No active transfer is left by now, so the second reason must not replace the first.
        e.files.abortAll(QStringLiteral("drugi razlog"));
        for (const auto& t : {waiting, running}) {
            QCOMPARE(t->status, TransferStatus::failed);
            QCOMPARE(t->error, std::optional<QString>(QStringLiteral("uređaj je prekinuo vezu")));
        }
        QCOMPARE(done->status, TransferStatus::done);
        QCOMPARE(done->error, std::nullopt);
        QCOMPARE(e.files.activeCount(), 0);
        // Later remote messages cannot revive them.
        e.files.handleJson(Json{{"type", "file-accept"}, {"tid", 3}});
        e.files.handleJson(Json{{"type", "file-cancel"}, {"tid", 2}});
        QCOMPARE(running->status, TransferStatus::failed);
        QCOMPARE(waiting->status, TransferStatus::failed);
        QTRY_COMPARE(finished.count(), 2);
        // The count of 2 may be reached before a surplus signal arrives; the short wait gives one
        // time to show up.
        QTest::qWait(10);
        QCOMPARE(finishedOf(finished), (QList<FileTransferPtr>{running, waiting}));  // newest first
        // Aborting ends the transfers on this side only and sends no cancel messages, in contrast
        // to cancel().
        QVERIFY(e.sent.isEmpty());
    }

    void clearFinishedKeepsActiveInOrder()
    {
        Engine e;
        const auto a = e.add(1, TransferStatus::running);
        e.add(2, TransferStatus::done);
        const auto c = e.add(3, TransferStatus::waiting);
        e.add(4, TransferStatus::failed);
        e.add(5, TransferStatus::cancelled);
        QSignalSpy changed(&e.files, &FileTransferManager::changed);
        e.files.clearFinished();
        // The list holds the newest first, 5, 4, 3, 2, 1, and without the ended ones 3 and 1
        // remain in that order. Three removals cause one notification, not three.
        QCOMPARE(e.files.transfers(), (std::vector<FileTransferPtr>{c, a}));
        QCOMPARE(changed.count(), 1);
    }

    void byteCountsNotifyAtMostEvery150Ms()
    {
        Engine e;
        const auto t = e.add(1, TransferStatus::running);
        QSignalSpy changed(&e.files, &FileTransferManager::changed);
        // Requests come at 0, 10 and so on up to 90 ms, and the loop leaves the clock at 100. The
        // deadline is set by the first request; if later ones moved it, the signal would come at
        // 240 ms instead of 150.
        for (int i = 0; i < 10; ++i) {
            e.files._changed(true);
            e.clock.advance(Millis(10));
        }
        QCOMPARE(changed.count(), 0);
        e.clock.advance(Millis(49));
        QCOMPARE(changed.count(), 0);
        e.clock.advance(Millis(1));  // 150 ms after the first request
        QCOMPARE(changed.count(), 1);

        // A status change notifies at once and absorbs the pending one.
        e.files._changed(true);
        e.clock.advance(Millis(100));
        e.files._finish(t, TransferStatus::done, std::nullopt);
        QCOMPARE(changed.count(), 2);
        e.clock.advance(Millis(500));
        QCOMPARE(changed.count(), 2);
    }

    void disposeAbortsThenFallsSilent()
    {
        Engine e;
        const auto t = e.add(1, TransferStatus::running);
        QSignalSpy changed(&e.files, &FileTransferManager::changed);
        QSignalSpy finished(&e.files, &FileTransferManager::finished);
        // Leaves a throttled notification pending, so the test can show that dispose() discards it
        // instead of sending it later.
        e.files._changed(true);
        e.files.dispose();
        QCOMPARE(t->error, std::optional<QString>(QStringLiteral("aplikacija je zatvorena")));
        e.clock.advance(Millis(1000));
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(finished.count(), 1);  // emitted before the stream closed
        // After dispose() a transfer can still be inserted and cancelled without harm, but neither
        // signal is emitted for it.
        const auto late = e.add(2, TransferStatus::running);
        e.files.cancel(late);
        QTest::qWait(10);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void progressAndSpeed()
    {
        FileTransfer t;
        // With no size known there is no fraction to give, which is different from a progress of
        // zero.
        QCOMPARE(t.progress(), std::nullopt);
        t.size = 200;
        t.doneBytes = 50;
        QCOMPARE(t.progress(), std::optional(0.25));
        // More bytes than announced: 300 of 200 would be 1.5, so the result is capped at 1.0.
        t.doneBytes = 300;
        QCOMPARE(t.progress(), std::optional(1.0));
        t.status = TransferStatus::done;
        // An empty file that is done counts as complete; dividing by its size would have no
        // meaningful result.
        t.size = 0;
        QCOMPARE(t.progress(), std::optional(1.0));
        const QDateTime start(QDate(2025, 3, 10), QTime(12, 0));
        QCOMPARE(t.speed(start), 0.0);
        t.startedAt = start;
        t.doneBytes = 5000;
        // Started but with no time elapsed, the speed is 0 and not a division by zero. 2.5 seconds
        // later, 5000 bytes give 2000 per second.
        QCOMPARE(t.speed(start), 0.0);
        QCOMPARE(t.speed(start.addMSecs(2500)), 2000.0);
    }
};

// Creates the application object before the tests run; the finished signals are delivered later
// and need its event loop.
QTEST_MAIN(FileTransferTest)
#include "test_file_transfer.moc"
