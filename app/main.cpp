// Entry of the application module: prepare Qt, load the settings, then show
// the root object. Nothing is drawn before the settings are loaded.
#include "app_start.h"
#include "module_api.h"
#include "run_settings.h"
#include "files/partial_files.h"
#include "relay/settings.h"
#include "shell/startup_failure.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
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
    // Names and notes come from customers' machines in any script. What
    // Roboto lacks is looked up first in these installed families (Debian's
    // Noto fonts; absent ones are skipped), then in the system's fallbacks:
    // otherwise a monochrome symbol font can win the emoji, or nothing does.
    QFont::insertSubstitutions(QStringLiteral("Roboto"), remote::fallbackFamilies());
    QGuiApplication::setFont(QFont(QStringLiteral("Roboto"), 10));
}

}  // namespace

namespace remote {

QStringList fallbackFamilies()
{
    return {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Hebrew"), QStringLiteral("Noto Color Emoji")};
}

void prepareApplication()
{
    // The toolkit's own texts and formats (dialog buttons, text-field menus,
    // Qt.locale()) are those of English (United States); every text of the
    // console itself is written out in Serbian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setApplicationName(QStringLiteral("Remote Kalmeno"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kalmeno"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadEmbeddedFonts();
}

bool loadRoot(QQmlApplicationEngine& engine, AppSettings& settings, const QVariantMap& initialProperties)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QVariantMap properties = initialProperties;
    properties.insert(QStringLiteral("appSettings"), QVariant::fromValue(&settings));
    engine.setInitialProperties(properties);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Remote/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

}  // namespace remote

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
    remote::prepareApplication();
    // Partial files of a run that ended with a write still hung go now.
    partialFiles::start(partialFiles::defaultFolder());

    // The settings outlive the engine, which is made only once they are loaded.
    // A failed load ends the start with exit code 1, after a window that says
    // why (a console started from a desktop icon has no visible stderr).
    QString failure;
    const auto settings = remote::RunSettings::load(&failure);
    if (!settings) {
        QQmlApplicationEngine failureEngine;
        if (remote::showStartupFailure(failureEngine, failure))
            QGuiApplication::exec();
        return 1;
    }
    QQmlApplicationEngine engine;
    if (!remote::loadRoot(engine, settings->settings()))
        return 1;
    return QGuiApplication::exec();
}
