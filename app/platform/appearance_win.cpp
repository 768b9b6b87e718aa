// Windows: "AppsUseLightTheme" (0 = dark) under the user's Personalize key.
#include "platform/appearance.h"

#include <QSettings>

bool systemPrefersDark()
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
}
