// The transfer engine's incoming side: "file-offer", chunks, "file-end",
// "file-error", "fs-list-result" and the rest, as the session delivers them.
//
// The input is a conversation as in fuzz_relay_message: lines separated by
// "\n"; a line that starts with "B" is a binary message (the rest of the
// line), any other line a text message. Before the first line the engine
// waits for two downloads (tid 1 into a chosen folder, tid 2 into the
// default download folder; tid 3 onwards may come "fromAgent") and for the
// listing with request number 1.
//
// After every message, once the engine is idle (its disk work, run inline,
// done and the answers handled), every file lies inside one of the two folders, every
// ".part" file under the temporary root belongs to an active download, and
// the listing was answered at most once; at the end of the input exactly once.
//
// One engine serves the whole process and is reset between inputs, so a run
// spends its time on the messages, not on making and ending engines.
#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "files/transfer_disk.h"
#include "fuzz_support.h"

#include <QDirIterator>
#include <QSet>
#include <QTemporaryDir>


namespace {

// The folders live in memory where the system offers it (/dev/shm): a run
// measures the engine, not the machine's disk journal.
QString rootTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString dir = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("fuzz_file_messages-XXXXXX"));
}

struct Harness {
    QTemporaryDir root{rootTemplate()};
    QString chosen = root.filePath(QStringLiteral("izabrani"));
    QString defaults = root.filePath(QStringLiteral("preuzimanja"));
    ManualClock clock;
    QObject context;
    int listingAnswers = 0;
    FileTransferManager files{[](const Json&) {}, [](const QByteArray&) {}, [this] { return defaults; }, clock};

    // The disk's jobs run inline (no thread switch per job); their answers,
    // and the answers of what those start, are handled until none is left.
    Harness() { files.disk().setInline(true); }
    void settle()
    {
        do
            QCoreApplication::sendPostedEvents();
        while (files.disk().undelivered() > 0);
    }

    // Every file under the root lies inside one of the two folders, and a
    // ".part" file only while its download is active.
    bool filesInPlace() const
    {
        QSet<QString> parts;
        for (const FileTransferPtr& t : files.transfers())
            if (t->isActive() && t->partPath)
                parts.insert(QDir::cleanPath(*t->partPath));
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == chosen || path == defaults)
                continue;
            const QString parent = QFileInfo(path).path();
            if (parent != chosen && parent != defaults)
                return false;  // something was made beside or below the chosen folders
            if (path.endsWith(QLatin1String(".part")) && !parts.contains(QDir::cleanPath(path)))
                return false;  // a partial file outlived its transfer
        }
        return true;
    }

    // Everything under the root goes but the two (empty) folders.
    void emptyFolders()
    {
        for (const QString& folder : {root.path(), chosen, defaults}) {
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path == chosen || path == defaults)
                    continue;
                const QFileInfo info = it.fileInfo();
                if (info.isDir() && !info.isSymLink())
                    QDir(path).removeRecursively();
                else
                    QFile::remove(path);
            }
        }
        QDir().mkpath(chosen);
        QDir().mkpath(defaults);
    }

    void check()
    {
        fuzz::require(listingAnswers <= 1);
        fuzz::require(filesInPlace());
    }

    // A new conversation: a fresh engine state and empty folders.
    void begin()
    {
        files.reset();
        settle();
        emptyFolders();
        listingAnswers = 0;
        files.download(RemoteEntry{QStringLiteral("a.txt"), QStringLiteral("C:\\a.txt"), false, QStringLiteral("file"),
                                   4, std::nullopt},
                       chosen);
        files.download(RemoteEntry{QStringLiteral("Dokumenti"), QStringLiteral("C:\\Dokumenti"), true,
                                   QStringLiteral("dir"), std::nullopt, std::nullopt});
        files.list(QStringLiteral("C:\\"), &context, [this](Result<RemoteListing>) { ++listingAnswers; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    // Made once, never destroyed: the process ends with it.
    static Harness* harness = new Harness;
    Harness& h = *harness;
    h.begin();

    const QByteArray input = fuzz::bytes(data, size);
    for (const QByteArray& line : input.split('\n')) {
        if (line.startsWith('B')) {
            h.files.handleBinary(line.mid(1));
        } else if (const auto message = wire::decodeObject(line)) {
            h.files.handleJson(*message);
        } else {
            continue;
        }
        h.settle();
        h.check();
    }
    h.clock.advance(Millis(30'000));  // the listing's limit passes
    h.settle();
    h.check();
    fuzz::require(h.listingAnswers == 1);
    // Ending every transfer leaves no partial file behind.
    h.files.abortAll(QStringLiteral("kraj"));
    h.settle();
    h.check();
    return 0;
}
