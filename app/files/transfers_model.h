#pragma once
// The rows of the transfers list: one per transfer of the engine, newest
// first, with the tile's texts. The engine notifies at once on status and
// list changes and at most every 150 ms on byte counts; the model gathers
// the notifications of one event-loop turn and updates once, in the next
// turn: it removes, inserts (new transfers in one run) and updates only the
// rows that changed, so a flood of offers costs one pass per turn, not one
// per offer, and a byte count never rebuilds the list.

#include "core/clock.h"
#include "files/file_transfer.h"
#include "files/file_panel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

class TransfersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The session's FileTransferManager.
    Q_PROPERTY(QObject* files READ filesObject WRITE setFilesObject NOTIFY filesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Očisti završene" shows only when some transfer has ended.
    Q_PROPERTY(bool hasFinished READ hasFinished NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        StatusLineRole,
        ArrowTipRole,
        ToneRole,  // 0 active, 1 done, 2 failed, 3 cancelled
        UploadRole,
        ShowProgressRole,
        IndeterminateRole,
        ProgressRole,
        CanCancelRole,
        CanRevealRole,
    };

    explicit TransfersModel(QObject* parent = nullptr);
    TransfersModel(FileTransferManager* files, Clock& clock, QObject* parent = nullptr);

    QObject* filesObject() const { return _files; }
    void setFilesObject(QObject* files);
    int count() const { return int(_rows.size()); }
    bool hasFinished() const { return _ended > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const TransferTileTexts& texts(int row) const { return _rows.at(size_t(row)).texts; }

    Q_INVOKABLE void cancel(int row);
    // "Prikaži u folderu" of a finished download.
    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void clearFinished();

signals:
    void filesChanged();
    void countChanged();

private:
    // What the texts of a row are made from, apart from the time: a row
    // whose key is unchanged is not formatted again (a running one at most
    // once a second, for its speed).
    struct RowKey {
        TransferStatus status = TransferStatus::waiting;
        std::int64_t doneBytes = 0;
        std::int64_t size = 0;
        QString name;
        std::optional<QString> error, localPath, path;
        bool operator==(const RowKey&) const = default;
    };
    struct Row {
        FileTransferPtr transfer;
        TransferTileTexts texts;
        RowKey key;
        std::int64_t formattedAt = 0;  // monotonic ms
    };
    static RowKey _keyOf(const FileTransfer& t);
    // Called on every notification: one sync in the next turn.
    void _syncLater();
    void _sync();

public:
    // Rows formatted so far (tests: a notification formats only what changed).
    int formatCount() const { return _formats; }

private:
    Clock& _clock;
    // While a transfer runs its speed is shown afresh each second, also when
    // nothing arrives (it then falls to nothing instead of freezing).
    Timer _tick;
    int _formats = 0;
    bool _syncQueued = false;
    int _ended = 0;  // rows whose transfer has ended
    QPointer<FileTransferManager> _files;
    QMetaObject::Connection _subscription;
    std::vector<Row> _rows;
};
