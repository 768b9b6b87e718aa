#include "widgets/file_manager.h"

#include <QPointer>

// The file views start transfers through the session's engine. Downloads go
// to the engine as they are; sending files is still being built into the
// engine, so until then a send reports that and starts nothing.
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
        [](const QString&, const QString&) -> std::optional<QString> {
            return QStringLiteral("slanje fajlova još nije dostupno u ovoj verziji konzole");
        },
    };
}
