#pragma once
// A FileBrowser whose answers the test gives by hand, in any order: each
// list() call is recorded, and reply() completes one of them later.

#include "files/fs_browser.h"

#include <QPointer>

#include <vector>

class ScriptedBrowser : public FileBrowser {
public:
    struct Request {
        QString path;
        QPointer<QObject> context;
        ResultCallback<RemoteListing> done;
        bool answered = false;
    };

    void list(const QString& path, QObject* context, ResultCallback<RemoteListing> done) override
    {
        requests.push_back(Request{path, context, std::move(done)});
    }

    // Answers request `i` (as the browser would in a later turn).
    void reply(size_t i, Result<RemoteListing> result)
    {
        Request& r = requests.at(i);
        r.answered = true;
        if (r.context)
            r.done(std::move(result));
    }
    void replyLast(Result<RemoteListing> result) { reply(requests.size() - 1, std::move(result)); }
    QString lastPath() const { return requests.empty() ? QString() : requests.back().path; }

    std::vector<Request> requests;
};

inline RemoteEntry fileEntry(const QString& name, const QString& folder, qint64 size = 100)
{
    return RemoteEntry{name, folder + u'\\' + name, false, QStringLiteral("file"), size, std::nullopt};
}
inline RemoteEntry dirEntry(const QString& name, const QString& folder)
{
    return RemoteEntry{name, folder + u'\\' + name, true, QStringLiteral("dir"), std::nullopt, std::nullopt};
}
inline RemoteListing listing(const QString& path, std::optional<QString> parent, std::vector<RemoteEntry> entries)
{
    return RemoteListing{path, std::move(parent), std::move(entries)};
}
