/*
 * Keeps a journal on disk of the partial files now open and clears away those that ended runs left
 * behind. Starting takes a lock, opens a fresh record under a new id and hands the older records
 * to a detached thread. After that, opened and closed update the set of open paths and append to
 * the journal under one mutex; while no record is open they do nothing.
 */
#include "files/partial_files.h"

#include "files/download_names.h"
#include "files/fs_path.h"
#include "platform/run_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace partialFiles {

namespace {

// The first mutex guards the lock, the record, the open set and the line count. The sweep count
// has its own, so waiting for a sweep does not block threads that report files.
struct Run {
    std::mutex mutex;
    RunLock lock;
    QFile record;
    QSet<QString> open;
    int lines = 0;  // in the record

    std::mutex sweepMutex;
    std::condition_variable sweepEnded;
    int sweeps = 0;  // running
};

// Never destroyed: disk threads left behind at exit may still report.
Run& run()
{
    static Run* r = new Run;
    return *r;
}

// One line per change; the path percent-encoded, so no name breaks a line.
QByteArray line(char op, const QString& path)
{
    return op + path.toUtf8().toPercentEncoding("/\\:() ") + '\n';
}

// Replays the journal in order: +a, +b, -a leaves only b. A record that cannot be opened gives an
// empty set.
QSet<QString> readRecord(const QString& file)
{
    QSet<QString> open;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return open;
    while (!f.atEnd()) {
        const QByteArray l = f.readLine().trimmed();
        if (l.size() < 2)
            continue;
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(l.mid(1)));
        if (l[0] == '+')
            open.insert(path);
        else if (l[0] == '-')
            open.remove(path);
    }
    return open;
}

// The records of runs that have ended: their partial files go, then the
// record and its lock.
void sweep(const QString& folder, const QString& self)
{
    const QDir dir(folder);
    for (const QFileInfo& rec : dir.entryInfoList({QStringLiteral("*.rec")}, QDir::Files)) {
        const QString id = rec.completeBaseName();
        if (id == self)
            continue;
        RunLock other;
        if (!other.tryTake(dir.filePath(id + QStringLiteral(".lock"))))
            continue;  // a console that still runs
        for (const QString& path : readRecord(rec.filePath())) {
            const QFileInfo part(path);
            // Only what this console made: a plain file named "….part".
            if (path.endsWith(downloadNames::kPartSuffix) && part.isFile() && !part.isSymLink())
                QFile::remove(path);
        }
        // Removed while the lock is still held, so another console starting now cannot sweep the
        // same record.
        QFile::remove(rec.filePath());
        other.release();
        QFile::remove(dir.filePath(id + QStringLiteral(".lock")));
    }
}

// The caller holds the mutex and has already changed the open set, because a rewrite takes that
// set as the current state.
void append(Run& r, char op, const QString& path)
{
    if (!r.record.isOpen())
        return;
    r.record.write(line(op, path));
    r.record.flush();
    ++r.lines;
    // Rewritten with only the open ones when it has grown well past them.
    if (r.lines < 64 || r.lines < 4 * r.open.size())
        return;
    // With 10 open paths this point is reached at 64 lines, with 20 at 80. The new content is
    // written beside the record and renamed over it, so the old one stays until it is replaced.
    const QString name = r.record.fileName();
    QFile fresh(name + QStringLiteral(".new"));
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QString& p : std::as_const(r.open))
        fresh.write(line('+', p));
    fresh.close();
    r.record.close();
    std::error_code ec;
    std::filesystem::rename(toFsPath(fresh.fileName()), toFsPath(name), ec);
    r.record.setFileName(name);
    // After a failed rename this reopens the old record and keeps its count, so the next append
    // tries the rewrite again.
    if (r.record.open(QIODevice::WriteOnly | QIODevice::Append))
        r.lines = ec ? r.lines : int(r.open.size());
}

}  // namespace

QString defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("partial-files"));
}

void start(const QString& folder)
{
    Run& r = run();
    QString self;
    {
        std::lock_guard lock(r.mutex);
        if (r.record.isOpen())
            return;
        if (!QDir().mkpath(folder))
            return;
        self = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The lock comes before the record: a record whose lock is free looks to another console
        // like that of an ended run.
        if (!r.lock.tryTake(QDir(folder).filePath(self + QStringLiteral(".lock"))))
            return;
        r.record.setFileName(QDir(folder).filePath(self + QStringLiteral(".rec")));
        if (!r.record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            r.lock.release();
            return;
        }
        r.open.clear();
        r.lines = 0;
    }
    {
        // Counted before the thread exists, so a wait right after start cannot see 0 and return
        // early.
        std::lock_guard lock(r.sweepMutex);
        ++r.sweeps;
    }
    std::thread([folder, self] {
        sweep(folder, self);
        Run& r = run();
        std::lock_guard lock(r.sweepMutex);
        --r.sweeps;
        r.sweepEnded.notify_all();
    }).detach();
}

void opened(const QString& path)
{
    Run& r = run();
    std::lock_guard lock(r.mutex);
    if (!r.record.isOpen())
        return;
    r.open.insert(path);
    append(r, '+', path);
}

void closed(const QString& path)
{
    Run& r = run();
    std::lock_guard lock(r.mutex);
    // A path not in the set writes nothing, so reporting the same file closed twice adds one line.
    if (!r.record.isOpen() || !r.open.remove(path))
        return;
    append(r, '-', path);
}

void endRunForTesting()
{
    Run& r = run();
    std::lock_guard lock(r.mutex);
    r.record.close();
    r.lock.release();
    r.open.clear();
    r.lines = 0;
}

void waitForSweepForTesting()
{
    Run& r = run();
    std::unique_lock lock(r.sweepMutex);
    r.sweepEnded.wait(lock, [&] { return r.sweeps == 0; });
}

}  // namespace partialFiles
