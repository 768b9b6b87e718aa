/*
 * Checks a path and takes its name and length at once, but leaves the content closed: each reader
 * made by `open` has its own file handle, so a file that vanishes in between fails at the first
 * read.
 */
#include "files/upload_source.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

Result<UploadSource> UploadSource::fromPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        // Opened only to learn the system's error text; a path that opens anyway gets the fixed
        // text.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return Failure::other(probe.errorString());
        return Failure::other(QStringLiteral("nije fajl"));
    }
    UploadSource source;
    source.name = info.fileName();
    source.size = info.size();
    source.open = [path]() -> NextPiece {
        auto file = std::make_shared<QFile>(path);
        // Opened at the first read, on the disk thread.
        return [file]() -> Result<QByteArray> {
            if (!file->isOpen() && !file->open(QIODevice::ReadOnly))
                return Failure::other(file->errorString());
            QByteArray piece = file->read(kPieceSize);
            // An empty piece alone means the end of the content; only a set error makes it a
            // failure.
            if (piece.isEmpty() && file->error() != QFileDevice::NoError)
                return Failure::other(file->errorString());
            return piece;
        };
    };
    return source;
}
