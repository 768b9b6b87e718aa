#pragma once
// File-system paths between Qt's strings and std::filesystem: UTF-16 on
// Windows, the locale's file-name encoding elsewhere (the same conversion
// QFile uses), so a name never changes on its way through.

#include <QFile>
#include <QString>

#include <filesystem>

inline std::filesystem::path toFsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

inline QString fromFsName(const std::filesystem::path& name)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.native()));
#endif
}
