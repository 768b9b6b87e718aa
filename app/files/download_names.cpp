// Names of downloads: an offered name made safe for the local file system,
// shortened so that it and its partial file fit the name limit, and a free
// "<stem> (n)<ext>" found in a few probes.
#include "files/download_names.h"

#include "files/file_transfer.h"
#include "files/fs_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <unordered_map>

using downloadNames::kFallbackName;
using downloadNames::kPartSuffix;
using downloadNames::occupied;

namespace fs = std::filesystem;

Result<bool> downloadNames::occupied(const QString& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Failure::other(QString::fromLocal8Bit(ec.message()));
    return fs::exists(st);
}

namespace {

// Windows opens a device, not a file, for these names, with any extension.
bool isDeviceName(const QString& name)
{
    QString stem = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT"))) {
        const QChar d = stem.at(3);
        // COM1–COM9, LPT1–LPT9, and the superscript digits Windows also accepts.
        return (d >= u'1' && d <= u'9') || d == QChar(0x00B9) || d == QChar(0x00B2) || d == QChar(0x00B3);
    }
    return false;
}

}  // namespace

QString FileTransferManager::_safeName(const QString& offered)
{
    QString name = offered.mid(std::max(offered.lastIndexOf(QLatin1Char('\\')), offered.lastIndexOf(QLatin1Char('/'))) + 1);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c))
            c = QLatin1Char('_');
    }
    // Trailing dots and white space go (Windows drops trailing dots and
    // spaces itself, so the stored name would not be the one reported), until
    // none is left: "x\u2029." loses its dot and then its separator.
    name = name.trimmed();
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        return kFallbackName;
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

namespace {

// The longest name of one folder entry: 255 UTF-16 units on Windows (NTFS),
// 255 bytes elsewhere (ext4 and most others count the encoded name).
constexpr int kNameLimit = 255;

int nameLength(QStringView name)
{
#ifdef Q_OS_WIN
    return int(name.size());
#else
    return int(QFile::encodeName(name.toString()).size());
#endif
}

// A name's stem and its last extension (with the dot; empty when the only
// dot is the first character, or when what follows the dot is too long to
// be an extension worth keeping).
std::pair<QString, QString> splitName(const QString& fileName)
{
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    if (dot <= 0 || nameLength(QStringView(fileName).mid(dot)) > 64)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

// `stem` + `tail`, the stem cut at a character boundary (never inside a
// surrogate pair, so never inside a UTF-8 sequence either) until the whole
// leaves `reserve` units of the name limit free. A cut stem loses trailing
// dots and spaces, which Windows would drop itself.
QString fitted(const QString& stem, const QString& tail, int reserve)
{
    const int limit = kNameLimit - reserve;
    if (nameLength(stem) + nameLength(tail) <= limit)
        return stem + tail;
    const int budget = limit - nameLength(tail);
    int used = 0;
    int keep = 0;
    while (keep < stem.size()) {
        const int width = stem.at(keep).isHighSurrogate() && keep + 1 < stem.size() ? 2 : 1;
        const int len = nameLength(QStringView(stem).mid(keep, width));
        if (used + len > budget)
            break;
        used += len;
        keep += width;
    }
    QString cut = stem.left(keep);
    while (!cut.isEmpty() && (cut.back() == QLatin1Char('.') || cut.back().isSpace()))
        cut.chop(1);
    if (cut.isEmpty())
        cut = kFallbackName;
    return cut + tail;
}

// Where the last search for a free "<stem> (n)<ext>" in a folder ended: the
// next search for the same name starts there, so a flood of same-named files
// costs a few probes each, not a walk over all earlier ones.
struct NameHints {
    std::mutex lock;
    std::unordered_map<QString, int> last;
};
NameHints& nameHints()
{
    static NameHints hints;
    return hints;
}

}  // namespace

QString FileTransferManager::_fitName(const QString& name, int reserve)
{
    const auto [stem, extension] = splitName(name);
    return fitted(stem, extension, reserve);
}

Result<QString> FileTransferManager::_uniquePath(const QString& path, NameUse use)
{
    const bool forDownload = use == NameUse::download;
    // A download's name also needs its partial file beside it: room for
    // ".part" in the name, and a name whose partial file exists is taken.
    const int reserve = forDownload ? int(kPartSuffix.size()) : 0;
    const QFileInfo info(path);
    const QString folder = info.path();
    const std::pair<QString, QString> split = splitName(_fitName(info.fileName(), reserve));
    const QString& base = split.first;
    const QString& extension = split.second;
    auto candidate = [&](int n) {
        const QString name = n == 0 ? fitted(base, extension, reserve)
                                    : fitted(base, QStringLiteral(" (%1)%2").arg(n).arg(extension), reserve);
        return QDir::toNativeSeparators(n == 0 && name == info.fileName() ? path : QDir(folder).filePath(name));
    };
    std::optional<Failure> failed;
    auto taken = [&](int n) {
        const QString at = candidate(n);
        auto here = occupied(at);
        if (here && !here.value() && forDownload)
            here = occupied(at + kPartSuffix);
        if (!here) {
            failed = here.failure();
            return true;
        }
        return here.value();
    };
    auto result = [&](int n) -> Result<QString> {
        if (failed)
            return *failed;
        return candidate(n);
    };
    if (!taken(0) || failed)
        return result(0);

    const QString key = folder + QLatin1Char('/') + base + QChar(0) + extension;
    int hint = 0;
    {
        std::lock_guard guard(nameHints().lock);
        if (const auto it = nameHints().last.find(key); it != nameHints().last.end())
            hint = it->second;
    }
    auto remember = [&](int n) {
        std::lock_guard guard(nameHints().lock);
        if (nameHints().last.size() > 4096)
            nameHints().last.clear();
        nameHints().last[key] = n;
    };
    // The names usually count up without gaps: when the last one handed out
    // is taken and the one after it free, that is the answer.
    if (hint > 0 && taken(hint) && !failed) {
        if (!taken(hint + 1) || failed) {
            remember(hint + 1);
            return result(hint + 1);
        }
    }
    if (failed)
        return *failed;
    // Otherwise the lowest free number, found by doubling and then halving
    // (taken numbers are assumed to run without gaps from 1; a gap only
    // gives a higher free number, never a taken one).
    int low = 0;  // taken (0: the plain name)
    int high = 1;
    while (taken(high)) {
        if (failed)
            return *failed;
        low = high;
        high *= 2;
    }
    if (failed)
        return *failed;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (taken(mid)) {
            if (failed)
                return *failed;
            low = mid;
        } else {
            high = mid;
        }
    }
    remember(high);
    return result(high);
}
