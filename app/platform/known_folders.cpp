#include "platform/known_folders.h"

#include <QStandardPaths>

namespace knownFolders {
namespace {

Lookup& override()
{
    static Lookup lookup;
    return lookup;
}

QString platformPath(Folder folder)
{
    // On Windows these are the shell's known folders, on Linux the XDG user
    // directories; an empty result means the platform has none.
    return QStandardPaths::writableLocation(folder == Folder::downloads ? QStandardPaths::DownloadLocation
                                                                        : QStandardPaths::DocumentsLocation);
}

}  // namespace

QString path(Folder folder)
{
    if (const Lookup& lookup = override())
        return lookup(folder);
    return platformPath(folder);
}

void setLookupForTesting(Lookup lookup) { override() = std::move(lookup); }

}  // namespace knownFolders
