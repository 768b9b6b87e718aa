/*
 * Turns file names, paths and transfer records into what the file views show, keeping no state
 * between calls. transferTileTexts maps a transfer's status to the texts and flags of its row. It
 * formats byte counts with fmtBytes and speeds with fmtBytesReal, and names the folder of a
 * finished transfer through filepath::folderName. That function builds on folderPart, and both
 * depend on a flag that says whether backslashes separate as well as slashes.
 */
#include "files/file_panel.h"

#include "core/format.h"

#include <QStringList>

#include <cmath>

bool agentSupportsFiles(const std::optional<QString>& version)
{
    // An absent version becomes an empty string, which splits into one empty part and fails the
    // size check. The parts are compared as numbers, so "1.10" has minor 10 and passes, while the
    // third part of "1.0.9" is not looked at.
    const QStringList parts = version.value_or(QString()).split(u'.');
    if (parts.size() < 2)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    const int major = parts[0].toInt(&okMajor);
    const int minor = parts[1].toInt(&okMinor);
    if (!okMajor || !okMinor)
        return false;
    return major > 1 || (major == 1 && minor > 0);
}

FileIconKind fileIcon(const QString& name)
{
    // A leading dot alone (".bashrc") is no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    // The index is -1 without a dot and 0 for a leading one, so one test covers both.
    if (dot <= 0)
        return FileIconKind::generic;
    // The dot stays in the extension because the table's entries carry it. The last dot decides:
    // "a.txt.ZIP" is looked up as ".zip", and "photo." as ".", which matches no row.
    const QString ext = name.mid(dot).toLower();
    static const struct {
        const char* ext;
        FileIconKind kind;
    } table[] = {
        {".jpg", FileIconKind::image},   {".jpeg", FileIconKind::image},      {".png", FileIconKind::image},
        {".bmp", FileIconKind::image},   {".gif", FileIconKind::image},       {".mp4", FileIconKind::video},
        {".avi", FileIconKind::video},   {".mkv", FileIconKind::video},       {".dav", FileIconKind::video},
        {".zip", FileIconKind::archive}, {".rar", FileIconKind::archive},     {".7z", FileIconKind::archive},
        {".txt", FileIconKind::text},    {".log", FileIconKind::text},        {".ini", FileIconKind::text},
        {".cfg", FileIconKind::text},    {".json", FileIconKind::text},       {".xml", FileIconKind::text},
        {".exe", FileIconKind::application}, {".msi", FileIconKind::application}, {".pdf", FileIconKind::pdf},
    };
    for (const auto& row : table)
        if (ext == QLatin1StringView(row.ext))
            return row.kind;
    return FileIconKind::generic;
}

QString fileIconGlyph(FileIconKind kind)
{
    // Without a default label, compilers can warn when a new kind has no case here.
    switch (kind) {
    case FileIconKind::image: return QStringLiteral("image");
    case FileIconKind::video: return QStringLiteral("movie");
    case FileIconKind::archive: return QStringLiteral("archive");
    case FileIconKind::text: return QStringLiteral("description");
    case FileIconKind::application: return QStringLiteral("apps");
    case FileIconKind::pdf: return QStringLiteral("picture_as_pdf");
    case FileIconKind::generic: break;
    }
    return QStringLiteral("insert_drive_file");
}

namespace filepath {
namespace {

bool isSeparator(QChar c, bool win)
{
#ifdef Q_OS_WIN
    win = true;
#endif
    return c == u'/' || (win && c == u'\\');
}

}  // namespace

QString folderPart(const QString& path, bool win)
{
    qsizetype last = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i], win)) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return QString();
    // The separator of a root stays: "/", "C:\".
    const bool root = last == 0 || (win && last == 2 && path[1] == u':');
    // In "D:\x\a.txt" the last separator is at index 4, so four characters stay: "D:\x". For a
    // file directly under "D:\" it is at index 2 and is kept, since "D:" alone does not name the
    // root.
    return path.left(root ? last + 1 : last);
}

QString folderName(const std::optional<QString>& path, bool win)
{
    if (!path || path->isEmpty())
        return QString();
    const QString folder = folderPart(*path, win);
    qsizetype last = -1;
    for (qsizetype i = folder.size() - 1; i >= 0; --i) {
        if (isSeparator(folder[i], win)) {
            last = i;
            break;
        }
    }
    // Without a separator last is -1, so the whole folder part is taken. "/home/docs/a.txt" gives
    // the folder "/home/docs" and the name "docs".
    const QString component = folder.mid(last + 1);
    return component.isEmpty() ? folder : component;
}

bool sameDir(const QString& a, const QString& b, bool win)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_WIN
    win = true;
#endif
    const auto normal = [win](QString p) {
        if (win) {
            // Backslashes are turned first, because the collapsing and trimming below look for
            // forward slashes alone. With win, "C:\Docs\" and "c:/docs" both end as "c:/docs".
            p.replace(u'\\', u'/');
            // ASCII letters only: "Č" and "č" stay different, as Windows' own
            // comparison of most file systems would not fold them here either.
            for (QChar& c : p)
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() + 32);
        }
        // Repeated separators count once; a trailing one not at all.
        QString out;
        out.reserve(p.size());
        for (const QChar c : p)
            if (!(c == u'/' && out.endsWith(u'/')))
                out.append(c);
        // The size test keeps a lone "/" from becoming empty, so the root still compares equal to
        // itself.
        while (out.size() > 1 && out.endsWith(u'/'))
            out.chop(1);
        return out;
    };
    return normal(a) == normal(b);
}

}  // namespace filepath

QString fmtBytesReal(double bytes)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is caught
    // together with negative values and shown as zero.
    if (!(bytes >= 0))
        return fmtBytes(0);
    if (bytes < 1024)
        return QString::number(std::llround(bytes)) + QStringLiteral(" B");
    return fmtBytes(std::llround(bytes));
}

TransferTileTexts transferTileTexts(const FileTransfer& t, const QDateTime& now)
{
    // Fields a case does not set keep the defaults of the struct. That is why ended rows show no
    // progress bar and cannot be cancelled.
    TransferTileTexts out;
    const bool upload = t.direction == TransferDirection::upload;
    out.upload = upload;
    out.title = t.fromAgent ? t.name + QStringLiteral(" (poslao korisnik)") : t.name;

    switch (t.status) {
    case TransferStatus::waiting:
        out.tone = TransferTileTexts::Tone::active;
        out.statusLine = upload ? QStringLiteral("Čeka potvrdu…") : QStringLiteral("Priprema na udaljenom računaru…");
        out.showProgress = true;
        out.indeterminate = true;
        out.canCancel = true;
        break;
    case TransferStatus::running: {
        out.tone = TransferTileTexts::Tone::active;
        out.statusLine = fmtBytes(t.doneBytes) + QStringLiteral(" / ") + fmtBytes(t.size);
        const double speed = t.speed(now);
        // The speed is 0 before the start and after a stall, and the row then leaves that part
        // out.
        if (speed > 0)
            out.statusLine += QStringLiteral(" · ") + fmtBytesReal(speed) + QStringLiteral("/s");
        out.showProgress = true;
        const std::optional<double> p = t.progress();
        // An unknown size gives no fraction, so the bar turns indeterminate and progress stays 0.
        // With 1024 of 4096 bytes done it is 0.25.
        out.indeterminate = !p.has_value();
        out.progress = p.value_or(0);
        out.canCancel = true;
        break;
    }
    case TransferStatus::done:
        out.tone = TransferTileTexts::Tone::done;
        if (upload) {
            // The remote path is split at both kinds of slash whatever platform this console runs
            // on; the local path below follows the console's own separators.
            out.statusLine = QStringLiteral("Poslato u „") + filepath::folderName(t.path, true) + u'"';
            out.arrowTip = t.path.value_or(QString());
        } else {
            out.statusLine = QStringLiteral("Sačuvano u „") + filepath::folderName(t.localPath, false) + u'"';
            out.arrowTip = t.localPath.value_or(QString());
            out.canReveal = t.localPath.has_value() && !t.localPath->isEmpty();
        }
        out.progress = 1;
        break;
    case TransferStatus::failed:
        out.tone = TransferTileTexts::Tone::failed;
        out.statusLine = QStringLiteral("Greška: ") + t.error.value_or(QString());
        break;
    case TransferStatus::cancelled:
        out.tone = TransferTileTexts::Tone::cancelled;
        out.statusLine = QStringLiteral("Otkazano");
        break;
    }
    return out;
}
