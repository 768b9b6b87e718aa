#pragma once
// What an upload sends: a name, a byte count fixed when the source is made,
// and a way to read the content as a stream of pieces.

#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct UploadSource {
    // The next piece of the content, empty at its end, or the failure that
    // stopped the reading. Called on the transfer engine's disk thread, one
    // call at a time.
    using NextPiece = std::function<Result<QByteArray>()>;

    QString name;
    std::int64_t size = 0;
    // Opens the content from its first byte; called once per upload.
    std::function<NextPiece()> open;

    // A local file: its name, its current length, and a reader of 256 KiB
    // pieces. Fails (with the file system's text) when the length cannot be
    // read. Only the file's properties are read here; the content is read
    // while it is sent, never whole.
    static Result<UploadSource> fromPath(const QString& path);

    static constexpr std::int64_t kPieceSize = 256 * 1024;
};
