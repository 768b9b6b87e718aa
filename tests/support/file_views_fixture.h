#pragma once
// The Qt Quick tests' stand-in for a session's transfer engine: a real
// FileTransferManager whose messages are recorded, so a test answers the
// views' "fs-list" requests itself and puts transfers of every status in
// the list, and a scratch local folder with a few files.

#include "files/file_transfer.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVariantList>

#include <vector>

class FileViewsFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* files READ files CONSTANT)
    Q_PROPERTY(QString localFolder READ localFolder CONSTANT)

public:
    explicit FileViewsFixture(QObject* parent = nullptr);

    QObject* files() { return &_files; }
    QString localFolder() const { return _dir.path(); }

    // Paths of the "fs-list" requests not answered yet, oldest first.
    Q_INVOKABLE QStringList pendingListings() const;
    // Answers the oldest pending "fs-list" for `path` with the entries (JSON
    // objects as the agent sends them) and the parent ("" = none).
    Q_INVOKABLE bool answerListing(const QString& path, const QString& parent, const QVariantList& entries);
    // Fails the oldest pending "fs-list" for `path` with the agent's text.
    Q_INVOKABLE bool failListing(const QString& path, const QString& error);
    // Puts a transfer in the list: direction "upload"/"download", status
    // "waiting", "running", "done", "failed" or "cancelled".
    Q_INVOKABLE void addTransfer(const QString& direction, const QString& status, const QString& name, qint64 size,
                                 qint64 doneBytes, const QString& where);
    // Every JSON message sent, as text.
    Q_INVOKABLE QStringList sent() const;
    Q_INVOKABLE void reset();

private:
    std::optional<Json> _takePending(const QString& path);

    std::vector<Json> _sent;
    FileTransferManager _files;
    QTemporaryDir _dir;
};
