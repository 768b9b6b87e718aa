// The name an agent offers for a download, made safe to store. Whatever the
// agent sends (as UTF-8 or as raw UTF-16, lone surrogates included), the
// stored name is one plain name inside the chosen folder: no folder parts,
// no character Windows forbids, no control character, no trailing dot or
// space, never "." or "..", never a device name, and making it safe again
// changes nothing.
#include "files/file_transfer.h"
#include "fuzz_support.h"

#include <QDir>

namespace {

void check(const QString& offered)
{
    const QString name = FileTransferManager::_safeName(offered);
    fuzz::require(!name.isEmpty());
    for (const QChar c : name)
        fuzz::require(c.unicode() >= 0x20 && !QStringView(u"<>:\"|?*/\\").contains(c));
    fuzz::require(!name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' ')));
    fuzz::require(name == name.trimmed());
    fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."));
    // A device name would have been given a leading "_", which a second pass
    // would not add again only if the first one left no device name.
    fuzz::require(FileTransferManager::_safeName(name) == name);
    const QString base = QStringLiteral("/downloads");
    fuzz::require(QDir::cleanPath(QDir(base).filePath(name)).startsWith(base + QLatin1Char('/')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
