#include "console.h"

#include <io.h>

#include <cstdio>
#include <iostream>

namespace {

// Points a standard stream at the console unless it already goes somewhere
// (a file or a pipe that the caller set up).
void useConsole(FILE* stream, DWORD handleId, bool keepRedirected)
{
    const HANDLE current = GetStdHandle(handleId);
    if (keepRedirected && current && current != INVALID_HANDLE_VALUE && GetFileType(current) != FILE_TYPE_CHAR)
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), _fileno(stream));
}

}  // namespace

void attachConsole(const Module& module)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A windowed program starts without standard streams: write to the
        // prompt that started it, unless its output was redirected.
        useConsole(stdout, STD_OUTPUT_HANDLE, true);
        useConsole(stderr, STD_ERROR_HANDLE, true);
    } else if (IsDebuggerPresent() && AllocConsole()) {
        useConsole(stdout, STD_OUTPUT_HANDLE, false);
        useConsole(stderr, STD_ERROR_HANDLE, false);
    } else {
        return;
    }
    std::ios::sync_with_stdio();
    if (module.loaded())
        module.resyncOutputStreams();
}
