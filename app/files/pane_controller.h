#pragma once
// One pane of the file views: the folder a FileBrowser lists, its loading and
// error states, the selected file, and the rows as a list model.
//
// Listing requests of one pane may overlap ("Gore" and then "Ovaj računar /
// koren" in quick succession): the newest request wins, and the answer of an
// older one is dropped, so a slow old reply never replaces the folder the
// user opened last.

#include "files/fs_browser.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PaneController;

// The rows of the pane's listing, in listing order.
class PaneEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pane's rows come from its PaneController")
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        FolderLikeRole,  // it can be opened: drive, special folder, folder
        IconRole,        // glyph of the icon font
        SecondLineRole,  // a file's size, a drive's free space, or ""
        SelectedRole,
        HasActionRole,  // local folders cannot be sent
        ActionIconRole,
        ActionTipRole,
        DraggableRole,  // files only
    };

    explicit PaneEntriesModel(PaneController& pane);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class PaneController;
    PaneController& _pane;
};

// The second line of a row: "slobodno " + free space for a drive that
// reports both free space and size, the size of a file, else "".
QString entrySecondLine(const RemoteEntry& entry);
// The row's icon glyph: drive, starred folder, folder, or the file's icon.
QString entryIcon(const RemoteEntry& entry);

class PaneController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the file views")
    Q_PROPERTY(bool isLocal READ isLocal CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool isRoot READ isRoot NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY changed)
    // "Ovaj računar" / "Ovaj računar (udaljeni)" at the top level, else the path.
    Q_PROPERTY(QString pathLine READ pathLine NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY changed)
    Q_PROPERTY(PaneEntriesModel* entries READ entries CONSTANT)

public:
    // Lists the top level at once.
    PaneController(std::shared_ptr<FileBrowser> browser, bool isLocal, QObject* parent = nullptr);

    bool isLocal() const { return _isLocal; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    QString errorText() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    const std::optional<RemoteListing>& listing() const { return _listing; }
    const std::optional<QString>& selectedPath() const { return _selectedPath; }
    // The listing's entry whose path is selectedPath.
    const RemoteEntry* selected() const;
    int selectedRow() const;
    bool isRoot() const { return !_listing || _listing->path.isEmpty(); }
    bool isEmpty() const { return !_listing || _listing->entries.empty(); }
    bool canGoUp() const { return _listing && _listing->parent.has_value(); }
    // The listing's path, "" when there is none (the top level).
    QString path() const { return _listing ? _listing->path : QString(); }
    QString pathLine() const;
    PaneEntriesModel* entries() const { return _entries; }
    const RemoteEntry* entryAt(int row) const;
    const RemoteEntry* entryByPath(const QString& path) const;

    Q_INVOKABLE void open(const QString& path);
    // Lists the shown folder again; nothing while a change to another
    // folder is loading (that change wins).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void goUp();
    void select(const RemoteEntry& entry);
    Q_INVOKABLE void selectRow(int row);
    // A tap or Enter on a row: a folder-like entry opens, a file is selected.
    Q_INVOKABLE void activate(int row);

signals:
    void changed();

private:
    void _setSelectedPath(std::optional<QString> path);

    std::shared_ptr<FileBrowser> _browser;
    bool _isLocal;
    std::optional<RemoteListing> _listing;
    bool _loading = false;
    std::optional<QString> _error;
    std::optional<QString> _selectedPath;
    // Number of the newest listing request; older answers are dropped.
    quint64 _request = 0;
    // The folder the newest request lists, while it runs.
    QString _opening;
    PaneEntriesModel* _entries;  // child of this pane
};
