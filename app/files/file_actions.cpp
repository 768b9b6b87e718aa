#include "files/file_manager.h"

#include <QPointer>

// The file views start transfers through the session's engine. A local file
// that cannot be read starts nothing and its reason goes back to the view.
FileActions FileActions::of(FileTransferManager& files)
{
    const QPointer<FileTransferManager> engine(&files);
    return FileActions{
        [engine](const RemoteEntry& entry, std::optional<QString> toDir) -> std::optional<QString> {
            if (!engine)
                return QStringLiteral("veza je prekinuta");
            engine->download(entry, std::move(toDir));
            return std::nullopt;
        },
        [engine](const QStringList& localPaths, const QString& dest, FileActions::UploadsStarted done) {
            if (!engine) {
                done(std::vector<std::optional<QString>>(localPaths.size(), QStringLiteral("veza je prekinuta")));
                return;
            }
            engine->uploadFiles(localPaths, dest, std::move(done));
        },
    };
}
