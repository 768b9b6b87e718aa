#pragma once
// The rules the file views share: which agents can move files, the icon of a
// file by its extension, folder comparisons and folder names of transfer
// paths, and every text of one row of the transfers list.

#include "files/file_transfer.h"

#include <QDateTime>
#include <QString>

#include <optional>

// True for agent versions that speak the file messages: 1.1 and later
// ("1.10" and "2.0" too); "1.0.9", "2", "1.x" and an empty version are older.
bool agentSupportsFiles(const std::optional<QString>& version);

// What a file's icon shows, chosen by its lower-cased extension.
enum class FileIconKind { image, video, archive, text, application, pdf, generic };
FileIconKind fileIcon(const QString& name);
// The icon font's glyph for that kind.
QString fileIconGlyph(FileIconKind kind);

namespace filepath {
// The folder part of `path`: everything before its last separator, keeping
// the separator of a root ("C:\a.txt" → "C:\", "/a" → "/"); "" without one.
// With `win` both slashes separate, else the platform's separators.
QString folderPart(const QString& path, bool win);
// The last component of the folder part; the folder part itself when that
// component is empty (a root). "" for an absent or empty path.
QString folderName(const std::optional<QString>& path, bool win);
// The same folder: false when either is empty; separators normalised, a
// trailing separator ignored; with `win` (and on Windows always) slashes and
// backslashes alike and ASCII letter case ignored.
bool sameDir(const QString& a, const QString& b, bool win);
}  // namespace filepath

// Everything one row of the transfers list shows.
struct TransferTileTexts {
    enum class Tone { active, done, failed, cancelled };  // colour of the arrow
    QString title;       // the name, " (poslao korisnik)" when the remote user sent it
    QString statusLine;  // the status table's text
    QString arrowTip;    // where a finished transfer went; "" otherwise
    Tone tone = Tone::active;
    bool upload = false;
    bool showProgress = false;  // waiting or running
    bool indeterminate = false;
    double progress = 0;
    bool canCancel = false;
    bool canReveal = false;  // a done download with its local file
    bool operator==(const TransferTileTexts&) const = default;
};
TransferTileTexts transferTileTexts(const FileTransfer& transfer, const QDateTime& now);

// fmtBytes of a real number (a speed): below 1024 rounded to whole bytes.
QString fmtBytesReal(double bytes);
