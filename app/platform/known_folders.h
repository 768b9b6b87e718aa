#pragma once
// The user's well-known folders (Downloads, Documents), as the platform names
// them. Tests replace the look-up to exercise the fallbacks.

#include <QString>

#include <functional>

namespace knownFolders {

enum class Folder { downloads, documents };

// The folder's path, or "" when the platform cannot name it.
QString path(Folder folder);

// Replaces the platform look-up (tests only); an empty function restores it.
using Lookup = std::function<QString(Folder)>;
void setLookupForTesting(Lookup lookup);

}  // namespace knownFolders
