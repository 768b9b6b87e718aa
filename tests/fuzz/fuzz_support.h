#pragma once
// Shared by the fuzz targets: one Qt application for the whole run, with its
// home (and so its downloads folder) in a private temporary folder, so that
// nothing a hostile input asks for can touch the real profile.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline void ensureApp()
{
    static QCoreApplication* app = [] {
        static QTemporaryDir home;
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))).constData(), 1);
        unsetenv("XDG_DOWNLOAD_DIR");
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("TZ", "Europe/Belgrade", 0);
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken invariant is a finding: abort so the fuzzer keeps the input.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace fuzz
