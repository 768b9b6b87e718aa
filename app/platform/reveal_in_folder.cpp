#include "platform/reveal_in_folder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

void revealInFolder(const QString& path)
{
    if (path.isEmpty())
        return;
#ifdef Q_OS_WIN
    // One argument, "/select," immediately followed by the path. Started
    // detached: the explorer may stay open, and the UI thread must not wait.
    QProcess process;
    process.setProgram(QStringLiteral("explorer.exe"));
    process.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(path)));
    process.startDetached();
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
#endif
}
