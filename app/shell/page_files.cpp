/*
 * Maps a destination index to a page name and looks that page up in the embedded resources.
 */
#include "shell/page_files.h"

#include <QFile>

QString Pages::file(int index)
{
    static const char* const files[] = {"DevicesPage.qml", "SessionsPage.qml", "ReportPage.qml", "EventsPage.qml",
                                        "SettingsPage.qml"};
    if (index < 0 || index > 4)
        return {};
    return QString::fromLatin1(files[index]);
}

bool Pages::available(const QString& file)
{
    return !file.isEmpty() && QFile::exists(QStringLiteral(":/qt/qml/Remote/") + file);
}

QUrl Pages::url(const QString& file)
{
    // QFile takes the ":/" form and QUrl "qrc:/"; both prefixes must name the same folder.
    return QUrl(QStringLiteral("qrc:/qt/qml/Remote/") + file);
}
