#pragma once
// Shows a finished download in the system's file explorer: on Windows the
// folder opens with the file selected ("explorer.exe /select,<path>"),
// elsewhere the containing folder opens. Every failure is ignored.

#include <QString>

void revealInFolder(const QString& path);
