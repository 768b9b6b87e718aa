/*
 * Decides whether an announced version is newer than this program's own. Both texts take the same
 * path through _parse into three numbers, and the arrays are then compared part by part.
 */
#include "core/version.h"

#include <QStringList>

#include <limits>

namespace appversion {

namespace {

// Plain ASCII decimal digits that fit an int; no sign, no blanks.
std::optional<int> number(QStringView part)
{
    if (part.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so value stays far below the qint64 limit however long the
        // text is: 2147483647 passes, 2147483648 fails.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

}  // namespace

std::optional<std::array<int, 3>> _parse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString core = text->trimmed();
    // Cut before the split, so dots in the suffix make no parts: "1.3+a.b" becomes 1.3.0.
    if (const auto plus = core.indexOf(u'+'); plus >= 0)
        core.truncate(plus);
    const QStringList parts = core.split(u'.');
    std::array<int, 3> version{0, 0, 0};
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) {
        const auto n = number(parts[i]);
        if (!n)
            return std::nullopt;
        version[std::size_t(i)] = *n;
    }
    return version;
}

}  // namespace appversion

bool isNewerVersion(const std::optional<QString>& announced)
{
    const auto theirs = appversion::_parse(announced);
    const auto ours = appversion::_parse(appVersionText());
    // An unreadable text on either side means no update notice.
    if (!theirs || !ours)
        return false;
    return *theirs > *ours;  // the first differing part decides
}
