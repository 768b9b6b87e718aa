// Entry of the application module: prepare Qt, then show the root object.
#include "module_api.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <vector>

namespace {

void loadEmbeddedFonts()
{
    for (const char* name : {"Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf",
                             "Roboto-Black.ttf", "Roboto-Italic.ttf", "MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/remote/fonts/") + QLatin1String(name));
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto"), 10));
}

}  // namespace

extern "C" int remote_module_run(const char* data_dir, int argc, const char* const* argv)
{
    Q_UNUSED(data_dir);
    // QGuiApplication wants a mutable argv that outlives it; the console uses
    // no arguments of its own, so only the program name is passed on.
    static char programName[] = "remote";
    static char* qtArgv[] = {programName, nullptr};
    static int qtArgc = 1;
    Q_UNUSED(argc);
    Q_UNUSED(argv);

    QGuiApplication app(qtArgc, qtArgv);
    QGuiApplication::setApplicationName(QStringLiteral("Remote Kalmeno"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kalmeno"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadEmbeddedFonts();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Remote/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
