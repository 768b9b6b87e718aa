// The transfer engine's incoming side: "file-offer", chunks, "file-end",
// "file-error", "fs-list-result" and the rest, as the session delivers them.
//
// The input is a conversation as in fuzz_relay_message: lines separated by
// "\n"; a line that starts with "B" is a binary message (the rest of the
// line), any other line a text message. Before the first line the engine
// waits for two downloads (tid 1 into a chosen folder, tid 2 into the
// default download folder; tid 3 onwards may come "fromAgent") and for the
// listing with request number 1. Afterwards every file the engine left lies
// inside one of the two folders, no ".part" file outlives the engine, and
// the listing was answered exactly once.
#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "fuzz_support.h"

#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// Every file under `root` other than the two download folders' contents.
bool onlyInside(const QString& root, const QStringList& folders)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (folders.contains(path))
            continue;
        const QString parent = QFileInfo(path).path();
        if (!folders.contains(parent))
            return false;  // something was made beside or below the chosen folders
        if (path.endsWith(QLatin1String(".part")))
            return false;  // a partial file outlived its transfer
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    QTemporaryDir root;
    const QString chosen = root.filePath(QStringLiteral("izabrani"));
    const QString defaults = root.filePath(QStringLiteral("preuzimanja"));
    QDir().mkpath(chosen);
    QDir().mkpath(defaults);

    ManualClock clock;
    int listingAnswers = 0;
    {
        QObject context;
        FileTransferManager files([](const Json&) {}, [](const QByteArray&) {}, [&] { return defaults; }, clock);
        files.download(RemoteEntry{QStringLiteral("a.txt"), QStringLiteral("C:\\a.txt"), false, QStringLiteral("file"),
                                   4, std::nullopt},
                       chosen);
        files.download(RemoteEntry{QStringLiteral("Dokumenti"), QStringLiteral("C:\\Dokumenti"), true,
                                   QStringLiteral("dir"), std::nullopt, std::nullopt});
        files.list(QStringLiteral("C:\\"), &context, [&](Result<RemoteListing>) { ++listingAnswers; });

        const QByteArray input = fuzz::bytes(data, size);
        for (const QByteArray& line : input.split('\n')) {
            if (line.startsWith('B')) {
                files.handleBinary(line.mid(1));
            } else if (const auto message = wire::decodeObject(line)) {
                files.handleJson(*message);
            }
            QCoreApplication::processEvents();
        }
        clock.advance(Millis(30'000));  // the listing's limit passes
        QCoreApplication::processEvents();
        files.dispose();
        QCoreApplication::processEvents();
    }  // the engine waits for its disk work here
    QCoreApplication::processEvents();
    fuzz::require(listingAnswers == 1);
    fuzz::require(onlyInside(root.path(), {chosen, defaults}));
    return 0;
}
