#pragma once
// Folder listings of both computers behind one interface: the technician's
// own disk (LocalBrowser) and the remote computer of the session
// (RemoteBrowser, "fs-list" through the transfer engine). The empty path is
// the top level: drives and the user's well-known folders, not a real folder.

#include "core/result.h"
#include "relay/wire_json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class FileTransferManager;

// One row of a listing. kind is "drive", "special" (a well-known folder of
// the user), "dir" or "file"; dir is true for the first three.
struct RemoteEntry {
    QString name;
    QString path;
    bool dir = false;
    QString kind;
    std::optional<std::int64_t> size;  // a file's length; a drive may carry one too
    std::optional<std::int64_t> free;  // free bytes of a drive
    // Why a local drive could not be checked ("Exists failed: " and the
    // system's text); the row still shows, with this as its second line.
    std::optional<QString> problem;

    bool operator==(const RemoteEntry&) const = default;

    // The entry of an "fs-list-result", or nothing when it cannot be read
    // ("name" or "path" missing or not texts, a known key of the wrong type).
    static std::optional<RemoteEntry> fromJson(const Json& object);
};

struct RemoteListing {
    QString path;                   // "" for the top level
    std::optional<QString> parent;  // "up": "" is the top level, nothing means no way up
    std::vector<RemoteEntry> entries;

    bool operator==(const RemoteListing&) const = default;
};

class FileBrowser {
public:
    virtual ~FileBrowser() = default;
    // Lists `path` ("" = the top level). The result arrives in a later turn of
    // the event loop, and only while `context` is alive.
    virtual void list(const QString& path, QObject* context, ResultCallback<RemoteListing> done) = 0;
};

// The remote computer of the session, through the transfer engine.
class RemoteBrowser final : public FileBrowser {
public:
    explicit RemoteBrowser(FileTransferManager& files);
    void list(const QString& path, QObject* context, ResultCallback<RemoteListing> done) override;

private:
    QPointer<FileTransferManager> _files;
};

// Inputs of the local top level, gathered from the platform (or given by tests).
struct LocalRootsInput {
    QString home;  // USERPROFILE, else HOME; "" when neither is set
    // The well-known folders; on Windows home joined with the folder's
    // English name, on Linux the XDG user folders. "" when there is none.
    QString desktop, documents, downloads;
    // Drive roots to offer, in order: "A:\\" … "Z:\\" on Windows, "/" elsewhere.
    std::vector<QString> driveRoots;
    // Whether a folder exists there; a failure of the check itself (a drive
    // that does not answer, no access) with the system's text.
    std::function<Result<bool>(const QString&)> isDir;
};

// The local disk. Folders are read on a worker thread, so a slow or hanging
// drive never holds up the screen.
class LocalBrowser final : public FileBrowser {
public:
    void list(const QString& path, QObject* context, ResultCallback<RemoteListing> done) override;

    // The listing itself, done in the calling thread.
    static Result<RemoteListing> listNow(const QString& path);
    // The top level: special folders that exist (Desktop, Documents,
    // Downloads, home: "Radna površina", "Dokumenti", "Preuzimanja",
    // "Korisnički folder"), then the drive roots that exist. A drive whose
    // check fails is still a row, carrying "Exists failed: " + the reason, so
    // one bad drive neither hides itself nor the others.
    static RemoteListing roots(const LocalRootsInput& input);
    // What this platform offers as the top level.
    static LocalRootsInput platformRoots();
    // Sort order of a local folder: folder-like entries first, then by the
    // lower-cased name in code-unit order.
    static void sortEntries(std::vector<RemoteEntry>& entries);
};
