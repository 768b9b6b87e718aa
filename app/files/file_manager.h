#pragma once
// The state of the desktop file manager (two panes, the middle bar, drops
// and row actions) and of the touch file panel (one remote pane, downloads
// into the default folder, uploads of chosen files). The QML views only lay
// these out.

#include "files/file_transfer.h"
#include "files/fs_browser.h"
#include "files/pane_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// How the file views start transfers: the engine's download and upload,
// replaceable in tests.
struct FileActions {
    // toDir: the local folder, or nothing for the default download folder.
    // Returns why the download could not start, or nothing.
    std::function<std::optional<QString>(const RemoteEntry& entry, std::optional<QString> toDir)> download;
    // Starts sending local files, in their order, into the remote folder
    // `dest`; `done` gets per file why it cannot be read (nothing is sent
    // for it) or nothing, at once or in a later turn.
    using UploadsStarted = FileTransferManager::UploadsStarted;
    std::function<void(const QStringList& localPaths, const QString& dest, UploadsStarted done)> upload;

    static FileActions of(FileTransferManager& files);
};

// The notice shown when a download starts.
QString downloadSnackText(const RemoteEntry& entry);
// The notice for local files that cannot be read: one by its name and
// reason, several by their names.
QString unreadableSnackText(const QStringList& names, const QString& firstReason);

// Shared by both views: the files, the agent's version, the old-agent rule.
class FileViewBase : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* files READ filesObject WRITE setFilesObject NOTIFY configured)
    Q_PROPERTY(QString agentVersion READ agentVersion WRITE setAgentVersion NOTIFY configured)
    Q_PROPERTY(bool remoteSupported READ remoteSupported NOTIFY configured)
    Q_PROPERTY(PaneController* remote READ remote NOTIFY panesChanged)

public:
    using QObject::QObject;
    ~FileViewBase() override;

    QObject* filesObject() const { return _files; }
    void setFilesObject(QObject* files);
    QString agentVersion() const { return _agentVersion.value_or(QString()); }
    void setAgentVersion(const QString& version);
    bool remoteSupported() const;
    PaneController* remote() const { return _remote; }

    void classBegin() override {}
    void componentComplete() override { _start(); }

    void _onTransferFinished(const FileTransferPtr& transfer);

signals:
    void configured();
    void panesChanged();
    // A short notice through the application's snack bar.
    void snack(const QString& text);

protected:
    // Makes the panes (once the view shows them) and listens to `finished`.
    void _start();
    // What the C++ constructors (tests, hosts without QML) are given, then the start.
    void _startWith(FileTransferManager* files, std::optional<QString> agentVersion,
                    std::shared_ptr<FileBrowser> remoteBrowser, FileActions actions);
    virtual void _makePanes() = 0;
    virtual void _afterTransfer(const FileTransfer& transfer) = 0;

    QPointer<FileTransferManager> _files;
    std::optional<QString> _agentVersion;
    FileActions _actions;
    bool _haveActions = false;
    bool _started = false;
    PaneController* _remote = nullptr;
    std::shared_ptr<FileBrowser> _remoteBrowser;
    QMetaObject::Connection _subscription;
};

class FileManagerModel : public FileViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PaneController* local READ local NOTIFY panesChanged)
    // The middle bar's enable rules.
    Q_PROPERTY(bool canSend READ canSend NOTIFY selectionChanged)
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY selectionChanged)

public:
    explicit FileManagerModel(QObject* parent = nullptr);
    // Tests: both browsers and the actions given; the panes start at once.
    FileManagerModel(FileTransferManager* files, std::optional<QString> agentVersion,
                     std::shared_ptr<FileBrowser> localBrowser, std::shared_ptr<FileBrowser> remoteBrowser,
                     FileActions actions, QObject* parent = nullptr);

    PaneController* local() const { return _local; }
    bool canSend() const;
    bool canDownload() const;

    // ---- user actions (QML) ----
    // "Pošalji" / "Preuzmi" of the middle bar.
    Q_INVOKABLE void sendSelected();
    Q_INVOKABLE void downloadSelected();
    // The action button of a row.
    Q_INVOKABLE void localRowAction(int row);
    Q_INVOKABLE void remoteRowAction(int row);
    // A pane accepts only what was dragged from the other pane.
    Q_INVOKABLE static bool acceptsDrop(bool onLocal, bool fromLocal) { return onLocal != fromLocal; }
    // A row dragged from one pane (`fromLocal`, the entry's path) dropped on a pane.
    Q_INVOKABLE void drop(bool onLocal, bool fromLocal, const QString& path);

    void _download(const RemoteEntry& entry, const QString& toDir);
    void _send(const RemoteEntry& entry, const QString& dest);

signals:
    void selectionChanged();

private:
    void _makePanes() override;
    void _afterTransfer(const FileTransfer& transfer) override;
    void _adopt(PaneController* pane);

    PaneController* _local = nullptr;
    std::shared_ptr<FileBrowser> _localBrowser;
};

class MobileFilePanelModel : public FileViewBase {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MobileFilePanelModel(QObject* parent = nullptr);
    MobileFilePanelModel(FileTransferManager* files, std::optional<QString> agentVersion,
                         std::shared_ptr<FileBrowser> remoteBrowser, FileActions actions,
                         QObject* parent = nullptr);

    // The row action: the file, or the folder as ZIP, into the default folder.
    Q_INVOKABLE void downloadRow(int row);
    // "Pošalji fajl sa telefona": true when the open-file dialog may open;
    // otherwise the notice "Prvo uđi u folder na udaljenom računaru.".
    Q_INVOKABLE bool startPick();
    // The files chosen in the dialog, in its order: each readable one is sent
    // into the pane's folder; those that cannot be read are named in a notice.
    Q_INVOKABLE void uploadChosen(const QList<QUrl>& files);

private:
    void _makePanes() override;
    void _afterTransfer(const FileTransfer& transfer) override;
};
