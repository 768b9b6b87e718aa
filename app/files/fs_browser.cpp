/*
 * Produces folder listings in one shape, RemoteListing, for the remote side and for this computer.
 * RemoteBrowser hands a request to the FileTransferManager, while LocalBrowser reads the disk on a
 * pool thread and posts the result back to the application object's thread. An empty local path
 * means the top level, which roots() builds from what platformRoots() gathers; another path is
 * read entry by entry and sorted. A listing with an empty parent leads back to that top level, so
 * going up and asking for the roots are the same request. RemoteEntry::fromJson checks entries
 * that arrive as JSON before they become the same type.
 */
#include "files/fs_browser.h"

#include "files/file_transfer.h"
#include "files/fs_path.h"
#include "files/transfer_fields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString kNoFolder = QStringLiteral("Folder ne postoji.");

// The system's message comes in the local narrow encoding, which on Windows is often not UTF-8, so
// it is converted as such to keep accented letters intact.
QString errorText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message());
}

}  // namespace

// ---- RemoteEntry --------------------------------------------------------------------

std::optional<RemoteEntry> RemoteEntry::fromJson(const Json& object)
{
    // Name and path are required strings. The other fields may be missing, but one of the wrong
    // type rejects the whole entry: "dir": 1 gives nullopt, not true.
    if (!object.is_object())
        return std::nullopt;
    const Json* name = wire::member(object, "name");
    const Json* path = wire::member(object, "path");
    if (!name || !name->is_string() || !path || !path->is_string())
        return std::nullopt;
    RemoteEntry e;
    e.name = wire::toQString(*name);
    e.path = wire::toQString(*path);
    if (const Json* dir = wire::member(object, "dir")) {
        if (!dir->is_boolean())
            return std::nullopt;
        e.dir = dir->get<bool>();
    }
    if (const Json* kind = wire::member(object, "kind")) {
        if (!kind->is_string())
            return std::nullopt;
        e.kind = wire::toQString(*kind);
    } else {
        // Without a "kind" the entry gets one from its dir flag, so "dir": true alone yields
        // "dir". This must come after dir has been read.
        e.kind = e.dir ? QStringLiteral("dir") : QStringLiteral("file");
    }
    for (auto [key, field] : {std::pair{"size", &e.size}, std::pair{"free", &e.free}}) {
        if (const Json* v = wire::member(object, key)) {
            if (!v->is_number())
                return std::nullopt;
            *field = transferFields::integerOf(v);
        }
    }
    // "mtime" and "hidden" are accepted and not used.
    return e;
}

// ---- RemoteBrowser --------------------------------------------------------------------

RemoteBrowser::RemoteBrowser(FileTransferManager& files) : _files(&files) {}

void RemoteBrowser::list(const QString& path, QObject* context, ResultCallback<RemoteListing> done)
{
    // The failure is queued, not called directly, so the caller's callback never runs before
    // list() has returned.
    if (!_files) {
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, hasContext, done = std::move(done)] {
                // A null context means "deliver regardless". The guard alone could not tell that
                // from a context destroyed meanwhile, since it is null in both cases, hence the
                // separate flag.
                if (!hasContext || guard)
                    done(Failure::state(QStringLiteral("aplikacija je zatvorena")));
            },
            Qt::QueuedConnection);
        return;
    }
    _files->list(path, context, std::move(done));
}

// ---- LocalBrowser ----------------------------------------------------------------------

void LocalBrowser::list(const QString& path, QObject* context, ResultCallback<RemoteListing> done)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // The lambda is mutable so that the callback and the result can be moved on to the second hop;
    // in a const lambda std::move would only copy them.
    QThreadPool::globalInstance()->start([path, guard, hasContext, done = std::move(done)]() mutable {
        Result<RemoteListing> result = listNow(path);
        // Delivered on the UI thread; the context is looked at only there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, hasContext, done = std::move(done), result = std::move(result)] {
                if (!hasContext || guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

// Does its disk work on the calling thread and blocks for as long as that takes; list() is the way
// to call it without waiting.
Result<RemoteListing> LocalBrowser::listNow(const QString& path)
{
    if (path.isEmpty())
        return roots(platformRoots());

    // From here on the path uses forward slashes and has no "." or ".." parts: on Windows
    // "C:\a\..\b" becomes "C:/b". The parent test below relies on this form.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const fs::path folder = toFsPath(clean);
    std::error_code ec;
    // A file, a missing path and a status that cannot be read all end here with the same message.
    if (!fs::is_directory(folder, ec))
        return Failure::other(kNoFolder);

    fs::directory_iterator it(folder, ec);
    if (ec)
        return Failure::other(errorText(ec));
    const QDir dir(clean);
    std::vector<RemoteEntry> entries;
    // A failed increment turns the iterator into the end one, so the loop may stop without
    // reaching the check inside it. The check after the loop then reports the failure instead of
    // passing off a partly read folder as complete.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code statError;
        const fs::file_status status = it->status(statError);  // follows links
        if (statError || !fs::exists(status))
            continue;  // unreadable (a dangling link, no access): left out
        RemoteEntry e;
        e.name = fromFsName(it->path().filename());
        e.path = QDir::toNativeSeparators(dir.filePath(e.name));
        e.dir = fs::is_directory(status);
        e.kind = e.dir ? QStringLiteral("dir") : QStringLiteral("file");
        if (fs::is_regular_file(status)) {
            const std::uintmax_t size = it->file_size(statError);
            // A file whose size cannot be read, for example because it was deleted since the
            // status call, is left out like an unreadable one.
            if (statError)
                continue;
            e.size = std::int64_t(size);
        }
        entries.push_back(std::move(e));
    }
    if (ec)
        return Failure::other(errorText(ec));
    sortEntries(entries);

    RemoteListing listing;
    listing.path = QDir::toNativeSeparators(clean);
    // For "/home/ana" this is "/home"; for "/" it is "/" again.
    const QString parent = QFileInfo(clean).path();
    // The parent of a drive's root is the root itself: "up" then leads to the top level.
    listing.parent = parent == clean ? QString() : QDir::toNativeSeparators(parent);
    listing.entries = std::move(entries);
    return listing;
}

void LocalBrowser::sortEntries(std::vector<RemoteEntry>& entries)
{
    // Folders come first, then names without regard to case: b.txt, A.txt and folder Zeta become
    // Zeta, A.txt, b.txt. Names equal but for case keep the order they were read in.
    std::stable_sort(entries.begin(), entries.end(), [](const RemoteEntry& a, const RemoteEntry& b) {
        if (a.dir != b.dir)
            return a.dir;
        return a.name.toLower() < b.name.toLower();
    });
}

RemoteListing LocalBrowser::roots(const LocalRootsInput& input)
{
    RemoteListing listing;
    // An empty path or a missing isDir counts as a plain "no", not as a failure, so such a row is
    // dropped.
    const auto check = [&](const QString& p) -> Result<bool> {
        if (p.isEmpty() || !input.isDir)
            return false;
        return input.isDir(p);
    };
    const auto exists = [&](const QString& p) {
        const Result<bool> found = check(p);
        return found.ok() && found.value();
    };
    if (!input.home.isEmpty()) {
        const std::pair<QString, QString> special[] = {
            {input.desktop, QStringLiteral("Radna površina")},
            {input.documents, QStringLiteral("Dokumenti")},
            {input.downloads, QStringLiteral("Preuzimanja")},
            {input.home, QStringLiteral("Korisnički folder")},
        };
        // Cleaned on both sides of the comparison, so that "/home/ana/" and "/home/ana" count as
        // the same folder.
        const QString home = QDir::cleanPath(input.home);
        for (const auto& [path, label] : special) {
            // An XDG folder set to the home folder itself is the home row, not a second one.
            if (label != u"Korisnički folder" && QDir::cleanPath(path) == home)
                continue;
            if (exists(path))
                listing.entries.push_back({label, QDir::toNativeSeparators(path), true, QStringLiteral("special"), {}, {}});
        }
    }
    for (const QString& root : input.driveRoots) {
        const Result<bool> found = check(root);
        // Only a definite "no" hides a drive. One whose check failed stays in the list with the
        // reason in its problem field, whereas a special folder is dropped in both cases.
        if (found.ok() && !found.value())
            continue;
        // "C:\" has three characters and is shown as "Disk (C:)"; a root of another form, such as
        // "/", is shown whole.
        const QString letter = root.size() == 3 && root.endsWith(QLatin1String(":\\")) ? root.left(2) : root;
        RemoteEntry drive{QStringLiteral("Disk (%1)").arg(letter), root, true, QStringLiteral("drive"), {}, {}};
        if (!found.ok())
            drive.problem = QStringLiteral("Exists failed: ") + failureMessage(found.failure());
        listing.entries.push_back(std::move(drive));
    }
    return listing;
}

LocalRootsInput LocalBrowser::platformRoots()
{
    LocalRootsInput in;
    // If both variables are empty, home stays empty and roots() adds no special folders, only
    // drives.
    in.home = qEnvironmentVariable("USERPROFILE");
    if (in.home.isEmpty())
        in.home = qEnvironmentVariable("HOME");
    in.isDir = [](const QString& p) -> Result<bool> {
        std::error_code ec;
        const fs::file_status status = fs::status(toFsPath(p), ec);
#ifdef Q_OS_WIN
        // A drive without a medium (an empty card reader) is not there.
        if (ec && ec.value() == 21 /* ERROR_NOT_READY */)
            return false;
#endif
        // Passed on as a failure, not as false, because roots() treats the two differently for
        // drives.
        if (ec)
            return Failure::other(errorText(ec));
        return fs::is_directory(status);
    };
#ifdef Q_OS_WIN
    if (!in.home.isEmpty()) {
        const QDir home(in.home);
        in.desktop = QDir::toNativeSeparators(home.filePath(QStringLiteral("Desktop")));
        in.documents = QDir::toNativeSeparators(home.filePath(QStringLiteral("Documents")));
        in.downloads = QDir::toNativeSeparators(home.filePath(QStringLiteral("Downloads")));
    }
    // Every letter is put forward without a look at the disk; roots() later asks isDir about each
    // one.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        in.driveRoots.push_back(QString(QLatin1Char(letter)) + QStringLiteral(":\\"));
#else
    // The XDG user folders (their names follow the user's language).
    if (!in.home.isEmpty()) {
        in.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        in.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        in.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }
    in.driveRoots.push_back(QStringLiteral("/"));
#endif
    return in;
}
