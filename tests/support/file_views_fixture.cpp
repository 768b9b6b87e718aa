/*
 * Builds a scratch folder and a transfer manager whose outgoing JSON lands in _sent instead of on
 * a connection. A listing reply takes the oldest unanswered request for its path, copies its reqId
 * and goes back in through handleJson. Transfers are instead put in their state by calling the
 * manager's own internal steps, with no messages from an agent.
 */
#include "file_views_fixture.h"

#include <QDir>
#include <QFile>

// _dir is declared after _files and so is constructed later; the folder callback may run only once
// both exist.
FileViewsFixture::FileViewsFixture(QObject* parent)
    : QObject(parent),
      _files([this](const Json& j) { _sent.push_back(j); }, [](const QByteArray&) {},
             [this] { return _dir.path(); })
{
    QDir(_dir.path()).mkdir(QStringLiteral("Fakture"));
    for (const char* name : {"izvestaj.pdf", "napomene.txt", "slika.png"}) {
        QFile f(_dir.filePath(QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(1536, 'x'));
    }
}

QStringList FileViewsFixture::pendingListings() const
{
    QStringList out;
    for (const Json& j : _sent)
        if (j.value("type", "") == "fs-list" && !j.contains("answered"))
            out << QString::fromStdString(j.value("path", ""));
    return out;
}

std::optional<Json> FileViewsFixture::_takePending(const QString& path)
{
    for (Json& j : _sent) {
        if (j.value("type", "") == "fs-list" && !j.contains("answered") &&
            QString::fromStdString(j.value("path", "")) == path) {
            // The mark is set on the recorded message itself, so a second answer for the same path
            // goes to the next request. It also shows up in the text from sent().
            j["answered"] = true;
            return j;
        }
    }
    return std::nullopt;
}

bool FileViewsFixture::answerListing(const QString& path, const QString& parent, const QVariantList& entries)
{
    const auto request = _takePending(path);
    if (!request)
        return false;
    Json reply = Json::object();
    reply["type"] = "fs-list-result";
    reply["reqId"] = (*request)["reqId"];
    reply["path"] = path.toStdString();
    // The key is left out only when both are empty. Path "C:\" with parent "" still sends an empty
    // parent.
    if (!parent.isEmpty() || !path.isEmpty())
        reply["parent"] = parent.toStdString();
    Json list = Json::array();
    for (const QVariant& v : entries) {
        const QVariantMap m = v.toMap();
        Json e = Json::object();
        for (auto it = m.begin(); it != m.end(); ++it) {
            const std::string key = it.key().toStdString();
            // The order of the tests matters: a bool also converts to double and would go out as 1
            // or 0. Strings are kept out of the number branch because a folder named "2024" must
            // stay text.
            if (it.value().typeId() == QMetaType::Bool)
                e[key] = it.value().toBool();
            else if (it.value().canConvert<double>() && it.value().typeId() != QMetaType::QString)
                e[key] = it.value().toLongLong();
            else
                e[key] = it.value().toString().toStdString();
        }
        list.push_back(e);
    }
    reply["entries"] = list;
    _files.handleJson(reply);
    return true;
}

bool FileViewsFixture::failListing(const QString& path, const QString& error)
{
    const auto request = _takePending(path);
    if (!request)
        return false;
    Json reply = Json::object();
    reply["type"] = "fs-list-result";
    reply["reqId"] = (*request)["reqId"];
    reply["error"] = error.toStdString();
    _files.handleJson(reply);
    return true;
}

void FileViewsFixture::addTransfer(const QString& direction, const QString& status, const QString& name, qint64 size,
                                   qint64 doneBytes, const QString& where)
{
    auto t = std::make_shared<FileTransfer>();
    t->tid = _files._newTid();
    t->direction = direction == QLatin1String("upload") ? TransferDirection::upload : TransferDirection::download;
    t->name = name;
    t->size = size;
    t->doneBytes = doneBytes;
    // `where` is the destination path of an upload, but the local file of a download, which is
    // left unset when empty.
    if (t->direction == TransferDirection::upload)
        t->path = where;
    else if (!where.isEmpty())
        t->localPath = where;
    _files._insert(t);
    if (status == QLatin1String("waiting"))
        return;
    _files._setRunning(*t);
    // Needs the start time to be set by now. Moving it back gives a nonzero elapsed time: 3000
    // bytes done count as about 1500 per second.
    t->startedAt = t->startedAt->addSecs(-2);
    if (status == QLatin1String("done"))
        _files._finish(t, TransferStatus::done, std::nullopt);
    else if (status == QLatin1String("failed"))
        _files._finish(t, TransferStatus::failed, QStringLiteral("udaljeni računar ne potvrđuje prijem"));
    else if (status == QLatin1String("cancelled"))
        _files._finish(t, TransferStatus::cancelled, QStringLiteral("otkazano"));
    else
        _files._changed();
}

QStringList FileViewsFixture::sent() const
{
    QStringList out;
    for (const Json& j : _sent)
        out << QString::fromStdString(j.dump());
    return out;
}

void FileViewsFixture::reset()
{
    // Iterates over a copy, so the loop holds even if cancelling changes the manager's list.
    for (const auto& t : std::vector<FileTransferPtr>(_files.transfers()))
        _files.cancel(t);
    _files.clearFinished();
    // Cleared last, so that messages sent while cancelling are dropped too.
    _sent.clear();
}
