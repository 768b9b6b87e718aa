#include "platform/run_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool RunLock::tryTake(const QString& path)
{
    release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // flock belongs to this open file: another open of the same file, in
    // this process too, does not get it while this one holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    _handle = fd;
    return true;
}

void RunLock::release()
{
    if (_handle != kNone)
        ::close(int(_handle));
    _handle = kNone;
}
