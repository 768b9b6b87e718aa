#pragma once
// Names of downloaded files, shared by the download's steps
// (file_download.cpp) and the search for a free name (download_names.cpp).
#include "core/result.h"

#include <QString>

namespace downloadNames {

// The name of an offer whose own name is empty or unusable.
inline const QString kFallbackName = QStringLiteral("fajl");
// A download is written to "<final name>.part" and renamed at its end.
inline const QString kPartSuffix = QStringLiteral(".part");

// Whether anything (file, folder, link, even a dangling one) is at `path`.
Result<bool> occupied(const QString& path);

}  // namespace downloadNames
