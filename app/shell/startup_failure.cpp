/*
 * Picks advice from the wording of the failure text and loads a QML window that receives both.
 * Import path and initial properties are set before load, because the engine uses them while
 * creating the root object.
 */
#include "shell/startup_failure.h"


#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariantMap>

namespace remote {

QString startupRemedy(const QString& failure)
{
    // Matches the start of the message, so rewording it where it is produced would switch the
    // advice to the credential store's.
    if (failure.startsWith(QStringLiteral("podešavanja se ne mogu")))
        return QStringLiteral("Proveri da li je datoteka podešavanja dostupna i ispravna, pa ponovo pokreni "
                              "aplikaciju.");
    // Every other failure of the start is the credential store's: the
    // password is kept only there and never in the clear.
    return QStringLiteral("Lozinka servera čuva se samo u zaštićenom skladištu lozinki sistema (Secret Service), "
                          "nikada kao običan tekst. Prijavi se u radno okruženje koje ga pokreće (na primer GNOME "
                          "ili KDE) ili instaliraj i pokreni gnome-keyring i otključaj ga, pa ponovo pokreni "
                          "aplikaciju.");
}

bool showStartupFailure(QQmlApplicationEngine& engine, const QString& failure)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties(QVariantMap{{QStringLiteral("failure"), failure},
                                            {QStringLiteral("remedy"), startupRemedy(failure)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Remote/StartupFailure.qml")));
    // load() returns no result, so an empty root list is the sign of failure.
    return !engine.rootObjects().isEmpty();
}

}  // namespace remote
