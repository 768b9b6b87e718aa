#include "platform/run_lock.h"

#include <QDir>

#include <windows.h>

bool RunLock::tryTake(const QString& path)
{
    release();
    // Opened without sharing: nobody else can open the file while it is held.
    const HANDLE h = ::CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                                   GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    _handle = reinterpret_cast<long long>(h);
    return true;
}

void RunLock::release()
{
    if (_handle != kNone)
        ::CloseHandle(reinterpret_cast<HANDLE>(_handle));
    _handle = kNone;
}
